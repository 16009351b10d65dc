#pragma once

#include <QString>

#include <stdexcept>

// A failure around the notes file. message() is the short French description
// shown to the user; detail() adds what helps in a log (paths, system codes).
class NoteFileError : public std::runtime_error {
public:
    NoteFileError(const QString &message, const QString &detail);

    const QString &message() const { return m_message; }
    const QString &detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};
