/*
 * Checks ondrel-probe's spans, eval and summary commands by comparing their exact standard output
 * for fixed inputs. It then checks that bad usage ends with exit code 2 and an unreadable rates
 * file with exit code 1. Ranges are offsets and lengths into the input, and eval and summary get a
 * fixed zone and current time so that results do not depend on the machine.
 */
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Run = TestSupport::ProbeRun;

namespace {

Run probe(const QStringList &args, const QByteArray &input)
{
    return TestSupport::runProbe(args, input);
}

} // namespace

class TestEvalCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spans()
    {
        // In "# T\n- [x] a `b`", the heading covers 0..3 with its "# " as syntax, and "-" is at 4
        // with "[x]" at 6. The completed text runs from 9 to the end (6 units), and the code span
        // at 12 has its two backticks at 12 and 14.
        const Run r = probe({"spans"}, "# T\n- [x] a `b`");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("{\"style\":\"heading\",\"range\":[0,3],\"level\":1}\n"
                                   "{\"style\":\"syntax\",\"range\":[0,2]}\n"
                                   "{\"style\":\"listMarker\",\"range\":[4,1]}\n"
                                   "{\"style\":\"task\",\"range\":[6,3],\"checked\":true}\n"
                                   "{\"style\":\"completedTask\",\"range\":[9,6]}\n"
                                   "{\"style\":\"inlineCode\",\"range\":[12,3]}\n"
                                   "{\"style\":\"syntax\",\"range\":[12,1]}\n"
                                   "{\"style\":\"syntax\",\"range\":[14,1]}\n"));
        // Text with no markup yields no spans, even when repeated.
        QCOMPARE(probe({"spans", "--repeat", "3"}, "plain").out, QByteArray());
    }

    void eval()
    {
        const QStringList common{"--locale",     "fr_FR", "--tz",
                                 "Europe/Paris", "--now", "2025-03-12T10:00:00Z"};
        Run r = probe(QStringList{"eval"} + common, "x = 1234,5\nx * 2\nprose\n17:30 - 9:00\n");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString::fromUtf16(
                            u"{\"range\":[0,10],\"display\":\"1\u202f234,5\",\"copy\":\"1234,5\"}\n"
                            u"{\"range\":[11,5],\"display\":\"2\u202f469\",\"copy\":\"2469\"}\n"
                            u"{\"range\":[23,12],\"display\":\"8 h 30\",\"copy\":\"8 h 30\"}\n")
                            .toUtf8());
        QCOMPARE(probe(QStringList{"eval", "--repeat", "5"} + common, "prose").out, QByteArray());

        QTemporaryDir dir;
        const QString rates = dir.filePath(QStringLiteral("rates.json"));
        QFile f(rates);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // At 1.25 USD per euro, 5 USD becomes 5 / 1.25 = 4 EUR.
        f.write(
            R"({"date":"2025-03-11","fetchedAt":"2025-03-11T16:00:00.000Z","perEuro":{"EUR":1,"USD":1.25}})");
        f.close();
        r = probe(QStringList{"eval", "--rates", rates} + common, "5 USD en EUR");
        QCOMPARE(r.out, QByteArray(R"({"range":[0,12],"display":"4 EUR","copy":"4"})"
                                   "\n"));
        // Without --rates, the conversion line gives no output.
        QCOMPARE(probe(QStringList{"eval"} + common, "5 USD en EUR").out, QByteArray());
    }

    void summary()
    {
        const QStringList common{"--tz", "UTC", "--now", "2025-03-12T10:00:00Z"};
        // "total" counts as a value, the sum of the lines above it (30), so the result is 10 + 20
        // + 30 = 60.
        Run r = probe(QStringList{"summary"} + common, "sum\n10\n20\ntotal");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out,
                 QByteArray(R"({"keyword":"sum","items":0,"checked":0,"result":60,"values":[)"
                            R"({"range":[4,2],"value":10},{"range":[7,2],"value":20},)"
                            R"({"range":[10,5],"value":30}]})"
                            "\n"));
        // With --calculations 0, the total line is not a value and the result is 30.
        r = probe(QStringList{"summary", "--calculations", "0"} + common, "sum\n10\n20\ntotal");
        QCOMPARE(r.out,
                 QByteArray(R"({"keyword":"sum","items":0,"checked":0,"result":30,"values":[)"
                            R"({"range":[4,2],"value":10},{"range":[7,2],"value":20}]})"
                            "\n"));
        // "Liste" is read as the list keyword: its two tasks are counted, one of them checked, and
        // there is no numeric result.
        r = probe(QStringList{"summary"} + common, "Liste\n- [x] a\n- [ ] b");
        QCOMPARE(r.out,
                 QByteArray(R"({"keyword":"list","items":2,"checked":1,"result":null,"values":[]})"
                            "\n"));
        r = probe(QStringList{"summary"} + common, "moyenne");
        QCOMPARE(r.out,
                 QByteArray(R"({"keyword":"avg","items":0,"checked":0,"result":null,"values":[]})"
                            "\n"));
        // Text without a keyword prints nothing and still exits with 0.
        r = probe(QStringList{"summary", "--repeat", "3"} + common, "no keyword\n1");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("spans: stray argument") << QStringList{"spans", "x"} << QByteArray("a");
        QTest::newRow("spans: invalid UTF-8") << QStringList{"spans"} << QByteArray("\xff");
        QTest::newRow("spans: bad repeat") << QStringList{"spans", "--repeat", "0"} << QByteArray();
        QTest::newRow("eval: bad locale")
            << QStringList{"eval", "--locale", "fr FR"} << QByteArray("1");
        QTest::newRow("eval: bad zone")
            << QStringList{"eval", "--tz", "Mars/Olympus"} << QByteArray("1");
        QTest::newRow("eval: bad now")
            << QStringList{"eval", "--now", "2025-03-12"} << QByteArray("1");
        QTest::newRow("eval: invalid UTF-8") << QStringList{"eval"} << QByteArray("1\xc3");
        QTest::newRow("eval: not a rates file")
            << QStringList{"eval", "--rates", ONDREL_SOURCE_DIR "/README.md"} << QByteArray("1");
        QTest::newRow("summary: calculations 2")
            << QStringList{"summary", "--calculations", "2"} << QByteArray("sum");
        QTest::newRow("summary: stray argument")
            << QStringList{"summary", "x"} << QByteArray("sum");
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        // Each row must end with exit code 2, whatever it prints.
        QCOMPARE(probe(args, input).exitCode, 2);
    }

    void unreadableRatesFile()
    {
        // A rates file that cannot be read gives 1, unlike one that reads but is not a rates file,
        // which gives 2 above.
        QCOMPARE(probe({"eval", "--rates", "/nonexistent/rates.json"}, "1").exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestEvalCommands)
#include "tst_evalcommands.moc"
