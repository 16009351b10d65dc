#include "app/shell/QuickHandOver.h"
#include "app/shell/SingleInstance.h"
#include "support/TestProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test binary started with this option is a launch of its own: it
// claims the instance folder given next ("@": SingleInstance's own choice)
// before any application object exists, as the program does, with the
// remaining arguments as its files. A launch that finds the instance busy
// says "waiting" on its standard error and waits on; it then says once
// "not answering" when it finds the instance unresponsive, or "starting"
// when it has not a second after the instance had to answer. The first
// instance
// serves one request, then prints it; with "--slow" first it takes the lock,
// prints "locked" and reads a line before it listens, as an instance busy
// starting. A later launch prints "handed-over".
constexpr char launchOption[] = "--launch";

int launch(int argc, char **argv)
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    SingleInstance instance(folder == u"@" ? SingleInstance::privateDirectory() : folder);
    const bool slow = argc > 3 && qstrcmp(argv[3], "--slow") == 0;
    SingleInstance::Request request;
    for (int i = slow ? 4 : 3; i < argc; ++i)
        request.paths << QString::fromLocal8Bit(argv[i]);
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");
    SingleInstance::Role role = instance.claim(request, 100);
    if (role == SingleInstance::Role::Waiting) {
        std::fputs("waiting\n", stderr);
        std::fflush(stderr);
        QElapsedTimer waited;
        waited.start();
        bool told = false;
        while ((role = instance.claim(request, 20)) == SingleInstance::Role::Waiting) {
            if (told) continue;
            if (instance.isUnresponsive())
                std::fputs("not answering\n", stderr);
            else if (waited.hasExpired(SingleInstance::answerMs + 1000))
                std::fputs("starting\n", stderr);
            else
                continue;
            std::fflush(stderr);
            told = true;
        }
    }
    if (role == SingleInstance::Role::HandedOver) {
        std::puts("handed-over");
        return 0;
    }
    if (role != SingleInstance::Role::First) return 3;
    if (slow) {
        std::puts("locked");
        std::fflush(stdout);
        char line[8];
        if (!std::fgets(line, sizeof line, stdin)) return 6;
    }
    QCoreApplication app(argc, argv);
    if (!instance.listen()) return 4;
    QByteArray out = "first";
    QObject::connect(&instance, &SingleInstance::requested, &app,
                     [&](const SingleInstance::Request &r) {
                         out += ' ' + r.paths.join(u'|').toUtf8();
                         app.exit(0);
                     });
    QTimer::singleShot(30000, &app, [&] { app.exit(5); });
    const int code = app.exec();
    std::puts(out.constData());
    return code;
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A lock file as QLockFile writes it, naming a process of this machine that
// has ended.
bool writeDeadLock(const QString &path)
{
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    if (ended < 0 || ::waitpid(ended, nullptr, 0) != ended) return false;
    QFile lock(path);
    return lock.open(QIODevice::WriteOnly) &&
           lock.write(QByteArray::number(ended) + "\nondrel\n" +
                      QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() +
                      '\n' + QSysInfo::bootUniqueId() + '\n') > 0;
}

// "ondrel-<uid>" in a temporary folder of `dir`, held as `how` says: "" (free),
// "ours" (our folder, mode 0777), "other" (another user's folder, mode 0777;
// needs root), "link" (a link to a folder of ours), "file".
struct Squat {
    bool ok = true;
    QString tmp;
    QString name;
};
Squat squatted(const QTemporaryDir &dir, const QString &how)
{
    Squat squat;
    squat.tmp = dir.filePath(QStringLiteral("tmp"));
    squat.name = squat.tmp + QStringLiteral("/ondrel-") + QString::number(::getuid());
    QDir().mkpath(squat.tmp);
    const QByteArray name = QFile::encodeName(squat.name);
    if (how == u"ours" || how == u"other") {
        squat.ok = ::mkdir(name.constData(), 0777) == 0 && ::chmod(name.constData(), 0777) == 0;
        if (how == u"other")
            squat.ok = squat.ok && ::getuid() == 0 && ::chown(name.constData(), 65534, 65534) == 0;
    } else if (how == u"link") {
        QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
        squat.ok = QFile::link(dir.filePath(QStringLiteral("elsewhere")), squat.name);
    } else if (how == u"file") {
        squat.ok = QFile(squat.name).open(QIODevice::WriteOnly);
    }
    return squat;
}

void restore(const QProcessEnvironment &saved, const char *name)
{
    if (saved.contains(QLatin1StringView(name)))
        qputenv(name, saved.value(QLatin1StringView(name)).toLocal8Bit());
    else
        qunsetenv(name);
}

// What /proc says of a process: a field of its status in kB ("VmRSS",
// "VmHWM"), and how many sockets it holds open.
qint64 statusKb(qint64 pid, const QByteArray &field)
{
    const QByteArray status = TestSupport::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    const qsizetype at = status.indexOf('\n' + field + ':');
    if (at < 0) return -1;
    const qsizetype from = at + field.size() + 2;
    return status.mid(from, status.indexOf('\n', from) - from)
        .replace("kB", "")
        .trimmed()
        .toLongLong();
}
int openSockets(qint64 pid)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    int sockets = 0;
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System))
        if (QFile::symLinkTarget(fds + u'/' + fd).contains(QLatin1StringView("socket:"))) ++sockets;
    return sockets;
}

// The first four bytes of a hand-over message: its payload's length.
QByteArray announcing(quint32 length)
{
    QByteArray header(4, '\0');
    for (int i = 0; i < 4; ++i)
        header[i] = char(length >> (24 - 8 * i));
    return header;
}

// Whether the other end of `fd` has closed the connection, without waiting.
bool closedByPeer(int fd)
{
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    // A later launch as a separate process, started now.
    static std::unique_ptr<TestProcess> startLaunch(const QString &dir, const QStringList &files,
                                                    const QByteArray &startupId = {},
                                                    QProcessEnvironment env = {})
    {
        auto process = std::make_unique<TestProcess>();
        if (env.isEmpty()) env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(startupId));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(),
                       QStringList{QLatin1StringView(launchOption), dir} + files);
        return process;
    }

    // Two launches with a file each, at the same moment: both end with 0,
    // one as the instance that got the other's file, the other handed over.
    static void launchTwoAtOnce(const QString &dir, const QProcessEnvironment &env = {})
    {
        auto a = startLaunch(dir, {QStringLiteral("/from/a")}, {}, env);
        auto b = startLaunch(dir, {QStringLiteral("/from/b")}, {}, env);
        QVERIFY(a->waitForFinished(15000));
        QVERIFY(b->waitForFinished(15000));
        QCOMPARE(a->exitCode(), 0);
        QCOMPARE(b->exitCode(), 0);
        QStringList outputs{QString::fromUtf8(a->readAllStandardOutput().trimmed()),
                            QString::fromUtf8(b->readAllStandardOutput().trimmed())};
        outputs.sort();
        QVERIFY2(outputs == QStringList({"first /from/a", "handed-over"}) ||
                     outputs == QStringList({"first /from/b", "handed-over"}),
                 qPrintable(outputs.join(u',')));
    }

    // A first instance in `folder`, once it listens (the caller checks
    // that its socket is there).
    static std::unique_ptr<TestProcess> startListening(const QString &folder)
    {
        auto first = startLaunch(folder, {});
        (void)QTest::qWaitFor(
            [&] { return QFileInfo::exists(folder + QStringLiteral("/instance")); }, 10000);
        return first;
    }

    // What a waiting `later` launch said, once it told whether the
    // instance is starting or does not answer (or ten seconds passed).
    static QByteArray verdict(TestProcess &later)
    {
        QByteArray said;
        (void)QTest::qWaitFor(
            [&] {
                said += later.readAllStandardError();
                return said.contains("starting") || said.contains("not answering");
            },
            10000);
        return said;
    }

    // A launch with "/from/later" (`later`, or a new one when null) ends
    // handed over, and `first`, the instance, ends having got its file.
    static void endsHandedOver(const QString &folder, TestProcess &first,
                               std::unique_ptr<TestProcess> later = {})
    {
        if (!later) later = startLaunch(folder, {QStringLiteral("/from/later")});
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(later->readAllStandardOutput().trimmed(), QByteArray("handed-over"));
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("first /from/later"));
    }

private Q_SLOTS:
    void absolutePaths_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths"); // "@" stands for the working folder
        // clang-format off
        QTest::newRow("relative")       << QStringList{"notes.md"}          << QStringList{"@/notes.md"};
        QTest::newRow("dot-dot")        << QStringList{"sub/../a.txt"}      << QStringList{"@/a.txt"};
        QTest::newRow("absolute")       << QStringList{"/etc/../etc/hosts"} << QStringList{"/etc/hosts"};
        QTest::newRow("link resolved")  << QStringList{"link.txt"}          << QStringList{"@/target.txt"};
        QTest::newRow("missing kept")   << QStringList{"nope/x.txt"}        << QStringList{"@/nope/x.txt"};
        QTest::newRow("line break")     << QStringList{"a\nb.txt"}          << QStringList{"@/a\nb.txt"};
        QTest::newRow("options skipped")<< QStringList{"-x", "a", "--y"}    << QStringList{"@/a"};
        QTest::newRow("after --")       << QStringList{"--", "-x", "--"}    << QStringList{"@/-x", "@/--"};
        QTest::newRow("order kept")     << QStringList{"b", "a"}            << QStringList{"@/b", "@/a"};
        QTest::newRow("none")           << QStringList{}                    << QStringList{};
        // clang-format on
    }
    void absolutePaths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QTemporaryDir dir;
        // The working folder itself may sit behind a link (/tmp often does).
        const QString work = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QFile(work + QStringLiteral("/target.txt")).open(QIODevice::WriteOnly));
        QVERIFY(
            QFile::link(work + QStringLiteral("/target.txt"), work + QStringLiteral("/link.txt")));
        paths.replaceInStrings(QStringLiteral("@"), work);
        QCOMPARE(SingleInstance::absolutePaths(arguments, work), paths);
    }

    // A later launch hands its files (or, without files, the reopen request)
    // and its startup id to the first, and ends with status 0 once the
    // first confirmed.
    void handOver_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("startupId");
        // clang-format off
        QTest::newRow("reopen")  << QStringList{} << QByteArray("ondrel-1234_TIME98765");
        QTest::newRow("files")   << QStringList{"/tmp/a b.txt", "/tmp/l\nf.md"} << QByteArray();
        // clang-format on
        // A request of a megabyte, which comes in many reads.
        QStringList many;
        for (int i = 0; i < 20000; ++i)
            many << QStringLiteral("/tmp/dossier/fichier-%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        QTest::newRow("many files") << many << QByteArray("ondrel-1_TIME2");
    }
    void handOver()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, startupId);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        SingleInstance first(folder);
        QCOMPARE(first.claim({}), SingleInstance::Role::First);
        QVERIFY(first.listen());
        QCOMPARE(TestSupport::fileMode(folder), 0700u);
        QSignalSpy requested(&first, &SingleInstance::requested);

        QElapsedTimer clock;
        clock.start();
        auto later = startLaunch(folder, files, startupId);
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 10000);
        qInfo("second launch handed over and ended in %lld ms", clock.elapsed());
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(later->readAllStandardOutput().trimmed(), QByteArray("handed-over"));
        QCOMPARE(requested.size(), 1);
        const auto request = requested.first().first().value<SingleInstance::Request>();
        QCOMPARE(request.paths, files);
        QCOMPARE(request.startupId, startupId);
    }

    // Two launches at the same moment make one instance, which gets the
    // other's files.
    void simultaneousLaunches()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        launchTwoAtOnce(folder);
    }

    // An instance still starting holds the lock before it listens: a later
    // launch waits for it, however long, and hands over once it listens.
    void waitsForAStartingInstance()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        auto first = startLaunch(folder, {QStringLiteral("--slow")});
        QCOMPARE(first->waitForLine(10000), std::optional<QByteArray>("locked"));
        auto later = startLaunch(folder, {QStringLiteral("/from/later")});
        // It is starting, not unresponsive.
        const QByteArray said = verdict(*later);
        QVERIFY2(said.contains("starting"), said.constData());
        QCOMPARE(later->state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance")));

        first->write("go\n");
        QVERIFY(first->waitForBytesWritten(5000));
        endsHandedOver(folder, *first, std::move(later));
    }

    // A stopped instance, whether it listens already or is still starting,
    // keeps its socket (if any) and its place: the later launch finds it
    // unresponsive, waits, and hands over once the instance resumes.
    void waitsForAStoppedInstance_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("listening") << true;
        QTest::newRow("starting") << false;
    }
    void waitsForAStoppedInstance()
    {
        QFETCH(bool, listening);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        const QString socket = folder + QStringLiteral("/instance");
        auto first = listening ? startListening(folder) : startLaunch(folder, {"--slow"});
        if (listening)
            QVERIFY(QFileInfo::exists(socket));
        else
            QCOMPARE(first->waitForLine(10000), std::optional<QByteArray>("locked"));
        const ino_t listened = inodeOf(socket);
        QVERIFY(::kill(pid_t(first->processId()), SIGSTOP) == 0);
        auto later = startLaunch(folder, {QStringLiteral("/from/later")});
        const QByteArray said = verdict(*later);
        QVERIFY2(said.contains("not answering"), said.constData());
        QCOMPARE(later->state(), QProcess::Running);
        QCOMPARE(inodeOf(socket), listened);

        QVERIFY(::kill(pid_t(first->processId()), SIGCONT) == 0);
        if (!listening) {
            first->write("go\n");
            QVERIFY(first->waitForBytesWritten(5000));
        }
        endsHandedOver(folder, *first, std::move(later));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(inodeOf(socket), ino_t(0));
    }

    // Connections that never finish a request (silent, or a byte now and
    // then) are closed after a few seconds, and the instance goes back to
    // the connections it held before.
    void closesStalledConnections()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        const QString socket = folder + QStringLiteral("/instance");
        auto first = startListening(folder);
        QVERIFY(QFileInfo::exists(socket));
        const qint64 pid = first->processId();
        const int before = openSockets(pid);

        const int silent = QuickHandOver::connect(QFile::encodeName(socket).toStdString());
        const int trickling = QuickHandOver::connect(QFile::encodeName(socket).toStdString());
        QVERIFY(silent >= 0 && trickling >= 0);
        const QByteArray message = SingleInstance::encode({{QStringLiteral("/slow")}, {}});
        qsizetype sent = 0;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            if (sent < message.size() - 1 &&
                ::send(trickling, message.constData() + sent, 1, MSG_NOSIGNAL) == 1)
                ++sent;
        });
        trickle.start(100);
        QTRY_COMPARE_WITH_TIMEOUT(openSockets(pid), before + 2, 5000);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(closedByPeer(silent) && closedByPeer(trickling), 15000);
        qInfo("closed after %lld ms, %lld bytes trickled", clock.elapsed(), qint64(sent));
        QVERIFY(sent > 0);
        QTRY_COMPARE_WITH_TIMEOUT(openSockets(pid), before, 5000);
        ::close(silent);
        ::close(trickling);

        // The instance still serves.
        endsHandedOver(folder, *first);
    }

    // Fifty connections at once, silent or announcing the largest request
    // and sending all of it but its last byte: the instance holds a bounded
    // number of them and of bytes, and once they are gone it is back to the
    // connections and the memory it had.
    void boundsWhatConnectionsHold_data()
    {
        QTest::addColumn<bool>("announcing");
        QTest::newRow("silent") << false;
        QTest::newRow("announcing 4 MiB") << true;
    }
    void boundsWhatConnectionsHold()
    {
        QFETCH(bool, announcing);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        const QString socket = folder + QStringLiteral("/instance");
        auto first = startListening(folder);
        QVERIFY(QFileInfo::exists(socket));
        const qint64 pid = first->processId();
        const int socketsBefore = openSockets(pid);
        const qint64 rssBefore = statusKb(pid, "VmRSS");
        QVERIFY(rssBefore > 0);

        constexpr quint32 largest = 4 * 1024 * 1024;
        const QByteArray message =
            announcing ? ::announcing(largest) + QByteArray(largest - 1, 'x') : QByteArray();
        struct Client {
            int fd = -1;
            qsizetype sent = 0;
            bool closed = false;
        };
        std::vector<Client> clients(50);
        // A full backlog refuses a connection for a moment.
        const auto connected = [&](Client &client) {
            if (client.fd < 0)
                client.fd = QuickHandOver::connect(QFile::encodeName(socket).toStdString());
            return client.fd >= 0;
        };
        for (Client &client : clients)
            QTRY_VERIFY(connected(client));
        QElapsedTimer clock;
        clock.start();
        for (bool pending = !message.isEmpty(); pending && clock.elapsed() < 30000;) {
            pending = false;
            std::vector<pollfd> waits;
            for (const Client &client : clients)
                if (!client.closed && client.sent < message.size())
                    waits.push_back({client.fd, POLLOUT, 0});
            if (waits.empty()) break;
            ::poll(waits.data(), nfds_t(waits.size()), 100);
            for (Client &client : clients) {
                if (client.closed || client.sent == message.size()) continue;
                const ssize_t n =
                    ::send(client.fd, message.constData() + client.sent,
                           size_t(std::min<qsizetype>(message.size() - client.sent, 64 * 1024)),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    client.sent += n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    client.closed = true;
                pending = pending || (!client.closed && client.sent < message.size());
            }
        }
        // Every connection is either held by the instance or closed by it.
        const auto closedByInstance = [&] {
            return std::count_if(clients.begin(), clients.end(),
                                 [](const Client &c) { return c.closed || closedByPeer(c.fd); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(openSockets(pid) - socketsBefore + closedByInstance(), 50, 10000);
        const int held = openSockets(pid) - socketsBefore;
        const qint64 peakKb = statusKb(pid, "VmHWM");
        qInfo("%d of 50 connections held; peak %lld kB over %lld kB", held, peakKb - rssBefore,
              rssBefore);
        if (!TestSupport::addressSanitizer)
            QVERIFY2(peakKb - rssBefore < 32 * 1024,
                     qPrintable(QString::number(peakKb - rssBefore)));
        QVERIFY2(held <= 16, qPrintable(QString::number(held)));

        for (const Client &client : clients)
            ::close(client.fd);
        QTRY_COMPARE_WITH_TIMEOUT(openSockets(pid), socketsBefore, 10000);
        if (!TestSupport::addressSanitizer)
            QTRY_VERIFY_WITH_TIMEOUT(statusKb(pid, "VmRSS") < rssBefore + 8 * 1024, 10000);
        // The instance still serves.
        endsHandedOver(folder, *first);
    }

    // What a crashed instance leaves behind (its socket file, its lock
    // naming a process that ended) does not stop the next launch; a folder
    // made by others' rules is tightened to the user alone.
    void leftovers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        QFile stale(folder + QStringLiteral("/instance"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(writeDeadLock(folder + QStringLiteral("/instance.lock")));
        SingleInstance instance(folder);
        QCOMPARE(instance.claim({{QStringLiteral("/x")}, {}}, 1000), SingleInstance::Role::First);
        QCOMPARE(TestSupport::fileMode(folder), 0700u);
        QVERIFY(instance.listen());
    }

    void unusableFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ondrel"));
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        SingleInstance instance(file);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Dossier d’instance inutilisable"));
        QCOMPARE(instance.claim({}), SingleInstance::Role::Failed);
        QVERIFY(instance.failure().contains(file));
    }

    // The instance folder: the runtime folder's when it is private; else
    // the temporary folder's, unless another user took that name first,
    // in which case the user's cache holds one per machine.
    void privateDirectory_data()
    {
        QTest::addColumn<QString>("runtime");   // "@": a private folder; "!": a shared one
        QTest::addColumn<QString>("temporary"); // what holds the name in the temporary folder
        QTest::addColumn<QString>("chosen");    // "runtime", "temporary", "cache" or "none"
        // clang-format off
        QTest::newRow("private runtime") << "@"   << ""            << "runtime";
        QTest::newRow("runtime 0755")    << "!"   << ""            << "temporary";
        QTest::newRow("unset")           << ""    << ""            << "temporary";
        QTest::newRow("relative")        << "run" << ""            << "temporary";
        QTest::newRow("ours, 0777")      << ""    << "ours"        << "temporary";
        QTest::newRow("another user's")  << ""    << "other"       << "cache";
        QTest::newRow("a link")          << ""    << "link"        << "cache";
        QTest::newRow("a file")          << ""    << "file"        << "cache";
        QTest::newRow("no cache either") << ""    << "file"        << "none";
        // clang-format on
    }
    void privateDirectory()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, temporary);
        QFETCH(QString, chosen);
        QTemporaryDir dir; // made 0700
        const Squat squat = squatted(dir, temporary);
        if (!squat.ok) QSKIP("another user's folder needs root");
        if (runtime == u"@" || runtime == u"!") {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
            const bool shared = runtime == u"!";
            runtime = dir.filePath(QStringLiteral("run"));
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), shared ? 0755 : 0700) == 0);
        }
        const QProcessEnvironment saved = QProcessEnvironment::systemEnvironment();
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qputenv("TMPDIR", squat.tmp.toLocal8Bit());
        const QString cache = dir.filePath(QStringLiteral("cache"));
        // A file where the cache folder should be.
        if (chosen == u"none") QVERIFY(TestSupport::writeFile(cache, "x"));
        qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
        if (chosen == u"cache" || chosen == u"none")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Dossier d’instance inutilisable .*/ondrel-"));
        if (chosen == u"cache")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Dossier d’instance de remplacement"));
        if (chosen == u"none")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Dossier d’instance inutilisable .*/cache/"));
        // A umask that lets others read the folders it makes.
        const mode_t mask = ::umask(022);
        const QString folder = SingleInstance::privateDirectory();
        ::umask(mask);
        for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"})
            restore(saved, name);
        if (chosen == u"none") {
            // The launch refuses, saying why, rather than run on alone.
            QCOMPARE(folder, QString());
            SingleInstance instance(folder);
            QCOMPARE(instance.claim({}), SingleInstance::Role::Failed);
            QCOMPARE(instance.failure(), u"Aucun dossier privé utilisable pour l’instance");
            return;
        }
        const QString expected = chosen == u"runtime"     ? runtime + QStringLiteral("/ondrel")
                                 : chosen == u"temporary" ? squat.name
                                                          : cache + QStringLiteral("/ondrel/") +
                                                                QSysInfo::machineHostName();
        QCOMPARE(folder, expected);
        QCOMPARE(TestSupport::fileMode(folder), 0700u);
        // The folders made on the way are private too.
        if (chosen == u"cache") {
            QCOMPARE(TestSupport::fileMode(cache), 0700u);
            QCOMPARE(TestSupport::fileMode(cache + QStringLiteral("/ondrel")), 0700u);
        }
    }

    // Without a runtime folder, and with the temporary folder's name taken
    // by another user, two launches still make one instance.
    void squattedFolder()
    {
        QTemporaryDir dir;
        const Squat squat = squatted(dir, QStringLiteral("other"));
        if (!squat.ok) QSKIP("another user's folder needs root");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), squat.tmp);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        launchTwoAtOnce(QStringLiteral("@"), env);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(TestSupport::fileMode(squat.name), 0777u);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], launchOption) == 0) return launch(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
