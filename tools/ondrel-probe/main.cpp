// ondrel-probe: runs one engine of Ondrel on stdin and prints JSON Lines.
// Exit codes: 0 the engine ran, 1 the probe's own input or output failed,
// 2 usage error.
#include "ProbeInvocation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

void printUsage(FILE *to)
{
    std::fprintf(to, "usage: ondrel-probe COMMAND [--repeat N] [options] < input\ncommands:\n");
    auto commands = probeCommands();
    std::sort(commands.begin(), commands.end(), [](const ProbeCommand &a, const ProbeCommand &b) {
        return qstrcmp(a.name, b.name) < 0;
    });
    for (const auto &c : commands)
        std::fprintf(to, "  %s %s\n", c.name, c.usage);
}

} // namespace

int main(int argc, char **argv)
{
    // No QCoreApplication: the probe never takes locale, zone or clock from
    // the environment unless a flag says so.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty() || args.first() == QLatin1StringView("--help")) {
        printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    const auto &commands = probeCommands();
    auto it = std::find_if(commands.begin(), commands.end(), [&](const ProbeCommand &c) {
        return name == QLatin1StringView(c.name);
    });
    if (it == commands.end()) {
        std::fprintf(stderr, "ondrel-probe: unknown command: %s\n", qPrintable(name));
        return 2;
    }
    try {
        int repeat = 1;
        const qsizetype r = args.indexOf(QStringLiteral("--repeat"));
        if (r >= 0) {
            bool ok = false;
            const QString value = r + 1 < args.size() ? args.at(r + 1) : QString();
            const qint64 v = value.toLongLong(&ok);
            if (!ok || v < 1 || v > 100000000 || value.startsWith(u'+'))
                throw ProbeUsageError("--repeat needs a positive integer");
            repeat = int(v);
            args.remove(r, 2);
        }
        ProbeInvocation invocation(name, args, repeat);
        const int status = it->run(invocation);
        if (std::fflush(stdout) != 0) throw ProbeIoError("cannot write stdout");
        return status;
    } catch (const ProbeUsageError &e) {
        std::fprintf(stderr, "ondrel-probe %s: %s\n", qPrintable(name), e.what());
        return 2;
    } catch (const ProbeIoError &e) {
        std::fprintf(stderr, "ondrel-probe %s: %s\n", qPrintable(name), e.what());
        return 1;
    }
}
