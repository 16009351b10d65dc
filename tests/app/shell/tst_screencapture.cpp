// The capture flow with a scripted screenshot tool and recogniser: what the
// panel and the user see on each outcome, one capture at a time, and the
// temporary screenshot gone on every path.
#include "app/shell/ScreenCapture.h"

#include "fakes/FakeRegionTool.h"
#include "fakes/FakeTextRecognizer.h"
#include "support/CaptureTestSupport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CaptureTestSupport::leftoverImages;

namespace {

// Encodes the image as PNG in memory, as the bytes the fake tool writes for a screenshot.
QByteArray pngBytes(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The panel and the alerts, as one log of what happened, in order.
struct Recorder {
    // What the panel's query callback answers when asked whether the panel is shown and active.
    bool shownAndActive = false;
    QStringList log;
    // Whether the capture still counted as running when each alert showed.
    QList<bool> capturingAtAlert;

    // The four callbacks in order are the query, hide, show and insert; each action appends to the
    // log.
    ScreenCapture::Panel panel()
    {
        return {[this] { return shownAndActive; }, [this] { log << u"hide"_s; },
                [this] { log << u"show"_s; },
                [this](const QString &text) { log << u"insert:"_s + text; }};
    }

    void watch(ScreenCapture &capture)
    {
        // Each alert logs "alert:message / info" and notes whether the capture was still running
        // at that moment.
        capture.setAlertPresenter([this, &capture](const QString &message, const QString &info) {
            log << u"alert:"_s + message + u" / "_s + info;
            capturingAtAlert << capture.isCapturing();
        });
    }
};

} // namespace

class TestScreenCapture : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // A 200×60 image showing "Bonjour", used as every screenshot.
    const QImage m_screenshot = CaptureTestSupport::renderText({u"Bonjour"_s}, QSize(200, 60));

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // The temporary folder is the test's own, so that leftovers show.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        // On Unix QDir::tempPath follows TMPDIR, so this proves that screenshots land in m_tmp.
        QCOMPARE(QDir::tempPath(), m_tmp.path());
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("panelShown");
        // "none" leaves the fake's image unset, while "empty" sets a zero-byte image.
        QTest::addColumn<QString>("written"); // png, garbage, empty or none
        QTest::addColumn<QString>("toolFailure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recognitionFailure");
        QTest::addColumn<QStringList>("log");

        // The fake tool's failure text; the alert shows it after "Capture impossible : ".
        const QString cannotStart = u"impossible de lancer maim (No such file or directory)"_s;
        const QString noText =
            u"alert:Capture de texte / Aucun texte reconnu dans la zone sélectionnée."_s;
        const QString impossible = u"alert:Capture de texte / Capture impossible : "_s;
        const QString stopped = u"le moteur de reconnaissance de texte s’est arrêté"_s;

        // A cancel with the panel shown hides the panel and shows it again, with no alert.
        QTest::newRow("cancel, panel shown") << true << "none"
                                             << ""
                                             << ""
                                             << "" << QStringList{"hide", "show"};
        // With the panel hidden at the start, a cancel neither hides nor shows it.
        QTest::newRow("cancel, panel hidden") << false << "none"
                                              << ""
                                              << ""
                                              << "" << QStringList{};
        // A zero-byte screenshot counts as a cancel, with no alert.
        QTest::newRow("empty file is a cancel") << true << "empty"
                                                << ""
                                                << ""
                                                << "" << QStringList{"hide", "show"};
        QTest::newRow("tool cannot start, shown")
            << true << "none" << cannotStart << ""
            << "" << QStringList{"hide", "show", impossible + cannotStart};
        QTest::newRow("tool cannot start, hidden") << false << "none" << cannotStart << ""
                                                   << "" << QStringList{impossible + cannotStart};
        // A PNG signature cut short cannot be decoded, so the alert reads "image illisible".
        QTest::newRow("tool crashed mid-write")
            << false << "garbage"
            << ""
            << ""
            << "" << QStringList{impossible + u"image illisible"_s};
        QTest::newRow("no text, shown") << true << "png"
                                        << ""
                                        << ""
                                        << "" << QStringList{"hide", "show", noText};
        QTest::newRow("no text, hidden") << false << "png"
                                         << ""
                                         << ""
                                         << "" << QStringList{noText};
        QTest::newRow("recognition failed")
            << true << "png"
            << ""
            << "" << stopped << QStringList{"hide", "show", impossible + stopped};
        // When text is found with the panel hidden, the panel is shown and the text inserted, with
        // no hide first.
        QTest::newRow("text, panel hidden") << false << "png"
                                            << ""
                                            << "Bonjour"
                                            << "" << QStringList{"show", "insert:Bonjour"};
        // Line breaks, accents and the euro sign reach the panel unchanged.
        QTest::newRow("text, panel shown")
            << true << "png"
            << ""
            << "Café crème\n\nà 3,50 €"
            << "" << QStringList{"hide", "show", u"insert:Café crème\n\nà 3,50 €"_s};
    }

    void outcomes()
    {
        QFETCH(bool, panelShown);
        QFETCH(QString, written);
        QFETCH(QString, toolFailure);
        QFETCH(QString, text);
        QFETCH(QString, recognitionFailure);
        QFETCH(QStringList, log);

        FakeRegionTool tool;
        if (written == u"png")
            tool.image = pngBytes(m_screenshot);
        else if (written == u"garbage")
            tool.image = QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
        else if (written == u"empty")
            tool.image = QByteArray();
        // An empty column means no failure at all.
        if (!toolFailure.isEmpty()) tool.failure = toolFailure;
        FakeTextRecognizer recognizer;
        recognizer.result.text = text;
        if (!recognitionFailure.isEmpty()) recognizer.result.failure = recognitionFailure;
        Recorder recorder;
        recorder.shownAndActive = panelShown;
        ScreenCapture capture(tool, recognizer, recorder.panel());
        recorder.watch(capture);
        QSignalSpy capturing(&capture, &ScreenCapture::isCapturingChanged);

        capture.captureText();
        QVERIFY(capture.isCapturing());
        // The capture is still running right after the call, so the flow ends later and QTRY waits
        // for it.
        QTRY_VERIFY(!capture.isCapturing());

        QCOMPARE(recorder.log, log);
        // isCapturingChanged fires exactly twice: true, then false.
        QCOMPARE(capturing, (QList<QVariantList>{{true}, {false}}));
        // Each alert showed while the capture still counted as running.
        QCOMPARE(recorder.capturingAtAlert, QList<bool>(recorder.capturingAtAlert.size(), true));

        // One screenshot, named as the capture's own, in the temporary folder.
        QCOMPARE(tool.imagePaths.size(), 1);
        const QFileInfo image(tool.imagePaths.first());
        QCOMPARE(image.absolutePath(), m_tmp.path());
        // The name is "ondrel-ocr-" plus an upper-case UUID and ".png"; on a mismatch the name is
        // printed.
        QVERIFY2(
            QRegularExpression(u"^ondrel-ocr-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$"_s)
                .match(image.fileName())
                .hasMatch(),
            qPrintable(image.fileName()));
        // No screenshot is left in the temporary folder on any row.
        QCOMPARE(leftoverImages(m_tmp.path()), QStringList{});

        // The recogniser saw the image when there was one, and holds nothing.
        QCOMPARE(recognizer.prepareCount, 1);
        // The recogniser is prepared once on every path, cancels included, and is released by the
        // end.
        QVERIFY(!recognizer.isPrepared);
        // Only the png row hands an image to the recogniser.
        QCOMPARE(recognizer.images.size(), written == u"png" ? 1 : 0);
        if (!recognizer.images.isEmpty())
            QCOMPARE(recognizer.images.first().size(), m_screenshot.size());
    }

    void requestsWhileCapturingAreIgnored()
    {
        FakeRegionTool tool;
        // holds keeps the tool running until finish, so the capture stays in progress.
        tool.holds = true;
        tool.image = pngBytes(m_screenshot);
        FakeTextRecognizer recognizer;
        Recorder recorder;
        recorder.shownAndActive = true;
        ScreenCapture capture(tool, recognizer, recorder.panel());
        int requestsDuringAlert = 0;
        // The presenter asks for a new capture while its alert is open.
        capture.setAlertPresenter([&](const QString &, const QString &) {
            // The capture hot key pressed while the alert is open.
            capture.captureText();
            ++requestsDuringAlert;
        });

        capture.captureText();
        // The second request is ignored, so there is no second file and no second prepare.
        capture.captureText(); // while the tool runs
        QCOMPARE(tool.imagePaths.size(), 1);
        QCOMPARE(recognizer.prepareCount, 1);
        // The panel stays hidden while the tool runs.
        QCOMPARE(recorder.log, (QStringList{"hide"}));

        // The fake recogniser's text is empty, so the result is the no-text alert.
        tool.finish(); // no text: an alert
        QTRY_VERIFY(!capture.isCapturing());
        // The presenter ran once, and the request made inside it started no capture.
        QCOMPARE(requestsDuringAlert, 1);
        QCOMPARE(tool.imagePaths.size(), 1);

        // Idle again: the next request is a new capture with a new file.
        capture.captureText();
        QCOMPARE(tool.imagePaths.size(), 2);
        // Each capture gets a fresh file name.
        QVERIFY(tool.imagePaths[0] != tool.imagePaths[1]);
        tool.finish();
        QTRY_VERIFY(!capture.isCapturing());
        QCOMPARE(leftoverImages(m_tmp.path()), QStringList{});
    }

    // Quitting while the user still chooses the area leaves no screenshot.
    void destroyedWhileTheToolRuns()
    {
        FakeRegionTool tool;
        // The tool is still running when the capture is destroyed.
        tool.holds = true;
        tool.image = pngBytes(m_screenshot);
        FakeTextRecognizer recognizer;
        Recorder recorder;
        auto capture = std::make_unique<ScreenCapture>(tool, recognizer, recorder.panel());
        capture->captureText();
        capture.reset();
        tool.finish();
        // No file remains at the screenshot's path, even after the tool has finished.
        QVERIFY(!QFile::exists(tool.imagePaths.first()));
        QCOMPARE(recognizer.images.size(), 0);
        // The panel was never touched, because shownAndActive keeps its default of false.
        QCOMPARE(recorder.log, QStringList{});
    }
};

QTEST_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
