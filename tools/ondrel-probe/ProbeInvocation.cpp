/*
 * Runs one probe command against its arguments, stdin and stdout. Each option, flag and positional
 * is removed from the argument list as it is asked for. The commands shown take their options
 * first, then their positionals, and then call finish(), which throws if anything is left, so a
 * misspelt or repeated argument becomes a usage error. Only after that do they read stdin, which
 * can be read just once, and they write JSON lines or raw bytes to stdout. Failures are thrown as
 * ProbeUsageError or ProbeIoError, and commands join the registry through static registration
 * objects that probeCommands() hands out.
 */
#include "ProbeInvocation.h"

#include "core/json/IsoDateTime.h"
#include "core/text/Utf8.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

ProbeInvocation::ProbeInvocation(QString command, QStringList args, int repeat)
    : m_command(std::move(command)), m_args(std::move(args)), m_repeat(repeat)
{}

void ProbeInvocation::usage(const QString &message)
{
    throw ProbeUsageError(message.toStdString());
}

std::optional<QString> ProbeInvocation::option(const QString &name)
{
    // Only the first occurrence of the name counts; that name and its value are removed together,
    // so the value cannot later be taken as a positional.
    const qsizetype i = m_args.indexOf(name);
    if (i < 0) return std::nullopt;
    if (i + 1 >= m_args.size()) usage(name + " needs a value");
    QString value = m_args.at(i + 1);
    m_args.remove(i, 2);
    // After removing the first pair, a second occurrence of the name means the option was given
    // twice.
    if (m_args.contains(name)) usage(name + " given twice");
    return value;
}

QString ProbeInvocation::option(const QString &name, const QString &fallback)
{
    return option(name).value_or(fallback);
}

std::optional<qint64> ProbeInvocation::intOption(const QString &name, qint64 min, qint64 max)
{
    const auto text = option(name);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok);
    // A leading '+' is refused because toLongLong accepts it; for example, --limit +5 fails even
    // though 5 is in range.
    if (!ok || v < min || v > max || text->startsWith(u'+'))
        usage(QStringLiteral("%1 must be an integer from %2 to %3").arg(name).arg(min).arg(max));
    return v;
}

bool ProbeInvocation::flag(const QString &name)
{
    const qsizetype i = m_args.indexOf(name);
    if (i < 0) return false;
    // Only the first occurrence is removed; a repeated flag stays in the list and is rejected by
    // finish().
    m_args.remove(i);
    return true;
}

QString ProbeInvocation::positional(const char *what)
{
    auto v = optionalPositional();
    if (!v) usage(QStringLiteral("missing %1").arg(QLatin1StringView(what)));
    return *v;
}

std::optional<QString> ProbeInvocation::optionalPositional()
{
    // Commands take their options first; what remains are positionals.
    for (qsizetype i = 0; i < m_args.size(); ++i) {
        // takeAt removes the positional, so each call returns the next one; values of options read
        // earlier are already gone, which is why options must be read first.
        if (!m_args.at(i).startsWith(QLatin1StringView("--"))) return m_args.takeAt(i);
    }
    return std::nullopt;
}

void ProbeInvocation::finish()
{
    if (!m_args.isEmpty()) usage(QStringLiteral("unexpected argument: %1").arg(m_args.first()));
}

QString ProbeInvocation::locale()
{
    const QString id = option(QStringLiteral("--locale"), QStringLiteral("en_US"));
    // An id is 2 to 8 letters followed by any number of "_" or "-" parts of 1 to 8 letters or
    // digits, e.g. en_US or de-CH; this checks only the form, not whether such a locale exists.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z]{2,8}([_-][A-Za-z0-9]{1,8})*$"));
    if (!valid.match(id).hasMatch()) usage(QStringLiteral("invalid --locale: %1").arg(id));
    return id;
}

QTimeZone ProbeInvocation::timeZone()
{
    const QString id = option(QStringLiteral("--tz"), QStringLiteral("UTC"));
    QTimeZone zone(id.toUtf8());
    if (!zone.isValid()) usage(QStringLiteral("unknown --tz: %1").arg(id));
    return zone;
}

QDateTime ProbeInvocation::now()
{
    const auto text = option(QStringLiteral("--now"));
    // Without --now, each call returns the current UTC time.
    if (!text) return QDateTime::currentDateTimeUtc();
    auto parsed = IsoDateTime::parse(*text);
    if (!parsed) usage(QStringLiteral("--now must be ISO 8601 with Z or an offset: %1").arg(*text));
    return *parsed;
}

void ProbeInvocation::refuseRepeat()
{
    if (m_repeat > 1)
        usage(m_command + QStringLiteral(" changes files: --repeat above 1 is refused"));
}

QByteArray ProbeInvocation::readBytes()
{
    // A second read is an I/O error, because the first read has already drained stdin to end of
    // file.
    if (m_stdinRead) throw ProbeIoError("stdin read twice");
    m_stdinRead = true;
    QByteArray data;
    char buf[65536];
    for (;;) {
        // The loop reads until read() returns 0 at end of file; a read interrupted by a signal is
        // retried, and any other error throws.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ProbeIoError("cannot read stdin");
        }
        data.append(buf, n);
    }
    return data;
}

QString ProbeInvocation::readText()
{
    auto text = Utf8::decodeStrict(readBytes());
    if (!text) usage(QStringLiteral("stdin is not valid UTF-8"));
    return *text;
}

void ProbeInvocation::writeRaw(const QByteArray &bytes)
{
    // An empty buffer writes nothing; a short fwrite throws, so output is never silently cut off.
    if (bytes.isEmpty()) return;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        throw ProbeIoError("cannot write stdout");
}

void ProbeInvocation::writeLine(const QByteArray &json)
{
    writeRaw(json);
    writeRaw(QByteArrayLiteral("\n"));
}

namespace {
std::vector<ProbeCommand> &registry()
{
    // A function-local static is built on first use, so registrations made by static objects in
    // other files work whatever order those files are initialised in.
    static std::vector<ProbeCommand> commands;
    return commands;
}
} // namespace

ProbeCommandRegistration::ProbeCommandRegistration(ProbeCommand command)
{
    registry().push_back(command);
}

const std::vector<ProbeCommand> &probeCommands()
{
    return registry();
}
