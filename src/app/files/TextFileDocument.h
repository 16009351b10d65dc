#pragma once

#include "core/textfile/SyntaxLanguage.h"
#include "core/textfile/TextFileFormat.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// One text file being edited: its text, how it was stored, whether it has
// unsaved changes, and what the file on disk looked like when it was last
// read or written, so that another program's change is never overwritten
// unnoticed.
//
// Only regular UTF-8 text files are read; saving replaces the file atomically
// with the same line ending, byte-order mark and permission bits.
class TextFileDocument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool modified READ isModified NOTIFY modifiedChanged)

public:
    // A file larger than this is refused: a QTextDocument takes many times
    // the file's size.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    // A failure in the words of the alert: its text and its cause.
    struct Failure {
        QString text;
        QString reason;
    };

    // What the file on disk was at the last read or save.
    struct DiskStamp {
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        qint64 size = 0;
        quint64 inode = 0;
        quint64 device = 0;
        friend bool operator==(const DiskStamp &, const DiskStamp &) = default;
    };

    explicit TextFileDocument(QObject *parent = nullptr);

    // Fixed for the document's life; the editor's id of the text.
    const QUuid &id() const { return m_id; }
    // The text as read or last saved until the first change, then the
    // editor's text when an editor is its source.
    const QString &text() const { return m_modified && m_source ? m_source() : m_text; }
    // The editor that shows the document: its text is the document's once
    // changed, so that a change costs no copy of a large text. Empty to
    // detach.
    void setTextSource(std::function<const QString &()> source) { m_source = std::move(source); }
    const TextFileFormat &format() const { return m_format; }
    // The file's absolute path with links resolved; empty before a read.
    const QString &filePath() const { return m_filePath; }
    QString fileName() const;
    bool isModified() const { return m_modified; }

    // Language and JSONC flag from the file's name and the current text.
    SyntaxLanguage syntaxLanguage() const;
    bool allowsJSONComments() const;

    // Reads `path` (links followed). On failure nothing of the document
    // changes and the failure says why, in French.
    std::optional<Failure> read(const QString &path);
    // Reads the file again, replacing text and format; clears the mark.
    std::optional<Failure> revert();
    // Writes the text to the file. On failure the text and the mark stay.
    std::optional<Failure> save();

    // The editor's change report: a text other than the current one becomes
    // the text, and the first such change marks the document modified. With
    // a source only the first change is looked at: the editor holds the text.
    void textDidChange(const QString &text);

    // The file on disk is not what was read or last saved (another
    // program wrote, replaced or truncated it). False when it is gone.
    bool changedOnDisk() const;

    // True once, after the first save that wrote line feeds where the file
    // held CRs that the editor cannot show; reading it clears it.
    bool takeLineEndingNotice();

    // Failure texts.
    static QString openFailureText();
    static QString saveFailureText();
    static QString binaryReason();
    static QString notUTF8Reason();
    static QString tooLargeReason();
    static QString notRegularReason();
    static QString missingReason();
    static QString lineEndingNotice();

Q_SIGNALS:
    // The text was replaced by a read or a revert (not by an edit).
    void textChanged();
    void modifiedChanged(bool modified);
    void filePathChanged();

private:
    void setModified(bool modified);
    static std::optional<DiskStamp> stampOf(const QString &path);

    QUuid m_id;
    // The text as read or last saved, or the last one reported without a source.
    QString m_text;
    std::function<const QString &()> m_source;
    TextFileFormat m_format;
    QString m_filePath;
    bool m_modified = false;
    std::optional<DiskStamp> m_stamp;
    // The text as read holds CRs; the first save of an edited text drops them.
    bool m_readTextHasCR = false;
    bool m_noticePending = false;
    bool m_noticeGiven = false;
};
