/*
 * Runs the probe tool's env, syntax, json and codec subcommands as one table-driven test, each row
 * pairing arguments and stdin bytes with the exact exit code and stdout expected. run_data fills
 * the table and run hands each row to TestSupport::checkProbe. Problems found in the input itself,
 * such as a JSON error, binary data or bytes that are not UTF-8, come back as a JSON line with
 * exit code 0. Bad arguments, and the json command's invalid UTF-8 input, give exit code 2 and no
 * stdout.
 */
#include "support/TestSupport.h"

#include <QTest>

class TestFileProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        // Ranges are [offset, length]. The line "KEY=v # c" gives value [4,1], which is "v", and
        // line [0,9], which takes in the trailing comment. The comment-only line "# x" produces no
        // output row. B="x" starts at offset 14, after 10 plus 4 characters.
        QTest::newRow("env masks")
            << QStringList{"env"} << QByteArray("KEY=v # c\n# x\nB=\"x\"") << 0
            << QByteArray("{\"value\":[4,1],\"line\":[0,9]}\n{\"value\":[17,2],\"line\":[14,5]}\n");
        // With --repeat the expected output is a single copy, the same as one run.
        QTest::newRow("env repeated") << QStringList{"env", "--repeat", "3"} << QByteArray("A=1")
                                      << 0 << QByteArray("{\"value\":[2,1],\"line\":[0,3]}\n");
        // Input with no assignments gives empty stdout, not an empty JSON line.
        QTest::newRow("env without values")
            << QStringList{"env"} << QByteArray("# only\n") << 0 << QByteArray();

        // "echo" is span [0,4] and "#b" is span [7,2]. The space-separated "a" gets no style.
        QTest::newRow("syntax by extension")
            << QStringList{"syntax", "--name", "/tmp/x.sh"} << QByteArray("echo a #b") << 0
            << QByteArray("{\"language\":\"shell\"}\n"
                          "{\"style\":\"keyword\",\"range\":[0,4]}\n"
                          "{\"style\":\"comment\",\"range\":[7,2]}\n");
        // The name "run" has no extension, so shell is chosen from the "#!/bin/sh" first line, and
        // the whole 9-byte line is styled as comment.
        QTest::newRow("syntax by shebang")
            << QStringList{"syntax", "--repeat", "2", "--name", "run"} << QByteArray("#!/bin/sh")
            << 0
            << QByteArray("{\"language\":\"shell\"}\n{\"style\":\"comment\",\"range\":[0,9]}\n");
        QTest::newRow("syntax env value style")
            << QStringList{"syntax", "--name", ".env"} << QByteArray("K=v") << 0
            << QByteArray("{\"language\":\"env\"}\n{\"style\":\"key\",\"range\":[0,1]}\n"
                          "{\"style\":\"punctuation\",\"range\":[1,1]}\n"
                          "{\"style\":\"envValue\",\"range\":[2,1]}\n");
        // Markdown reports only its language line and no style spans.
        QTest::newRow("syntax of markdown")
            << QStringList{"syntax", "--name", "README.md"} << QByteArray("# x") << 0
            << QByteArray("{\"language\":\"markdown\"}\n");
        QTest::newRow("syntax needs a name")
            << QStringList{"syntax"} << QByteArray() << 2 << QByteArray();

        QTest::newRow("json valid")
            << QStringList{"json"} << QByteArray("{\"a\": [1]}") << 0 << QByteArray();
        QTest::newRow("json error") << QStringList{"json"} << QByteArray("{\"a\":1,\n}") << 0
                                    << QByteArray("{\"offset\":8,\"line\":2,\"column\":1,"
                                                  "\"message\":\"Virgule finale interdite\"}\n");
        QTest::newRow("jsonc accepts it") << QStringList{"json", "--jsonc", "--repeat", "5"}
                                          << QByteArray("{\"a\":1,\n} // c") << 0 << QByteArray();
        // The emoji takes two UTF-16 units at offsets 2 and 3, so "x" is at offset 6 and column 7.
        // Counting UTF-8 bytes would put it at offset 8.
        QTest::newRow("json offsets in UTF-16")
            << QStringList{"json"} << QByteArray("[\"\xF0\x9F\x98\x80\" x]") << 0
            << QByteArray("{\"offset\":6,\"line\":1,\"column\":7,"
                          "\"message\":\"Virgule ou ] attendue\"}\n");
        // Unlike codec decode, which reports notUTF8 on stdout, json treats invalid UTF-8 as a
        // usage failure with exit code 2.
        QTest::newRow("json refuses invalid UTF-8")
            << QStringList{"json"} << QByteArray("\xE9") << 2 << QByteArray();

        // Only the first byte-order mark is stripped, and the second stays in the text. The CRLF
        // ending becomes "\n" and is reported as crlf.
        QTest::newRow("decode crlf with two marks")
            << QStringList{"codec", "decode"}
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "a\r\n")
            << 0
            << QByteArray("{\"text\":\"\xEF\xBB\xBF"
                          "a\\n\",\"lineEnding\":\"crlf\",\"bom\":true}\n");
        // With one CRLF and one LF the ending is reported as lf, and the "\r" stays in the text
        // unchanged.
        QTest::newRow("decode lf")
            << QStringList{"codec", "decode", "--repeat", "2"} << QByteArray("a\r\nb\n\t") << 0
            << QByteArray("{\"text\":\"a\\r\\nb\\n\\t\",\"lineEnding\":\"lf\",\"bom\":false}\n");
        // Empty input still gives a full result, defaulting to lf and no mark.
        QTest::newRow("decode empty input")
            << QStringList{"codec", "decode"} << QByteArray() << 0
            << QByteArray("{\"text\":\"\",\"lineEnding\":\"lf\",\"bom\":false}\n");
        // A NUL byte makes the input binary, reported on stdout with exit code 0.
        QTest::newRow("decode binary") << QStringList{"codec", "decode"} << QByteArray("a\0", 2)
                                       << 0 << QByteArray("{\"error\":\"binary\"}\n");
        QTest::newRow("decode not UTF-8") << QStringList{"codec", "decode"} << QByteArray("\xE9")
                                          << 0 << QByteArray("{\"error\":\"notUTF8\"}\n");
        QTest::newRow("decode takes no format") << QStringList{"codec", "decode", "--format", "lf"}
                                                << QByteArray() << 2 << QByteArray();
        QTest::newRow("encode default")
            << QStringList{"codec", "encode"} << QByteArray("a\nb") << 0 << QByteArray("a\nb");
        // Both the existing CRLF and the bare LF come out as a single CRLF, with no doubled "\r",
        // and the mark is prepended once.
        QTest::newRow("encode crlf with mark")
            << QStringList{"codec", "encode", "--bom", "1", "--format", "crlf"}
            << QByteArray("a\r\nb\n") << 0
            << QByteArray("\xEF\xBB\xBF"
                          "a\r\nb\r\n");
        QTest::newRow("encode bad format") << QStringList{"codec", "encode", "--format", "cr"}
                                           << QByteArray() << 2 << QByteArray();
        // --bom accepts "1" here, while "2" is rejected as a usage error.
        QTest::newRow("encode bad mark flag")
            << QStringList{"codec", "encode", "--bom", "2"} << QByteArray() << 2 << QByteArray();
        QTest::newRow("codec needs a mode")
            << QStringList{"codec"} << QByteArray() << 2 << QByteArray();
        QTest::newRow("codec unknown mode")
            << QStringList{"codec", "frob"} << QByteArray() << 2 << QByteArray();
    }
    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        TestSupport::checkProbe(args, input, exitCode, output);
    }
};

QTEST_GUILESS_MAIN(TestFileProbe)
#include "tst_fileprobe.moc"
