// The capture flow over the real screenshot-tool runner and the real
// recogniser: a stand-in maim first on a private PATH "selects" a prepared
// image, and Tesseract reads it in the ondrel-ocr helper.
#include "app/editor/PlainTextView.h"
#include "app/shell/ScreenCapture.h"
#include "platform/capture/ProcessRegionTool.h"
#include "platform/capture/TesseractTextRecognizer.h"

#include "support/CaptureTestSupport.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CaptureTestSupport::leftoverImages;
using CaptureTestSupport::writeScript;

namespace {

// Stamps the moment the tool ended, for the timing from there to the text.
class TimedRegionTool final : public RegionTool {
public:
    // Holds the wrapped tool by reference, so that tool must outlive this wrapper and any callback
    // it has pending.
    explicit TimedRegionTool(RegionTool &tool) : m_tool(tool) {}
    void selectArea(const QString &imagePath, Done done) override
    {
        // The callback captures this, so the wrapper must outlive the selection; the timer starts
        // before done runs, so a reading taken inside the insert callback covers only recognition
        // and insertion.
        m_tool.selectArea(imagePath, [this, done](const std::optional<QString> &failure) {
            ended.start();
            done(failure);
        });
    }
    // Valid only once the wrapped tool has reported its end; read from the insert callback in
    // timeAndMemory.
    QElapsedTimer ended;

private:
    RegionTool &m_tool;
};

// The resident set of this process, in kB.
qint64 residentKb()
{
    // Reads the Linux /proc status file of this very process.
    const QByteArray status = TestSupport::readFile(u"/proc/self/status"_s);
    // For a line such as "VmRSS:\t  52340 kB", mid(6) leaves "\t  52340 kB", trimming gives "52340
    // kB", and the first space-separated word gives 52340.
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    // -1 when no VmRSS line was found, for instance when the file could not be read.
    return -1;
}

} // namespace

// Each test puts a script named maim in m_bin, builds a ProcessRegionTool with an environment
// whose PATH is m_bin alone, and pairs it with a TesseractTextRecognizer. It then calls
// captureText and waits until isCapturing turns false. The checks cover what reached the callbacks
// and that no image file is left in m_tmp, which initTestCase makes the TMPDIR.
class TestScreenCaptureTools : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The only PATH entry the tool sees, so a script named maim here is the only maim found, and
    // removing it leaves no tool at all.
    QTemporaryDir m_bin;
    QTemporaryDir m_data;

    // Built from an empty environment, so nothing else from the test's own environment reaches the
    // tool's process.
    QProcessEnvironment toolEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(u"PATH"_s, m_bin.path());
        env.insert(u"DISPLAY"_s, u":0"_s);
        return env;
    }

    // Returns an empty path when saving fails; callers pass the result on unchecked.
    QString fixture(const QString &name, const QImage &image)
    {
        const QString path = m_data.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

private Q_SLOTS:
    // The environment set here is the test process's own, so the helper and tool processes started
    // later inherit it.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid() && m_bin.isValid() && m_data.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        // Limits OpenMP, which Tesseract uses, to one thread.
        qputenv("OMP_THREAD_LIMIT", "1");
        // The real helper must already be built next to the tests.
        QVERIFY(QFile::exists(TestSupport::binPath(u"ondrel-ocr"_s)));
    }

    void capture_data()
    {
        QTest::addColumn<QByteArray>("maim"); // the script's body; empty: no tool
        QTest::addColumn<QStringList>("log");
        // A stand-in for the recogniser's helper; empty: the real one.
        QTest::addColumn<QByteArray>("helper");
        // The tool's and the helper's deadline in ms; 0: the defaults.
        QTest::addColumn<int>("deadline");

        // The fixtures are rendered again for each run of the data function and overwrite the
        // previous files.
        const QString text =
            fixture(u"text.png"_s,
                    CaptureTestSupport::renderText({u"Café crème à 3,50 €"_s}, QSize(480, 80)));
        const QString blank =
            fixture(u"blank.png"_s, CaptureTestSupport::renderText({}, QSize(300, 100)));
        // Named .png but holding plain text, so the tool succeeds and reading the image fails.
        const QString garbage = m_data.filePath(u"garbage.png"_s);
        QVERIFY(TestSupport::writeFile(garbage, "no image at all"));
        using CaptureTestSupport::copyToLastArgument;

        // exec replaces the shell with sleep, so stopping the process at the deadline ends the
        // sleep as well.
        const QByteArray hang = "exec sleep 60";
        QTest::newRow("text") << copyToLastArgument(text)
                              << QStringList{"show", u"insert:Café crème à 3,50 €"_s}
                              << QByteArray() << 0;
        QTest::newRow("blank area")
            << copyToLastArgument(blank)
            << QStringList{"alert:Aucun texte reconnu dans la zone sélectionnée."} << QByteArray()
            << 0;
        QTest::newRow("not an image")
            << copyToLastArgument(garbage)
            << QStringList{"alert:Capture impossible : image illisible"} << QByteArray() << 0;
        // A non-zero exit is treated as the user cancelling: nothing is shown and no alert is
        // raised.
        QTest::newRow("cancelled") << QByteArray("exit 1") << QStringList{} << QByteArray() << 0;
        QTest::newRow("no tool")
            << QByteArray()
            << QStringList{u"alert:Capture impossible : aucun outil de capture d’écran n’est "
                           "installé (maim, scrot, gnome-screenshot ou spectacle)"_s}
            << QByteArray() << 0;
        // A 1000 ms deadline against a 60 s sleep makes the timeout path certain.
        QTest::newRow("tool hangs")
            << hang
            << QStringList{u"alert:Capture impossible : maim ne s’est pas terminé à temps"_s}
            << QByteArray() << 1000;
        QTest::newRow("recogniser hangs")
            << copyToLastArgument(text)
            << QStringList{"alert:Capture impossible : le moteur de reconnaissance de texte ne "
                           "répond pas"}
            << hang << 1000;
    }

    void capture()
    {
        QFETCH(QByteArray, maim);
        QFETCH(QStringList, log);
        QFETCH(QByteArray, helper);
        QFETCH(int, deadline);
        // Removed on every row so a previous row's script cannot serve this one, which is what the
        // "no tool" row relies on.
        QFile::remove(m_bin.filePath(u"maim"_s));
        if (!maim.isEmpty()) QVERIFY(!writeScript(m_bin.path(), u"maim"_s, maim).isEmpty());
        const QString helperPath = helper.isEmpty()
                                       ? TestSupport::binPath(u"ondrel-ocr"_s)
                                       : writeScript(m_data.path(), u"ondrel-ocr"_s, helper);

        ProcessRegionTool tool(toolEnvironment());
        TesseractTextRecognizer recognizer(helperPath);
        // A deadline of zero leaves both defaults in place.
        if (deadline) {
            tool.setDeadline(std::chrono::milliseconds(deadline));
            recognizer.setDeadline(std::chrono::milliseconds(deadline));
        }
        QStringList seen;
        // Only the third and fourth callbacks are recorded, as "show" and "insert:" entries in the
        // order they are called.
        ScreenCapture capture(tool, recognizer,
                              {{},
                               {},
                               [&] { seen << u"show"_s; },
                               [&](const QString &text) { seen << u"insert:"_s + text; }});
        // Only the informative text of an alert is kept, so rows compare just that.
        capture.setAlertPresenter(
            [&](const QString &, const QString &info) { seen << u"alert:"_s + info; });

        capture.captureText();
        // Capture runs asynchronously; the 60 s bound covers a slow Tesseract start.
        QTRY_VERIFY_WITH_TIMEOUT(!capture.isCapturing(), 60000);
        QCOMPARE(seen, log);
        // m_tmp is TMPDIR, so any image the capture left behind would appear here.
        QCOMPARE(leftoverImages(m_tmp.path()), QStringList{});
        // The prepared helper goes away when nothing was recognised.
        QTRY_VERIFY_WITH_TIMEOUT(recognizer.findChildren<QProcess *>().isEmpty(), 30000);
    }

    // Into the editor: after a line break at the end of a line, one Undo step.
    void textArrivesAtTheCaretAsOneUndoStep()
    {
        const QString text =
            fixture(u"price.png"_s,
                    CaptureTestSupport::renderText({u"Café crème à 3,50 €"_s}, QSize(480, 80)));
        QVERIFY(!writeScript(m_bin.path(), u"maim"_s, CaptureTestSupport::copyToLastArgument(text))
                     .isEmpty());
        PlainTextView view;
        view.setPlainText(u"Courses"_s);
        // With the caret after "Courses", the expected result shows the inserted text starting on
        // a new line.
        view.moveCursor(QTextCursor::End);
        ProcessRegionTool tool(toolEnvironment());
        TesseractTextRecognizer recognizer(TestSupport::binPath(u"ondrel-ocr"_s));
        ScreenCapture capture(tool, recognizer,
                              {{}, {}, {}, [&](const QString &t) { view.insertAtCaret(t); }});

        capture.captureText();
        QTRY_VERIFY_WITH_TIMEOUT(!capture.isCapturing(), 60000);
        QCOMPARE(view.toPlainText(), u"Courses\nCafé crème à 3,50 €"_s);
        // A single undo restores the original text, which shows the insertion is one undo step.
        view.undo();
        QCOMPARE(view.toPlainText(), u"Courses"_s);
    }

    void secondRequestWhileTheToolRuns()
    {
        // The stand-in waits for the test's go-ahead, as maim waits for the user.
        const QString go = m_data.filePath(u"go"_s);
        // The script polls every 20 ms for the go file and then exits with 1, so the capture ends
        // as cancelled.
        QVERIFY(!writeScript(m_bin.path(), u"maim"_s,
                             "while [ ! -e '" + QFile::encodeName(go) +
                                 "' ]; do sleep 0.02; done\nexit 1")
                     .isEmpty());
        ProcessRegionTool tool(toolEnvironment());
        TesseractTextRecognizer recognizer(TestSupport::binPath(u"ondrel-ocr"_s));
        ScreenCapture capture(tool, recognizer, {});

        capture.captureText();
        // Waits until the first request has actually started the tool's process.
        QTRY_COMPARE(tool.findChildren<QProcess *>().size(), 1);
        capture.captureText();
        // A second request made while capturing starts no second tool process.
        QCOMPARE(tool.findChildren<QProcess *>().size(), 1);
        // One helper process already exists while the tool runs, started by the first request.
        QCOMPARE(recognizer.findChildren<QProcess *>().size(), 1);

        QVERIFY(TestSupport::writeFile(go, ""));
        QTRY_VERIFY_WITH_TIMEOUT(!capture.isCapturing(), 30000);
        QCOMPARE(leftoverImages(m_tmp.path()), QStringList{});
    }

    void timeAndMemory_data()
    {
        QTest::addColumn<QByteArray>("choosing"); // what the stand-in does before writing

        // The helper loads its models while the user chooses; a selection
        // made at once leaves the loading after the tool's exit.
        QTest::newRow("chosen in a second") << QByteArray("sleep 1");
        // ":" is the shell's no-op, so the image is written at once.
        QTest::newRow("chosen at once") << QByteArray(":");
    }

    // Three lines in a 1280 × 400 area: the time from the tool's exit to the
    // text at the caret, and the memory kept.
    void timeAndMemory()
    {
        QFETCH(QByteArray, choosing);
        const QString lines =
            fixture(u"lines.png"_s,
                    CaptureTestSupport::renderText(
                        {u"Liste des courses"_s, u"Pain et beurre"_s, u"Rendez-vous à midi"_s},
                        QSize(1280, 400)));
        // The choosing step runs before the copy, on its own line of the script.
        QVERIFY(!writeScript(m_bin.path(), u"maim"_s,
                             choosing + '\n' + CaptureTestSupport::copyToLastArgument(lines))
                     .isEmpty());
        ProcessRegionTool tool(toolEnvironment());
        TimedRegionTool timed(tool);
        TesseractTextRecognizer recognizer(TestSupport::binPath(u"ondrel-ocr"_s));
        QString inserted;
        qint64 toText = -1;
        // Elapsed time since the tool's end is stamped at the moment the text arrives.
        ScreenCapture capture(timed, recognizer, {{}, {}, {}, [&](const QString &text) {
                                                      inserted = text;
                                                      toText = timed.ended.elapsed();
                                                  }});

        // Measured just before the capture, so the difference includes the helper's pipes and
        // buffers but not the fixture rendering.
        const qint64 before = residentKb();
        capture.captureText();
        QTRY_VERIFY_WITH_TIMEOUT(!capture.isCapturing(), 60000);
        QCOMPARE(inserted, u"Liste des courses\nPain et beurre\nRendez-vous à midi"_s);
        const qint64 after = residentKb();
        qInfo("tool exit to text: %lld ms; resident memory %lld kB before, %lld kB after", toText,
              before, after);
        // 12 * 1024 kB is 12 MB of resident growth allowed.
        QVERIFY2(after - before < 12 * 1024, "more than 12 MB kept after a capture");
    }
};

// Creates the application object and runs every slot in the private Q_SLOTS section in order, data
// functions included.
QTEST_MAIN(TestScreenCaptureTools)
#include "tst_screencapturetools.moc"
