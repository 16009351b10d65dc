#pragma once

#include "core/desktop/Theme.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class FileRevealer;

// The colour themes of the running application: the built-in themes followed
// by the valid themes of the user's themes folder, with one French error line
// per rejected theme file. The folder is never watched: edited files take
// effect on reload(). Main thread only.
class ThemeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Theme> themes READ themes NOTIFY themesChanged)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(QString directory READ directory CONSTANT)

public:
    // The sample written into a new themes folder.
    static constexpr QLatin1StringView sampleFileName{"exemple.json"};
    static const QByteArray &sampleText();

    // The themes folder that goes with a notes file: "Themes" beside it.
    static QString directoryBeside(const QString &notesFile);

    // Reads `directory` at once; `revealer` (not owned) shows it on demand.
    ThemeStore(QString directory, FileRevealer &revealer, QObject *parent = nullptr);

    // Always begins with the built-in themes, so never empty.
    const QList<Theme> &themes() const { return m_themes; }
    const QStringList &errors() const { return m_errors; }
    const QString &directory() const { return m_directory; }

    // Reads the folder again; a missing or unreadable folder gives the
    // built-in themes and no errors. Announces the themes, then the errors.
    void reload();
    // The theme with exactly this id; the system theme when none has it (a
    // deleted file, an empty id), so that the panel follows the system.
    Theme theme(const QString &id) const;
    // Shows the folder in the file manager. When nothing at all exists at its
    // path, the folder is first created with the sample theme in it and the
    // themes are read again; an existing folder is only shown, so a deleted
    // sample is never written back. Failures to create are silent;
    // `failed` is called when no file manager could show the folder.
    void revealDirectory(std::function<void()> failed = {});

Q_SIGNALS:
    void themesChanged(const QList<Theme> &themes);
    void errorsChanged(const QStringList &errors);

private:
    const QString m_directory;
    FileRevealer &m_revealer;
    QList<Theme> m_themes;
    QStringList m_errors;
};
