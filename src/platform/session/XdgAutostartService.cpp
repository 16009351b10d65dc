/*
 * Builds, checks and removes the desktop file at configHome/autostart/<id>.desktop. entryText()
 * quotes each command argument with execArgument(), which applies Exec quoting and then general
 * string escaping. status() reads at most 1 MiB of the file and asks isActiveEntry() whether the
 * [Desktop Entry] group disables it. setRegistered() either creates the folder and writes the file
 * atomically, or removes the file, turning failures into an errno-based message.
 */
#include "platform/session/XdgAutostartService.h"

#include "core/io/AtomicFileWriter.h"
#include "core/io/FileErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace {

// Characters that force quoting of an Exec argument in a desktop file.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    return reserved.contains(c);
}

// Escapes a value as every string value of a desktop file is escaped.
QString escapeStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Only the backslash and the three control characters change; everything else, quotes
    // included, passes through unaltered.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1StringView("\\\\");
            break;
        case '\n':
            out += QLatin1StringView("\\n");
            break;
        case '\t':
            out += QLatin1StringView("\\t");
            break;
        case '\r':
            out += QLatin1StringView("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

XdgAutostartService::XdgAutostartService(QString desktopId, QStringList command, QString configHome)
    : m_desktopId(std::move(desktopId)), m_command(std::move(command))
{
    // An empty configHome falls back to the standard generic config location.
    if (configHome.isEmpty())
        configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_filePath =
        configHome + QStringLiteral("/autostart/") + m_desktopId + QStringLiteral(".desktop");
}

QString XdgAutostartService::execArgument(const QString &argument)
{
    QString arg;
    // An empty argument is quoted, so it is written as "" instead of nothing.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || isReserved(c);
    if (quote) {
        arg += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') arg += u'\\';
            arg += c;
        }
        arg += u'"';
    } else {
        arg = argument;
    }
    // Doubling comes after quoting, so even a % inside quotes is doubled; for example, 100% has no
    // reserved character, stays unquoted and becomes 100%%.
    arg.replace(u'%', QLatin1StringView("%%"));
    return escapeStringValue(arg);
}

bool XdgAutostartService::isActiveEntry(const QByteArray &text)
{
    bool inEntry = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        // Any group header switches the state, and only keys inside [Desktop Entry] are looked at,
        // so a Hidden key in another group has no effect.
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // The first disabling key ends the scan; a file that is empty or has no such group counts
        // as active.
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

AutostartService::Status XdgAutostartService::status() const
{
    const QFileInfo info(m_filePath);
    if (!info.isFile()) return Status::notRegistered;
    QFile file(m_filePath);
    // Desktop files are small; a huge one is not ours.
    if (!file.open(QIODevice::ReadOnly)) return Status::notRegistered;
    // Only the first 1 MiB is read, so keys past it are never seen; an unreadable file counts as
    // not registered.
    return isActiveEntry(file.read(1024 * 1024)) ? Status::enabled : Status::notRegistered;
}

QByteArray XdgAutostartService::entryText() const
{
    QStringList exec;
    for (const QString &argument : m_command)
        exec << execArgument(argument);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Ondrel\n"
                          "Exec=%1\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec.join(u' '), m_desktopId)
        .toUtf8();
}

bool XdgAutostartService::setRegistered(bool on, QString *error)
{
    if (on) {
        const QString folder = QFileInfo(m_filePath).absolutePath();
        if (!QDir().mkpath(folder)) {
            // mkpath gives no cause; the usual one is a file in the way.
            if (error)
                *error = FileErrorText::describe(QFileInfo(folder).exists() ? ENOTDIR : EACCES);
            return false;
        }
        return AtomicFileWriter::writeFile(m_filePath, entryText(), error);
    }
    const QFileInfo info(m_filePath);
    // A dangling symlink reports exists() false, so isSymLink() keeps it removable; nothing at the
    // path counts as success.
    if (!info.exists() && !info.isSymLink()) return true;
    QFile file(m_filePath);
    if (file.remove()) return true;
    // The cause is inferred: a folder at the path gives EISDIR, anything else EACCES.
    if (error) *error = FileErrorText::describe(info.isDir() ? EISDIR : EACCES);
    return false;
}
