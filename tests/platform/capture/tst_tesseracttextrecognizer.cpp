// Recognition through the ondrel-ocr helper: the helper's answer turned into
// the assembly's fragments, real recognition of rendered French text, and
// every way the helper can fail.
#include "platform/capture/TesseractTextRecognizer.h"

#include "support/CaptureTestSupport.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CaptureTestSupport::renderText;

namespace {

// Path of the built ondrel-ocr helper, as given by TestSupport::binPath.
QString helper()
{
    return TestSupport::binPath(u"ondrel-ocr"_s);
}

// Runs one recognition to its end; `calls` counts the calls to done.
TextRecognizer::Result recognize(TextRecognizer &recognizer, const QImage &image,
                                 int *calls = nullptr)
{
    // Held in shared pointers that the callback copies, so a callback arriving after this function
    // has returned on timeout still writes to live storage.
    auto result = std::make_shared<std::optional<TextRecognizer::Result>>();
    auto count = std::make_shared<int>(0);
    recognizer.recognize(image, [result, count](const TextRecognizer::Result &r) {
        *result = r;
        ++*count;
    });
    // Waits up to 30 s while running the event loop; on timeout it returns a result built from the
    // "<timeout>" marker, so the comparisons fail instead of the test hanging.
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 30000)) return {u"<timeout>"_s, {}};
    // The count is read as soon as the first result is there.
    if (calls) *calls = *count;
    return **result;
}

} // namespace

class TestTesseractTextRecognizer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set before any helper starts, so every helper process inherits it.
    void initTestCase()
    {
        // Parallel tests: the engine's OpenMP threads would only compete.
        qputenv("OMP_THREAD_LIMIT", "1");
        // The helper must be built; the message names the path that was looked up.
        QVERIFY2(QFile::exists(helper()), qPrintable(helper()));
    }

    void parsesTheHelpersLines_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<OcrFragment>>("fragments");
        QTest::addColumn<bool>("valid");

        QTest::newRow("no line") << QByteArray(R"({"lines":[]})") << QSize(10, 10)
                                 << QList<OcrFragment>{} << true;
        // Pixel box 10..110 × 20..40 in 200 × 100: from the bottom, 60 % up.
        QTest::newRow("one line") << QByteArray(
                                         R"({"lines":[{"text":"Élève","box":[10,20,110,40]}]})")
                                  << QSize(200, 100)
                                  << QList<OcrFragment>{{u"Élève"_s, QRectF(0.05, 0.6, 0.5, 0.2)}}
                                  << true;
        // Box [0,50,100,100] in 200 × 100 becomes y = (100 − 100)/100 = 0, height 50/100 = 0.5,
        // width 100/200 = 0.5.
        QTest::newRow("whole image")
            << QByteArray(
                   R"({"lines":[{"text":"a","box":[0,0,200,100]},{"text":"b","box":[0,50,100,100]}]})")
            << QSize(200, 100)
            << QList<OcrFragment>{{u"a"_s, QRectF(0, 0, 1, 1)}, {u"b"_s, QRectF(0, 0, 0.5, 0.5)}}
            << true;
        // Every row from here on has `valid` false: parseLines returns nullopt for text that is
        // not JSON, a missing "lines", a box with fewer than four numbers, a text that is not a
        // string, or an image with zero width.
        QTest::newRow("not JSON") << QByteArray("Tesseract says hello") << QSize(10, 10)
                                  << QList<OcrFragment>{} << false;
        QTest::newRow("no lines") << QByteArray(R"({"error":"x"})") << QSize(10, 10)
                                  << QList<OcrFragment>{} << false;
        QTest::newRow("short box") << QByteArray(R"({"lines":[{"text":"a","box":[0,0,1]}]})")
                                   << QSize(10, 10) << QList<OcrFragment>{} << false;
        QTest::newRow("text not a string")
            << QByteArray(R"({"lines":[{"text":1,"box":[0,0,1,1]}]})") << QSize(10, 10)
            << QList<OcrFragment>{} << false;
        QTest::newRow("empty image")
            << QByteArray(R"({"lines":[]})") << QSize(0, 10) << QList<OcrFragment>{} << false;
    }

    void parsesTheHelpersLines()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QSize, size);
        QFETCH(QList<OcrFragment>, fragments);
        QFETCH(bool, valid);
        // parseLines is static and runs no process, so these rows need no helper.
        const auto parsed = TesseractTextRecognizer::parseLines(answer, size);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) QCOMPARE(*parsed, fragments);
    }

    void recognizesRenderedText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("prepared");

        QTest::newRow("accents") << QStringList{u"Élève déjà prêt"_s, u"Café crème à 3,50 €"_s}
                                 << QSize(480, 140) << u"Élève déjà prêt\nCafé crème à 3,50 €"_s
                                 << false;
        // Two empty rendered lines between paragraphs come back as a single empty line, that is
        // "\n\n".
        QTest::newRow("paragraphs")
            << QStringList{u"Liste des courses"_s, u"Pain et beurre"_s, QString(), QString(),
                           u"Rendez-vous à midi"_s}
            << QSize(1280, 400) << u"Liste des courses\nPain et beurre\n\nRendez-vous à midi"_s
            << true;
        // Nothing rendered: an empty text with no failure.
        QTest::newRow("blank") << QStringList{} << QSize(300, 100) << QString() << false;
    }

    void recognizesRenderedText()
    {
        QFETCH(QStringList, lines);
        QFETCH(QSize, size);
        QFETCH(QString, text);
        QFETCH(bool, prepared);
        TesseractTextRecognizer recognizer(helper());
        // Only the "paragraphs" row starts the helper ahead, so both ways into recognition are
        // timed and checked.
        if (prepared) recognizer.prepare();
        int calls = 0;
        QElapsedTimer timer;
        timer.start();
        const TextRecognizer::Result result =
            recognize(recognizer, renderText(lines, size), &calls);
        // Timing is logged for information only, not asserted.
        qInfo("recognition of %dx%d: %lld ms", size.width(), size.height(), timer.elapsed());
        QCOMPARE(result.failure, std::nullopt);
        QCOMPARE(result.text, text);
        QCOMPARE(calls, 1);
    }

    // `prepared`: the helper was started ahead (as the capture does while the
    // user chooses the area) and ended before it was given the image; the
    // recognition that follows still answers.
    void reportsHelperFailures_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QByteArray>("script"); // empty: no helper at all
        QTest::addColumn<QString>("failure");

        const QString stopped = u"le moteur de reconnaissance de texte s’est arrêté"_s;
        const QString noAnswer = u"le moteur de reconnaissance de texte ne répond pas"_s;
        // The helper's own JSON error is passed on as the failure text, even though it exits 1.
        const QByteArray ownError("echo '{\"error\":\"modeles introuvables\"}'; exit 1");
        for (const bool prepared : {false, true}) {
            // A helper given the image reads it first, as the real one does.
            const QByteArray reads = prepared ? "" : "cat > /dev/null; ";
            const char *tag = prepared ? "prepared, " : "";
            // With an empty script no file is written, so the helper cannot be started.
            QTest::addRow("%smissing", tag)
                << prepared << QByteArray() << u"impossible de lancer ondrel-ocr ("_s;
            QTest::addRow("%scrashed", tag) << prepared << reads + "kill -SEGV $$" << stopped;
            QTest::addRow("%sown error", tag)
                << prepared << reads + ownError << u"modeles introuvables"_s;
        }
        // Exit 3 without output gives the generic failure; output that is not JSON gives the
        // "unreadable answer" one.
        QTest::newRow("silent error")
            << false << QByteArray("exit 3") << u"le moteur de reconnaissance de texte a échoué"_s;
        QTest::newRow("garbage") << false << QByteArray("cat > /dev/null; echo bonjour")
                                 << u"réponse illisible du moteur de reconnaissance de texte"_s;
        // Killed past a short deadline; the default one would take the test's time.
        QTest::newRow("hangs without reading") << false << QByteArray("exec sleep 60") << noAnswer;
        QTest::newRow("hangs after reading")
            << false << QByteArray("cat > /dev/null; exec sleep 60") << noAnswer;
    }

    void reportsHelperFailures()
    {
        QFETCH(bool, prepared);
        QFETCH(QByteArray, script);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        // Inside a fresh empty folder, so when no script is written nothing is there to start.
        QString path = dir.filePath(u"ondrel-ocr"_s);
        if (!script.isEmpty())
            path = CaptureTestSupport::writeScript(dir.path(), u"ondrel-ocr"_s, script);

        TesseractTextRecognizer recognizer(path);
        recognizer.setDeadline(std::chrono::milliseconds(1000));
        if (prepared) {
            recognizer.prepare();
            // Waits until the prepared helper has ended before recognition begins, which is the
            // case these rows check.
            QTRY_VERIFY(recognizer.findChild<QProcess *>()->state() == QProcess::NotRunning);
        }
        int calls = 0;
        const TextRecognizer::Result result =
            recognize(recognizer, renderText({u"x"_s}, QSize(64, 64)), &calls);
        QVERIFY(result.failure.has_value());
        QVERIFY2(result.failure->startsWith(failure), qPrintable(*result.failure));
        QCOMPARE(result.text, QString());
        // After a failure, every helper process object is removed, not only stopped.
        QTRY_VERIFY(recognizer.findChildren<QProcess *>().isEmpty());
        QCOMPARE(calls, 1);
    }

    void recognitionUsesThePreparedHelper()
    {
        TesseractTextRecognizer recognizer(helper());
        recognizer.prepare();
        QProcess *prepared = recognizer.findChild<QProcess *>();
        QString text;
        recognizer.recognize(renderText({u"Merci"_s}, QSize(200, 80)),
                             [&](const TextRecognizer::Result &result) { text = result.text; });
        // Right after recognize(), the only process is still the prepared one: no second helper
        // was started.
        QCOMPARE(recognizer.findChildren<QProcess *>(), QList<QProcess *>{prepared});
        QTRY_COMPARE_WITH_TIMEOUT(text, u"Merci"_s, 30000);
    }

    // A capture that ends without an image lets the prepared helper go.
    void releaseEndsThePreparedHelper()
    {
        TesseractTextRecognizer recognizer(helper());
        recognizer.prepare();
        // A second prepare() while a helper is alive starts no other.
        recognizer.prepare(); // still one helper
        QCOMPARE(recognizer.findChildren<QProcess *>().size(), 1);
        // The QPointer becomes null once the process object is deleted, which is what the wait
        // below checks.
        QPointer<QProcess> process = recognizer.findChild<QProcess *>();
        recognizer.release();
        QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), 30000);
        // Releasing again with no helper left must do nothing.
        recognizer.release(); // nothing left to release

        // The next recognition starts a helper of its own.
        QCOMPARE(recognize(recognizer, renderText({u"Merci"_s}, QSize(200, 80))).text, u"Merci"_s);
    }

    // The helper loads its models while the user takes their time choosing
    // the area: the deadline only counts from the image on.
    void deadlineCountsFromTheImage()
    {
        QTemporaryDir dir;
        const QString loaded = dir.filePath(u"loaded"_s);
        // The script sleeps 0.6 s, twice the 300 ms deadline, before writing the marker; the test
        // only passes if the deadline starts when the image is sent, not at prepare().
        const QString path = CaptureTestSupport::writeScript(
            dir.path(), u"ondrel-ocr"_s,
            "sleep 0.6; touch '" + QFile::encodeName(loaded) +
                "'; cat > /dev/null; echo "
                "'{\"lines\":[{\"text\":\"Merci\",\"box\":[0,0,10,10]}]}'");
        TesseractTextRecognizer recognizer(path);
        recognizer.setDeadline(std::chrono::milliseconds(300));
        recognizer.prepare();
        QTRY_VERIFY(QFile::exists(loaded));
        const TextRecognizer::Result result =
            recognize(recognizer, renderText({u"x"_s}, QSize(64, 64)));
        QCOMPARE(result.failure, std::nullopt);
        QCOMPARE(result.text, u"Merci"_s);
    }

    // A released helper that does not end is not left behind.
    void releasedHungHelperIsKilled()
    {
        QTemporaryDir dir;
        // `exec sleep 60` never reads its input or ends on its own, so release() has to kill it.
        const QString path =
            CaptureTestSupport::writeScript(dir.path(), u"ondrel-ocr"_s, "exec sleep 60");
        TesseractTextRecognizer recognizer(path);
        recognizer.setDeadline(std::chrono::milliseconds(200));
        recognizer.prepare();
        QPointer<QProcess> process = recognizer.findChild<QProcess *>();
        QTRY_COMPARE(process->state(), QProcess::Running);
        recognizer.release();
        QTRY_VERIFY(process.isNull());
    }

    void rejectsInputThatIsNoGrayImage()
    {
        // Runs the helper directly with no test wrapper, to check its own input check.
        QProcess process;
        process.start(helper(), {});
        // P6 is the binary colour PPM format; a 2 × 2 image takes 2 × 2 × 3 = 12 bytes, as given.
        process.write("P6\n2 2\n255\nabcdefghijkl");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), R"({"error":"image illisible"})"
                                                  "\n");
    }
};

QTEST_MAIN(TestTesseractTextRecognizer)
#include "tst_tesseracttextrecognizer.moc"
