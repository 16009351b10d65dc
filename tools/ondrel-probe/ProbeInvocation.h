#pragma once

#include "core/json/JsonWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <stdexcept>

// One run of an ondrel-probe command: its arguments, stdin and stdout, and the
// conventions every command shares (stdin as strict UTF-8, JSON Lines out,
// --repeat, --locale, --tz, --now).
class ProbeUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProbeIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProbeInvocation {
public:
    ProbeInvocation(QString command, QStringList args, int repeat);

    const QString &command() const { return m_command; }
    int repeat() const { return m_repeat; }

    // Options are taken by name, in any order: "--name VALUE".
    std::optional<QString> option(const QString &name);
    QString option(const QString &name, const QString &fallback);
    // Integer option within [min, max]; a usage error otherwise.
    std::optional<qint64> intOption(const QString &name, qint64 min, qint64 max);
    bool flag(const QString &name);
    // Next positional argument; `what` names it in the usage error.
    QString positional(const char *what);
    std::optional<QString> optionalPositional();
    // Fails with a usage error when arguments remain.
    void finish();

    // Shared options: --locale (default en_US), --tz (default UTC), --now (an
    // ISO 8601 date-time with Z or an offset; default the current time).
    QString locale();
    QTimeZone timeZone();
    QDateTime now();

    // The command changes files: --repeat above 1 is refused.
    void refuseRepeat();

    // stdin, read once.
    QByteArray readBytes();
    QString readText(); // strict UTF-8; invalid input is a usage error

    // Runs `engine` repeat() times and returns the last result.
    template <class F> auto repeated(F &&engine)
    {
        for (int i = 1; i < m_repeat; ++i)
            (void)engine();
        return engine();
    }

    // Output: one JSON object per line, or raw bytes.
    void writeLine(const JsonWriter &writer) { writeLine(writer.bytes()); }
    void writeLine(const QByteArray &json);
    void writeRaw(const QByteArray &bytes);

    [[noreturn]] static void usage(const QString &message);

private:
    QString m_command;
    QStringList m_args;
    int m_repeat;
    bool m_stdinRead = false;
};

// Command registry: each command file registers itself with
// ONDREL_PROBE_COMMAND("name", "usage text", function).
struct ProbeCommand {
    const char *name;
    const char *usage;
    int (*run)(ProbeInvocation &);
};

struct ProbeCommandRegistration {
    explicit ProbeCommandRegistration(ProbeCommand command);
};

const std::vector<ProbeCommand> &probeCommands();

#define ONDREL_PROBE_CONCAT2(a, b) a##b
#define ONDREL_PROBE_CONCAT(a, b) ONDREL_PROBE_CONCAT2(a, b)
#define ONDREL_PROBE_COMMAND(name, usage, fn)                                                      \
    static const ProbeCommandRegistration ONDREL_PROBE_CONCAT(probeCommand_, __LINE__)(            \
        ProbeCommand{name, usage, fn})
