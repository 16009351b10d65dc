#include "app/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>

namespace {

// The test binary started with this option is a launch of its own: it
// claims the instance folder given next (before any application object
// exists, as the program does) with the remaining arguments as its files.
// The first instance serves one request, then prints it; a later launch
// prints "handed-over".
constexpr char launchOption[] = "--launch";

int launch(int argc, char **argv)
{
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    SingleInstance::Request request;
    for (int i = 3; i < argc; ++i)
        request.paths << QString::fromLocal8Bit(argv[i]);
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");
    const SingleInstance::Role role = instance.claim(request);
    if (role == SingleInstance::Role::HandedOver) {
        std::puts("handed-over");
        return 0;
    }
    if (role != SingleInstance::Role::First) return 3;
    QCoreApplication app(argc, argv);
    if (!instance.listen()) return 4;
    QByteArray out = "first";
    QObject::connect(&instance, &SingleInstance::requested, &app,
                     [&](const SingleInstance::Request &r) {
                         out += ' ' + r.paths.join(u'|').toUtf8();
                         app.exit(0);
                     });
    QTimer::singleShot(10000, &app, [&] { app.exit(5); });
    const int code = app.exec();
    std::puts(out.constData());
    return code;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    // A later launch as a separate process, started now.
    static std::unique_ptr<QProcess> startLaunch(const QString &dir, const QStringList &files,
                                                 const QByteArray &startupId = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(startupId));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(),
                       QStringList{QLatin1StringView(launchOption), dir} + files);
        return process;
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
        QCOMPARE(modeOf(folder), mode_t(0700));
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
        auto a = startLaunch(folder, {QStringLiteral("/from/a")});
        auto b = startLaunch(folder, {QStringLiteral("/from/b")});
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

    // What a crashed instance leaves behind does not stop the next launch;
    // a folder made by others' rules is tightened to the user alone.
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
        SingleInstance instance(folder);
        QCOMPARE(instance.claim({{QStringLiteral("/x")}, {}}, 1000), SingleInstance::Role::First);
        QCOMPARE(modeOf(folder), mode_t(0700));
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
    }

    void defaultDirectory_data()
    {
        QTest::addColumn<QString>("runtime"); // "@": a private folder; "!": a shared one
        QTest::addColumn<bool>("inRuntime");
        // clang-format off
        QTest::newRow("private") << "@" << true;
        QTest::newRow("0755")    << "!" << false;
        QTest::newRow("unset")   << ""  << false;
        QTest::newRow("relative")<< "run" << false;
        // clang-format on
    }
    void defaultDirectory()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        QTemporaryDir dir; // made 0700
        if (runtime == QLatin1StringView("@")) runtime = dir.path();
        if (runtime == QLatin1StringView("!")) {
            runtime = dir.path();
            QVERIFY(QFile::setPermissions(runtime, QFile::permissions(runtime) |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
        }
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        const QString folder = SingleInstance::defaultDirectory();
        qputenv("XDG_RUNTIME_DIR", saved);
        if (inRuntime)
            QCOMPARE(folder, runtime + QStringLiteral("/ondrel"));
        else
            QCOMPARE(folder,
                     QDir::tempPath() + QStringLiteral("/ondrel-") + QString::number(::getuid()));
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
