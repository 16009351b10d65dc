/*
 * Checks that QuickHandOver, which works on std::string and raw bytes, agrees with SingleInstance.
 * message must either give byte for byte what SingleInstance::encode gives for the same absolute
 * paths and startup id, or decline. socketPath accepts only an absolute, existing runtime folder
 * of mode 0700 and puts the socket at ondrel/instance inside it. send delivers the message to a
 * listening SingleInstance. When no confirmation comes in time, it hands back the open socket and
 * the sent byte count, which SingleInstance::adoptConnection takes over.
 */
#include "app/shell/QuickHandOver.h"
#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The program's hand-over before Qt is loaded must say exactly what
// SingleInstance says, or leave the launch to it.
class TestQuickHandOver : public QObject {
    Q_OBJECT

    // A working folder with files named as the rows need ("@" in a row);
    // the name that is not UTF-8 need not exist, being declined first.
    static QString makeWorkingFolder(const QTemporaryDir &dir)
    {
        // The folder is canonical, so the expected paths built from it carry no symlinks that the
        // code under test would resolve differently.
        const QString work = QFileInfo(dir.path()).canonicalFilePath();
        // POSIX open takes byte names, so names with a line feed, a leading dash or a byte-order
        // mark reach the disk exactly as written.
        for (const char *name :
             {"a.txt", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac.md", "l\nf.md", "\xf0\x9f\x98\x80.txt", "-x",
              "\xef\xbb\xbf"
              "bom.txt"}) {
            const int fd = ::open((QFile::encodeName(work) + '/' + name).constData(),
                                  O_CREAT | O_WRONLY, 0600);
            // An empty result makes the caller's QVERIFY fail.
            if (fd < 0) return {};
            ::close(fd);
        }
        // link.txt, which points at a.txt, serves the link row; sub serves the folder and dot-dot
        // rows.
        if (!QFile::link(work + QStringLiteral("/a.txt"), work + QStringLiteral("/link.txt")) ||
            !QDir(work).mkdir(QStringLiteral("sub")))
            return {};
        return work;
    }

private Q_SLOTS:
    void message_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        // "null" stands for no id at all (nullptr), which differs from the empty-id row.
        QTest::addColumn<QByteArray>("startupId"); // "null": none
        QTest::addColumn<bool>("declined");
        // clang-format off
        QTest::newRow("reopen")            << QByteArrayList{}                     << QByteArray("null")                << false;
        QTest::newRow("startup id")        << QByteArrayList{}                     << QByteArray("ondrel-1_TIME98765")  << false;
        QTest::newRow("empty startup id")  << QByteArrayList{}                     << QByteArray("")                    << false;
        QTest::newRow("relative")          << QByteArrayList{"a.txt"}              << QByteArray("null")                << false;
        QTest::newRow("absolute, dot-dot") << QByteArrayList{"@/sub/../a.txt"}     << QByteArray("null")                << false;
        QTest::newRow("link resolved")     << QByteArrayList{"link.txt"}           << QByteArray("null")                << false;
        QTest::newRow("accents, emoji")    << QByteArrayList{"\xc3\xa9t\xc3\xa9 \xe2\x82\xac.md", "\xf0\x9f\x98\x80.txt"} << QByteArray("id") << false;
        QTest::newRow("line break")        << QByteArrayList{"l\nf.md"}            << QByteArray("null")                << false;
        // Options, an empty argument, the "--" separator and "-x" after it must all come out as
        // SingleInstance handles them.
        QTest::newRow("options, --")       << QByteArrayList{"-v", "", "a.txt", "--", "-x"} << QByteArray("null")       << false;
        QTest::newRow("folder")            << QByteArrayList{"sub/"}               << QByteArray("null")                << false;
        // One missing file declines the whole launch, even though a.txt exists.
        QTest::newRow("missing file")      << QByteArrayList{"a.txt", "nope.txt"}  << QByteArray("null")                << true;
        // The lone byte makes the name invalid UTF-8, so the name is declined before any file
        // lookup.
        QTest::newRow("not UTF-8")         << QByteArrayList{"caf\xe9.txt"}        << QByteArray("null")                << true;
        // The file with this name does exist, yet the row is still declined.
        QTest::newRow("byte-order mark")   << QByteArrayList{"\xef\xbb\xbf" "bom.txt"} << QByteArray("null")            << true;
        // clang-format on
    }
    void message()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, startupId);
        QFETCH(bool, declined);
        QTemporaryDir dir;
        const QString work = makeWorkingFolder(dir);
        QVERIFY(!work.isEmpty());
        std::vector<std::string> raw;
        QStringList decoded;
        // "@" becomes the encoded working folder. The raw bytes go to QuickHandOver and the
        // locally decoded string to SingleInstance, so both sides get the same argument.
        for (QByteArray argument : arguments) {
            argument.replace('@', QFile::encodeName(work));
            raw.push_back(argument.toStdString());
            decoded << QString::fromLocal8Bit(argument);
        }
        const bool noId = startupId == "null";
        // The working folder goes in as bytes and the startup id as a C string, or nullptr for the
        // "null" row.
        const std::optional<std::string> quick = QuickHandOver::message(
            raw, QFile::encodeName(work).toStdString(), noId ? nullptr : startupId.constData());
        // Declined exactly when no message comes back.
        QCOMPARE(!quick, declined);
        if (declined) return;
        // The expectation is SingleInstance's own path resolution against the same folder, then
        // its encoding; the bytes must match exactly.
        const SingleInstance::Request request{SingleInstance::absolutePaths(decoded, work),
                                              noId ? QByteArray() : QByteArray(startupId.data())};
        QCOMPARE(QByteArray::fromStdString(*quick), SingleInstance::encode(request));
    }

    void socketPath_data()
    {
        // "@" becomes the temporary folder, which is first set to the row's mode.
        QTest::addColumn<QString>("runtime"); // "@": a folder of the given mode
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("usable");
        // clang-format off
        QTest::newRow("private")  << "@"            << 0700 << true;
        // Mode 0755 lets others read the folder, and such a folder is refused.
        QTest::newRow("shared")   << "@"            << 0755 << false;
        // A relative runtime path is refused whatever its mode.
        QTest::newRow("relative") << "run"          << 0700 << false;
        QTest::newRow("missing")  << "@/nope"       << 0700 << false;
        // A null string becomes nullptr, the unset case.
        QTest::newRow("unset")    << QString()      << 0700 << false;
        // clang-format on
    }
    void socketPath()
    {
        QFETCH(QString, runtime);
        QFETCH(int, mode);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        // The chmod hits the temporary folder itself, so only rows that use "@" are affected by
        // it.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(mode)) == 0);
        runtime.replace(u'@', dir.path());
        const QByteArray native = QFile::encodeName(runtime);
        const std::optional<std::string> path =
            QuickHandOver::socketPath(runtime.isNull() ? nullptr : native.constData());
        QCOMPARE(bool(path), usable);
        if (usable)
            QCOMPARE(QString::fromStdString(*path),
                     dir.path() + QStringLiteral("/ondrel/instance"));
    }

    // The running instance gets the request and confirms it; no instance
    // declines; one that does not confirm in time leaves the connection
    // open with the request sent, and the application's wait on it gets the
    // receipt without the instance seeing the request twice.
    void send()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ondrel"));
        // The first instance claims its role and listens in folder, so send has a peer.
        SingleInstance first(folder);
        QCOMPARE(first.claim({}), SingleInstance::Role::First);
        QVERIFY(first.listen());
        QSignalSpy requested(&first, &SingleInstance::requested);
        const std::string socket = first.socketPath().toStdString();
        const SingleInstance::Request request{{QStringLiteral("/tmp/a\nb.txt")}, "id_TIME7"};
        const std::string message = SingleInstance::encode(request).toStdString();

        // The instance can only confirm from this thread's event loop, so send runs on another
        // thread while QTRY_VERIFY spins the loop.
        auto sent =
            std::async(std::launch::async, [&] { return QuickHandOver::send(socket, message); });
        QTRY_VERIFY(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        const QuickHandOver::Result confirmed = sent.get();
        QCOMPARE(confirmed.status, QuickHandOver::Result::Status::handedOver);
        // After a confirmation no socket is handed back.
        QCOMPARE(confirmed.socket, -1);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().value<SingleInstance::Request>(), request);

        // No socket exists at "none", so send declines without leaving a socket.
        const QuickHandOver::Result none =
            QuickHandOver::send(dir.filePath(QStringLiteral("none")).toStdString(), message);
        QCOMPARE(none.status, QuickHandOver::Result::Status::declined);
        QCOMPARE(none.socket, -1);

        // The instance cannot answer while this thread does not return to
        // its event loop.
        const QuickHandOver::Result unanswered = QuickHandOver::send(socket, message, 0);
        // With a timeout of 0 and no event loop running, send stops waiting at once, keeps the
        // socket open and reports the bytes written, here the whole message.
        QCOMPARE(unanswered.status, QuickHandOver::Result::Status::unanswered);
        QVERIFY(unanswered.socket >= 0);
        QCOMPARE(unanswered.sent, message.size());
        SingleInstance later(folder);
        // The later instance takes the socket and the count, so it has no need to send the request
        // again.
        later.adoptConnection(unanswered.socket, unanswered.sent);
        SingleInstance::Role role = SingleInstance::Role::Waiting;
        // claim with a wait of 0 is polled inside qWaitFor, whose event loop lets the first
        // instance read and confirm.
        QVERIFY(QTest::qWaitFor([&] {
            role = later.claim(request, 0);
            return role != SingleInstance::Role::Waiting;
        }));
        QCOMPARE(role, SingleInstance::Role::HandedOver);
        // Only two requests in all: the adopted connection's request arrived once.
        QCOMPARE(requested.size(), 2);
        QCOMPARE(requested.last().first().value<SingleInstance::Request>(), request);
    }
};

QTEST_GUILESS_MAIN(TestQuickHandOver)
#include "tst_quickhandover.moc"
