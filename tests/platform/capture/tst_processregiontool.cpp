// The screenshot-tool runner with stand-in tools on a private PATH: which
// tool is chosen, and how each way a tool can end is reported, exactly once.
#include "platform/capture/ProcessRegionTool.h"

#include "support/CaptureTestSupport.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CaptureTestSupport::writeScript;

namespace {

// The calls a selection made to its `done`.
struct Outcomes {
    // One entry per call to `done`, in order: nullopt means the selection ended without a failure,
    // a string is the reported failure; the size is the number of calls.
    QList<std::optional<QString>> calls;
    // The returned callback captures `this`, so the Outcomes must outlive every selection that was
    // given it.
    RegionTool::Done recorder()
    {
        return [this](const std::optional<QString> &failure) { calls << failure; };
    }
};

} // namespace

class TestProcessRegionTool : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_bin;
    std::unique_ptr<QTemporaryDir> m_out;

    // An X11 environment whose PATH holds only the stand-in tools.
    QProcessEnvironment environment(bool wayland = false) const
    {
        // Starts from an empty environment rather than the inherited one, so PATH holds only the
        // temporary bin folder and no real screenshot tool on the machine can be found.
        QProcessEnvironment env;
        env.insert(u"PATH"_s, m_bin->path());
        // Which display variable is set decides the tool family: rows with WAYLAND_DISPLAY expect
        // slurp and grim, rows with DISPLAY expect them to be skipped.
        if (wayland)
            env.insert(u"WAYLAND_DISPLAY"_s, u"wayland-0"_s);
        else
            env.insert(u"DISPLAY"_s, u":0"_s);
        return env;
    }

    // The tests tell whether the tool wrote its image by checking whether this file exists
    // afterwards.
    QString imagePath() const { return m_out->filePath(u"ondrel-ocr-TEST.png"_s); }

    // Waits until the tool's processes are gone, so that a late second call
    // to `done` would have been seen.
    static void waitForProcesses(const ProcessRegionTool &tool)
    {
        // Polls while running the event loop, up to QTRY's default timeout; the tool's processes
        // are its QObject children, so an empty list means all of them are gone.
        QTRY_VERIFY(tool.findChildren<QProcess *>().isEmpty());
    }

private Q_SLOTS:
    // Runs before each test function, so the scripts written by one test are never on the PATH of
    // the next.
    void init()
    {
        m_bin = std::make_unique<QTemporaryDir>();
        m_out = std::make_unique<QTemporaryDir>();
        QVERIFY(m_bin->isValid() && m_out->isValid());
    }

    void findsTheFirstInstalledTool_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("imageName");
        // The program's name and its arguments, then "then" and grim's; IMG
        // is the image path. Empty when no tool is found.
        QTest::addColumn<QStringList>("expected");

        // The rows give the order of preference: maim, scrot, gnome-screenshot, spectacle; each
        // later row drops the front of the list with mid() to show the next one is taken.
        const QStringList all{u"maim"_s, u"scrot"_s, u"gnome-screenshot"_s, u"spectacle"_s};
        QTest::newRow("maim first")
            << all << false << "a.png" << QStringList{"maim", "-s", "-u", "-f", "png", "IMG"};
        QTest::newRow("then scrot")
            << all.mid(1) << false << "a.png" << QStringList{"scrot", "-s", "-z", "IMG"};
        QTest::newRow("then gnome")
            << all.mid(2) << false << "a.png" << QStringList{"gnome-screenshot", "-a", "-f", "IMG"};
        QTest::newRow("then spectacle") << all.mid(3) << false << "a.png"
                                        << QStringList{"spectacle", "-r", "-b", "-n", "-o", "IMG"};
        QTest::newRow("none") << QStringList{} << false << "a.png" << QStringList{};
        QTest::newRow("wayland: slurp") << QStringList{"maim", "slurp", "grim"} << true << "a.png"
                                        << QStringList{"slurp", "then", "grim", "-g", "IMG"};
        // Under Wayland, slurp without grim is not used: the choice falls back to the X11 tools,
        // here maim.
        QTest::newRow("wayland, no grim") << QStringList{"maim", "slurp"} << true << "a.png"
                                          << QStringList{"maim", "-s", "-u", "-f", "png", "IMG"};
        QTest::newRow("x11 skips slurp") << QStringList{"slurp", "grim", "scrot"} << false
                                         << "a.png" << QStringList{"scrot", "-s", "-z", "IMG"};
        // A % in the image path makes scrot be passed over for spectacle; with a $ and only scrot
        // installed no command is found at all, so `expected` is empty.
        QTest::newRow("scrot, % in path")
            << QStringList{"scrot", "spectacle"} << false << "a%d.png"
            << QStringList{"spectacle", "-r", "-b", "-n", "-o", "IMG"};
        QTest::newRow("scrot, $ in path")
            << QStringList{"scrot"} << false << "a$f.png" << QStringList{};
    }

    void findsTheFirstInstalledTool()
    {
        QFETCH(QStringList, installed);
        QFETCH(bool, wayland);
        QFETCH(QString, imageName);
        QFETCH(QStringList, expected);
        for (const QString &name : installed)
            QVERIFY(!writeScript(m_bin->path(), name, "exit 0").isEmpty());

        const QString image = m_out->filePath(imageName);
        const ProcessRegionTool tool(environment(wayland));
        const auto command = tool.findCommand(image);
        QStringList found;
        if (command) {
            // Only file names are compared, because the program is the full path found in the
            // temporary bin folder.
            found << QFileInfo(command->program).fileName() << command->arguments;
            if (!command->then.isEmpty())
                found << u"then"_s << QFileInfo(command->then).fileName() << command->thenArguments;
        }
        // Swapping the temporary image path for IMG lets the rows be written without knowing where
        // the folder is.
        found.replaceInStrings(image, u"IMG"_s);
        QCOMPARE(found, expected);
    }

    void reportsHowTheToolEnded_data()
    {
        QTest::addColumn<QByteArray>("interpreter");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // expected start of the failure; empty: none
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("deadline"); // ms; 0: the default

        const QByteArray sh = "/bin/sh";
        const QByteArray write = "for last; do :; done\nprintf PNG > \"$last\"";
        const QByteArray noSh = "/nonexistent/sh";
        const QString hung = u"maim ne s’est pas terminé à temps"_s;
        const QString noRun = u"impossible de lancer maim ("_s;
        const QString noTool = u"aucun outil de capture d’écran n’est installé"_s;
        // clang-format off
        const QByteArray none, exit1 = "exit 1", crash = "kill -SEGV $$", hang = "exec sleep 60";
        // Per the rows, a cancelled or crashed tool reports no failure; only a hang, a start that
        // fails and a missing tool produce a message, and `written` is checked independently of
        // that.
        QTest::newRow("area taken")          << sh     << write                   << ""     << true  << 0;
        QTest::newRow("cancelled")           << sh     << exit1                   << ""     << false << 0;
        QTest::newRow("crashed")             << sh     << crash                   << ""     << false << 0;
        QTest::newRow("crashed after write") << sh     << write + '\n' + crash    << ""     << true  << 0;
        QTest::newRow("hangs")               << sh     << hang                    << hung   << false << 200;
        QTest::newRow("hangs after write")   << sh     << write + '\n' + hang     << hung   << true  << 200;
        // The script exists and is found on PATH, but its interpreter does not, so the start
        // itself fails.
        QTest::newRow("cannot start")        << noSh   << none                    << noRun  << false << 0;
        // An empty interpreter means no script is written, so no tool is installed.
        QTest::newRow("not installed")       << none   << none                    << noTool << false << 0;
        // clang-format on
    }

    void reportsHowTheToolEnded()
    {
        QFETCH(QByteArray, interpreter);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(bool, written);
        QFETCH(int, deadline);
        if (!interpreter.isEmpty())
            QVERIFY(!writeScript(m_bin->path(), u"maim"_s, body, interpreter).isEmpty());

        ProcessRegionTool tool(environment());
        // Hang rows use 200 ms so the test does not wait out the default deadline.
        if (deadline) tool.setDeadline(std::chrono::milliseconds(deadline));
        Outcomes outcomes;
        tool.selectArea(imagePath(), outcomes.recorder());
        // Even when no tool is installed, `done` must come later from the event loop, not during
        // selectArea().
        QVERIFY(outcomes.calls.isEmpty()); // never from within selectArea()
        QTRY_COMPARE(outcomes.calls.size(), 1);
        // A second call to `done` after the first, for instance from a process ending late, would
        // appear once the processes are gone.
        waitForProcesses(tool);
        QCOMPARE(outcomes.calls.size(), 1);

        const std::optional<QString> &reported = outcomes.calls.first();
        QCOMPARE(reported.has_value(), !failure.isEmpty());
        // startsWith, because a failed start's message goes on with a reason inside the
        // parentheses.
        if (reported) QVERIFY2(reported->startsWith(failure), qPrintable(*reported));
        QCOMPARE(QFile::exists(imagePath()), written);
    }

    void passesTheImagePathAsAnArgument()
    {
        QVERIFY(!writeScript(m_bin->path(), u"maim"_s,
                             "printf '%s\\n' \"$@\" > '" +
                                 QFile::encodeName(m_out->filePath(u"args"_s)) + "'")
                     .isEmpty());
        ProcessRegionTool tool(environment());
        Outcomes outcomes;
        tool.selectArea(imagePath(), outcomes.recorder());
        QTRY_COMPARE(outcomes.calls.size(), 1);
        QCOMPARE(TestSupport::readFile(m_out->filePath(u"args"_s)),
                 "-s\n-u\n-f\npng\n" + QFile::encodeName(imagePath()) + '\n');
    }

    void waylandRunsGrimOnSlurpsArea_data()
    {
        QTest::addColumn<QByteArray>("slurp");
        QTest::addColumn<QByteArray>("grimArguments"); // empty: grim never ran
        QTest::addColumn<bool>("written");

        // slurp's output, here "10,20 300x40", is expected as grim's -g argument, followed by the
        // image path.
        QTest::newRow("area") << QByteArray("echo '10,20 300x40'")
                              << QByteArray("-g\n10,20 300x40\nIMG\n") << true;
        // A cancelled slurp exits 1 and grim never runs; the selection still ends with one call
        // and no failure.
        QTest::newRow("cancelled")
            << QByteArray("echo 'selection cancelled' >&2; exit 1") << QByteArray() << false;
    }

    void waylandRunsGrimOnSlurpsArea()
    {
        QFETCH(QByteArray, slurp);
        QFETCH(QByteArray, grimArguments);
        QFETCH(bool, written);
        const QByteArray record = QFile::encodeName(m_out->filePath(u"grim-args"_s));
        QVERIFY(!writeScript(m_bin->path(), u"slurp"_s, slurp).isEmpty());
        QVERIFY(!writeScript(m_bin->path(), u"grim"_s,
                             "printf '%s\\n' \"$@\" > '" + record +
                                 "'\nfor last; do :; done\nprintf PNG > \"$last\"")
                     .isEmpty());

        ProcessRegionTool tool(environment(true));
        Outcomes outcomes;
        tool.selectArea(imagePath(), outcomes.recorder());
        QTRY_COMPARE(outcomes.calls.size(), 1);
        waitForProcesses(tool);
        // Both rows expect exactly one call, with no failure.
        QCOMPARE(outcomes.calls, QList<std::optional<QString>>{std::nullopt});
        QCOMPARE(QFile::exists(imagePath()), written);
        if (grimArguments.isEmpty())
            QVERIFY(!QFile::exists(QString::fromUtf8(record)));
        else
            QCOMPARE(TestSupport::readFile(QString::fromUtf8(record)),
                     grimArguments.replace("IMG", QFile::encodeName(imagePath())));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestProcessRegionTool)
#include "tst_processregiontool.moc"
