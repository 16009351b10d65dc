/*
 * Data-driven checks of ondrel-probe's edit and search commands. Each row gives arguments,
 * standard input, an expected exit code and the exact expected standard output; checkProbe also
 * requires standard error to be written exactly when the exit code is not 0. An edit row prints
 * one JSON object with the replaced range (offset and length in UTF-16 units), the new text and
 * the selection after it, or nothing when the command does not apply. A search row prints one
 * object per hit.
 */
#include "support/TestSupport.h"

#include <QTest>

using TestSupport::checkProbe;

namespace {

QStringList args(const char *line)
{
    // Splits on single spaces only, so no argument can be empty or hold a space; the empty --query
    // row below builds its list by hand.
    return QString::fromUtf8(line).split(u' ');
}

QByteArray noteObject(const char *id, const char *text)
{
    // `text` is pasted in unescaped, so callers write the JSON escapes themselves; every note gets
    // the same two timestamps.
    return QByteArray("{\"createdAt\":\"2024-03-05T14:07:09Z\",\"id\":\"") + id +
           "\",\"modifiedAt\":\"2024-03-05T14:07:09Z\",\"text\":\"" + text + "\"}";
}

// Four notes, the second blank and not current, so it is dropped on loading.
const QByteArray notesFile =
    "{\"currentID\":\"00000000-0000-4000-8000-000000000004\",\"notes\":[" +
    noteObject("00000000-0000-4000-8000-000000000001", "Caf\\u00e9 noir") + "," +
    noteObject("00000000-0000-4000-8000-000000000002", " \\n") + "," +
    noteObject("00000000-0000-4000-8000-000000000003", "\\n  du lait et un cafe\\u0301") + "," +
    noteObject("00000000-0000-4000-8000-000000000004", "autre") + "],\"version\":1}";

} // namespace

class TestEditCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        // The caret sits at the end of "- a" (3). "\n- " is inserted there and the caret lands
        // after it, at 3 + 3 = 6.
        QTest::newRow("newline continues a list")
            << args("--op newline --caret 3") << QByteArray("- a") << 0
            << QByteArray("{\"range\":[3,0],\"text\":\"\\n- \",\"selection\":[6,0]}\n");
        QTest::newRow("newline with a selection")
            << args("--op newline --selection 3,1 --repeat 3") << QByteArray("- abc") << 0
            << QByteArray("{\"range\":[3,1],\"text\":\"\\n- \",\"selection\":[6,0]}\n");
        QTest::newRow("newline on a plain line: nothing")
            << args("--op newline --caret 1") << QByteArray("ab") << 0 << QByteArray();
        // A tab goes in at the line's start, which moves the caret from 3 to 4.
        QTest::newRow("indent") << args("--op indent --caret 3") << QByteArray("- a") << 0
                                << QByteArray(
                                       "{\"range\":[0,0],\"text\":\"\\t\",\"selection\":[4,0]}\n");
        // The two leading spaces (range 0,2) are removed, and the selection moves back by 2 while
        // keeping its length of 3.
        QTest::newRow("outdent") << args("--op outdent --selection 2,3") << QByteArray("  - a") << 0
                                 << QByteArray(
                                        "{\"range\":[0,2],\"text\":\"\",\"selection\":[0,3]}\n");
        // Offset 3 is the space between the brackets; it becomes "x", and no selection is
        // reported.
        QTest::newRow("toggle-task")
            << args("--op toggle-task --caret 4") << QByteArray("- [ ] a") << 0
            << QByteArray("{\"range\":[3,1],\"text\":\"x\",\"selection\":null}\n");
        QTest::newRow("toggle-task with an empty selection")
            << args("--op toggle-task --selection 4,0") << QByteArray("- [x] a") << 0
            << QByteArray("{\"range\":[3,1],\"text\":\" \",\"selection\":null}\n");
        // The four UTF-8 bytes are one code point above U+FFFF, which takes two UTF-16 units. The
        // line therefore ends at 2 + 2 = 4, and the caret ends at 4 + 3 = 7.
        QTest::newRow("offsets count UTF-16 units")
            << args("--op newline --caret 4") << QByteArray("- \xf0\x9f\x98\x80") << 0
            << QByteArray("{\"range\":[4,0],\"text\":\"\\n- \",\"selection\":[7,0]}\n");
        // In the expected text, the leading three-byte character turns into "-", the space before
        // the line break goes, and CRLF becomes LF; only "text" is printed.
        QTest::newRow("clean-paste")
            << args("--op clean-paste --repeat 2") << QByteArray("\xe2\x80\xa2 a \r\nb") << 0
            << QByteArray("{\"text\":\"- a\\nb\"}\n");
        QTest::newRow("clean-paste of nothing")
            << args("--op clean-paste") << QByteArray() << 0 << QByteArray("{\"text\":\"\"}\n");
        // Range 4,6 covers "\r\nlait", with CRLF counted as two units. The caret (11) lands after
        // the first inserted "\n- [ ] ", at 4 + 7.
        QTest::newRow("keyword-newline")
            << args("--op keyword-newline --caret 4") << QByteArray("list\r\nlait") << 0
            << QByteArray("{\"range\":[4,6],\"text\":\"\\n- [ ] \\n- [ ] lait\","
                          "\"selection\":[11,0]}\n");
        QTest::newRow("keyword-newline elsewhere: nothing")
            << args("--op keyword-newline --caret 2") << QByteArray("list") << 0 << QByteArray();
        // Caret 8 is inside "- [ ] a". The range 5,15 spans both task lines (7 + 1 + 7), and they
        // come back with the checked task last.
        QTest::newRow("keyword-toggle reorders")
            << args("--op keyword-toggle --caret 8 --repeat 2")
            << QByteArray("list\n- [ ] a\n- [ ] b") << 0
            << QByteArray("{\"range\":[5,15],\"text\":\"- [ ] b\\n- [x] a\",\"selection\":null}\n");
        // The slash sits at the caret (13), and the text is 14 units long. All of it is rewritten,
        // with "avg" as the first line and the slash gone; the caret ends at 11, the new text's
        // length.
        QTest::newRow("palette")
            << args("--op palette --caret 13 --keyword avg") << QByteArray("somme\nlait 2\n/") << 0
            << QByteArray("{\"range\":[0,14],\"text\":\"avg\\nlait 2\\n\",\"selection\":[11,0]}\n");
        // Here the slash is at offset 1, not at the caret (0).
        QTest::newRow("palette without a slash there: nothing")
            << args("--op palette --caret 0 --keyword list") << QByteArray("x/") << 0
            << QByteArray();

        // Usage errors from here on: exit code 2, nothing on standard output, and, through
        // checkProbe, something on standard error.
        QTest::newRow("no op") << args("--caret 1") << QByteArray("x") << 2 << QByteArray();
        QTest::newRow("unknown op")
            << args("--op paste --caret 1") << QByteArray("x") << 2 << QByteArray();
        QTest::newRow("caret and selection") << args("--op newline --caret 1 --selection 1,0")
                                             << QByteArray("x") << 2 << QByteArray();
        QTest::newRow("neither caret nor selection")
            << args("--op indent") << QByteArray("- x") << 2 << QByteArray();
        QTest::newRow("toggle with a selection length")
            << args("--op toggle-task --selection 3,1") << QByteArray("- [ ] a") << 2
            << QByteArray();
        QTest::newRow("clean-paste with a caret")
            << args("--op clean-paste --caret 0") << QByteArray("x") << 2 << QByteArray();
        QTest::newRow("keyword outside the palette")
            << args("--op newline --caret 0 --keyword list") << QByteArray("x") << 2
            << QByteArray();
        QTest::newRow("palette without keyword")
            << args("--op palette --caret 0") << QByteArray("/") << 2 << QByteArray();
        // The keyword must be "list" itself; "liste" is refused here.
        QTest::newRow("palette with an alias") << args("--op palette --caret 0 --keyword liste")
                                               << QByteArray("/") << 2 << QByteArray();
        QTest::newRow("palette without offset")
            << args("--op palette --keyword list") << QByteArray("/") << 2 << QByteArray();
        QTest::newRow("keyword-toggle without offset")
            << args("--op keyword-toggle") << QByteArray("list") << 2 << QByteArray();
        QTest::newRow("malformed selection")
            << args("--op newline --selection 1") << QByteArray("x") << 2 << QByteArray();
        QTest::newRow("negative caret")
            << args("--op newline --caret -1") << QByteArray("x") << 2 << QByteArray();
        QTest::newRow("invalid UTF-8")
            << args("--op newline --caret 0") << QByteArray("\xff") << 2 << QByteArray();
    }
    void edit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        checkProbe(QStringList{QStringLiteral("edit")} << arguments, input, exitCode, output);
    }

    void search_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        const QByteArray third("{\"id\":\"00000000-0000-4000-8000-000000000003\",\"index\":1,"
                               "\"match\":[17,5],\"snippet\":\"du lait et un cafe\xcc\x81\","
                               "\"snippetMatch\":[14,5]}\n");
        const QByteArray first("{\"id\":\"00000000-0000-4000-8000-000000000001\",\"index\":0,"
                               "\"match\":[0,4],\"snippet\":\"Caf\xc3\xa9 noir\","
                               "\"snippetMatch\":[0,4]}\n");
        // The blank second note is dropped, so notes 1, 3 and 4 get indices 0, 1 and 2; the higher
        // index is listed first.
        QTest::newRow("accents ignored, newest first, blank note dropped")
            << args("--query CAFE") << notesFile << 0 << third + first;
        // A query with an accented letter finds the same two hits, and --repeat 3 still prints
        // them only once.
        QTest::newRow("repeated") << args("--query caf\xc3\xa9 --repeat 3") << notesFile << 0
                                  << third + first;
        QTest::newRow("limit") << args("--query cafe --limit 1") << notesFile << 0 << third;
        // Each note matches with an empty match at the start of its first non-blank line (offset 1
        // in the third note, just past its newline), and snippetMatch is null.
        QTest::newRow("empty query lists first lines")
            << QStringList{QStringLiteral("--query"), QString()} << notesFile << 0
            << QByteArray("{\"id\":\"00000000-0000-4000-8000-000000000004\",\"index\":2,"
                          "\"match\":[0,0],\"snippet\":\"autre\",\"snippetMatch\":null}\n"
                          "{\"id\":\"00000000-0000-4000-8000-000000000003\",\"index\":1,"
                          "\"match\":[1,0],\"snippet\":\"du lait et un cafe\xcc\x81\","
                          "\"snippetMatch\":null}\n"
                          "{\"id\":\"00000000-0000-4000-8000-000000000001\",\"index\":0,"
                          "\"match\":[0,0],\"snippet\":\"Caf\xc3\xa9 noir\","
                          "\"snippetMatch\":null}\n");
        QTest::newRow("no hit: nothing") << args("--query the") << notesFile << 0 << QByteArray();

        // Search exits with 2 when --query is missing, when --limit is 0, or when the input is not
        // a notes file like the one above.
        QTest::newRow("no query") << args("--limit 3") << notesFile << 2 << QByteArray();
        QTest::newRow("limit 0") << args("--query a --limit 0") << notesFile << 2 << QByteArray();
        QTest::newRow("not a notes file")
            << args("--query a") << QByteArray("{\"notes\":[]}") << 2 << QByteArray();
        QTest::newRow("not JSON") << args("--query a") << QByteArray("\xff") << 2 << QByteArray();
    }
    void search()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        checkProbe(QStringList{QStringLiteral("search")} << arguments, input, exitCode, output);
    }
};

QTEST_GUILESS_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
