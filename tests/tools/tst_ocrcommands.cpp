/*
 * Checks the probe's ocr-assemble subcommand, which reads a JSON array of text fragments with
 * four-number boxes from stdin and prints the assembled text as one JSON line. assemble_data pairs
 * inputs with the exact exit code and stdout, and assemble passes each row to
 * TestSupport::checkProbe. Malformed input is a usage error: exit code 2 and no output.
 */
#include "support/TestSupport.h"

#include <QTest>

class TestOcrCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assemble_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        const QStringList plain{"ocr-assemble"};
        // "bonjour" at first number 0.1 and "monde" at 0.5 share second number 0.5, so they join
        // on one line ordered by the first number. "café" at 0.44 follows on the next line. "fin"
        // at 0.1, farther down by that second number, comes after a blank line.
        QTest::newRow("two lines and a paragraph")
            << plain
            << QByteArray("[{\"text\":\"monde\",\"box\":[0.5,0.5,0.2,0.05]},"
                          "{\"text\":\"bonjour\",\"box\":[0.1,0.5,0.3,0.05]},"
                          "{\"text\":\"caf\xC3\xA9\",\"box\":[0.1,0.44,0.3,0.05]},"
                          "{\"text\":\"fin\",\"box\":[0.1,0.1,0.3,0.05]}]")
            << 0 << QByteArray("{\"text\":\"bonjour monde\\ncaf\xC3\xA9\\n\\nfin\"}\n");
        // Surrounding spaces in fragment text are trimmed, and --repeat prints one copy.
        QTest::newRow("repeated") << QStringList{"ocr-assemble", "--repeat", "4"}
                                  << QByteArray("[{\"text\":\" a \",\"box\":[0,0,1,0.5]}]") << 0
                                  << QByteArray("{\"text\":\"a\"}\n");
        // An empty array still prints an object with empty text.
        QTest::newRow("no fragments")
            << plain << QByteArray("[]") << 0 << QByteArray("{\"text\":\"\"}\n");
        // Members other than text and box, such as confidence, do not cause a rejection.
        QTest::newRow("extra members ignored")
            << plain << QByteArray("[{\"text\":\"a\",\"box\":[0,0,1,0.5],\"confidence\":0.9}]") << 0
            << QByteArray("{\"text\":\"a\"}\n");
        QTest::newRow("object instead of array") << plain << QByteArray("{}") << 2 << QByteArray();
        QTest::newRow("not JSON") << plain << QByteArray("[") << 2 << QByteArray();
        // Each fragment needs a string text and exactly four numeric box entries. Anything else
        // exits with code 2.
        QTest::newRow("number as text")
            << plain << QByteArray("[{\"text\":1,\"box\":[0,0,1,1]}]") << 2 << QByteArray();
        QTest::newRow("three box numbers")
            << plain << QByteArray("[{\"text\":\"a\",\"box\":[0,0,1]}]") << 2 << QByteArray();
        QTest::newRow("string in box")
            << plain << QByteArray("[{\"text\":\"a\",\"box\":[0,0,1,\"1\"]}]") << 2 << QByteArray();
        QTest::newRow("fragment not an object")
            << plain << QByteArray("[\"a\"]") << 2 << QByteArray();
        // The lone lead byte 0xC3 is invalid UTF-8 and is rejected with exit code 2.
        QTest::newRow("invalid UTF-8")
            << plain << QByteArray("[{\"text\":\"\xC3\",\"box\":[0,0,1,1]}]") << 2 << QByteArray();
        QTest::newRow("stray argument")
            << QStringList{"ocr-assemble", "x"} << QByteArray("[]") << 2 << QByteArray();
    }
    void assemble()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        TestSupport::checkProbe(args, input, exitCode, output);
    }
};

QTEST_GUILESS_MAIN(TestOcrCommands)
#include "tst_ocrcommands.moc"
