#include "app/services/ThemeStore.h"

#include "core/io/PrivateFiles.h"
#include "platform/FileRevealer.h"

#include <QFile>
#include <QFileInfo>

const QByteArray &ThemeStore::sampleText()
{
    static const QByteArray text("{\n"
                                 "  \"id\": \"exemple\",\n"
                                 "  \"name\": \"Exemple\",\n"
                                 "  \"appearance\": \"dark\",\n"
                                 "  \"background\": \"#1E2A24\",\n"
                                 "  \"text\": \"#E6EFE9\",\n"
                                 "  \"accent\": \"#F2B84B\"\n"
                                 "}\n");
    return text;
}

QString ThemeStore::directoryBeside(const QString &notesFile)
{
    return QFileInfo(notesFile).absolutePath() + QStringLiteral("/Themes");
}

ThemeStore::ThemeStore(QString directory, FileRevealer &revealer, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)), m_revealer(revealer),
      m_themes(Theme::builtIn())
{
    reload();
}

void ThemeStore::reload()
{
    Theme::CustomThemes custom = Theme::loadCustom(m_directory);
    m_themes = Theme::builtIn() + custom.themes;
    Q_EMIT themesChanged(m_themes);
    m_errors = std::move(custom.errors);
    Q_EMIT errorsChanged(m_errors);
}

Theme ThemeStore::theme(const QString &id) const
{
    for (const Theme &t : m_themes) {
        if (t.id == id) return t;
    }
    return m_themes.first();
}

void ThemeStore::revealDirectory(std::function<void()> failed)
{
    const QFileInfo info(m_directory);
    // A dangling link counts as something: nothing is created through it.
    if (!info.exists() && !info.isSymLink()) {
        // Beside the notes: a folder made on the way is private.
        PrivateFiles::makePath(m_directory);
        // New only: the folder was just made, and a file that appeared there
        // meanwhile is left alone.
        QFile sample(m_directory + u'/' + sampleFileName);
        if (sample.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A cut-off sample would only show up as an unreadable theme.
            if (sample.write(sampleText()) != sampleText().size() || !sample.flush())
                sample.remove();
        }
        reload();
    }
    m_revealer.reveal(m_directory, std::move(failed));
}
