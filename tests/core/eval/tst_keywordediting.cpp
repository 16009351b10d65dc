/*
 * Tests for the three KeywordEditing operations: the Return key after a keyword line, a click on a
 * task box, and choosing a keyword at a typed slash. Each _data slot builds rows of note text, a
 * caret, selection or offset, and the expected optional TextEdit, where an empty optional means
 * the operation declines. The matching slot fetches a row, calls KeywordEditing and compares.
 * newline and palette then apply their edit through EditChecks and check what the text looks like
 * afterwards, while toggleTask finds the clicked offset with boxOf.
 */
#include "core/eval/KeywordEditing.h"
#include "core/text/TextLines.h"
#include "support/EditChecks.h"

#include <QTest>

using EditChecks::at;
using EditChecks::checkedApply;
using EditChecks::edit;
using EditChecks::repeated;
using OptEdit = std::optional<TextEdit>;

namespace {

// The offset of the mark inside the task box of line `line`.
qsizetype boxOf(const QString &text, int line)
{
    const TextLines::Line l = TextLines::split(text).at(line);
    const qsizetype bracket = l.content(text).indexOf(u'[');
    // The line must contain a task box. A line without '[' would make the offset wrong.
    Q_ASSERT(bracket >= 0);
    return l.start + bracket + 1;
}

} // namespace

class TestKeywordEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextRange>("selection");
        QTest::addColumn<OptEdit>("expected");

        // The caret sits at the end of "liste". Nothing is replaced, and the caret lands at 5 + 7
        // = 12, after "\n- [ ] ".
        QTest::newRow("keyword alone")
            << "liste" << at(5) << OptEdit(edit(5, 0, "\n- [ ] ", at(12)));
        // The edit runs from the caret to the end of the note. Its length is 11, for
        // "\nlait\n\npain". The blank line stays blank, and the caret lands at 4 + 7 = 11, on the
        // new task.
        QTest::newRow("lines below become tasks")
            << "list\nlait\n\npain" << at(4)
            << OptEdit(edit(4, 11, "\n- [ ] \n- [ ] lait\n\n- [ ] pain", at(11)));
        QTest::newRow("keyword with blanks and capitals")
            << " Liste\t" << at(7) << OptEdit(edit(7, 0, "\n- [ ] ", at(14)));
        QTest::newRow("only the line break follows")
            << "list\n"
            << at(4) << OptEdit(edit(4, 1, "\n- [ ] ", at(11)));
        // The replaced length of 6 covers "\r\nlait". The rewritten lines come out with LF only.
        QTest::newRow("CR LF after the keyword adds no blank line")
            << "list\r\nlait" << at(4) << OptEdit(edit(4, 6, "\n- [ ] \n- [ ] lait", at(11)));
        // The edit spans all 66 characters after the caret. Headings, fences and their content,
        // quotes, rules, blank lines and the checked task are copied unchanged. "- a" gains a box,
        // "2)  pain" becomes "2) [ ] pain", and "  lait" keeps its indentation.
        QTest::newRow("structure and fences are left alone")
            << "list\n# Titre\n```\ncode\n```\n> cite\n---\n \t\n- a\n2)  pain\n- [x] fait\n  lait"
            << at(4)
            << OptEdit(edit(4, 66,
                            "\n- [ ] \n# Titre\n```\ncode\n```\n> cite\n---\n \t\n- [ ] a\n2) [ ] "
                            "pain\n- [x] fait\n  - [ ] lait",
                            at(11)));
        // A marker with no text after it still gets a box, giving "- [ ] ".
        QTest::newRow("bare marker gets a box")
            << "list\n-" << at(4) << OptEdit(edit(4, 2, "\n- [ ] \n- [ ] ", at(11)));
        QTest::newRow("a tilde fence is a fence too")
            << "list\n~~~\nx\n~~~\ny" << at(4)
            << OptEdit(edit(4, 12, "\n- [ ] \n~~~\nx\n~~~\n- [ ] y", at(11)));

        // These rows decline: a non-empty selection, a "sum" note, a caret that is not at the end
        // of the first line or is beyond the text, and the non-keyword "listes".
        QTest::newRow("selection not empty") << "list" << at(0, 4) << OptEdit();
        QTest::newRow("sum note") << "sum\n3" << at(3) << OptEdit();
        QTest::newRow("caret inside the keyword") << "list\na" << at(2) << OptEdit();
        QTest::newRow("caret on the second line") << "list\na" << at(6) << OptEdit();
        QTest::newRow("caret past the end") << "list" << at(9) << OptEdit();
        QTest::newRow("no keyword") << "listes" << at(6) << OptEdit();
    }
    void newline()
    {
        QFETCH(QString, text);
        QFETCH(TextRange, selection);
        QFETCH(OptEdit, expected);
        const OptEdit got = KeywordEditing::newline(text, selection);
        QCOMPARE(got, expected);
        // Rows that decline have no edit to apply again.
        if (!got) return;
        // The caret now sits on the new task: Return there is ordinary.
        const auto twice = repeated(text, *got, [&](const QString &after) {
            // The lambda runs newline on the edited text with the caret the edit left behind.
            // Every accepting row gives a selection through at(...), so the dereference holds.
            return KeywordEditing::newline(after, *got->selection);
        });
        QCOMPARE(twice.second, OptEdit());
    }

    // A click on the box of line `line`; `expected` is the text afterwards.
    void toggleTask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expected");

        const QString start = "list\n- [ ] a\n- [ ] b\n  note b\n- [ ] c";
        const QString aChecked = "list\n- [ ] b\n  note b\n- [ ] c\n- [x] a";
        const QString cChecked = "list\n- [ ] b\n  note b\n- [x] c\n- [x] a";
        const QString aUnchecked = "list\n- [ ] b\n  note b\n- [ ] a\n- [x] c";
        QTest::newRow("checked task goes to the end") << start << 1 << aChecked;
        QTest::newRow("next checked goes above the checked") << aChecked << 3 << cChecked;
        QTest::newRow("unchecked goes after the unchecked") << cChecked << 4 << aUnchecked;
        QTest::newRow("indented lines move with their task")
            << start << 2 << "list\n- [ ] a\n- [ ] c\n- [x] b\n  note b";
        // Uppercase X counts as ticked. Unticking writes "[ ]", and b already sits right after the
        // only unticked task, so it stays in place.
        QTest::newRow("X unticks and moves up")
            << "list\n- [ ] a\n- [X] b\n- [x] c" << 2 << "list\n- [ ] a\n- [ ] b\n- [x] c";
        QTest::newRow("indented lines before the first task stay")
            << "list\n  intro\n- [ ] a\n- [ ] b" << 2 << "list\n  intro\n- [ ] b\n- [x] a";
        QTest::newRow("ordered and other markers are tasks")
            << "list\n1. [ ] a\n* [ ] b" << 1 << "list\n* [ ] b\n1. [x] a";

        // In each of these rows, a is alone in its block, so only its box changes and nothing
        // moves.
        QTest::newRow("blank line ends the block")
            << "list\n- [ ] a\n\n- [x] b\n- [ ] c" << 1 << "list\n- [x] a\n\n- [x] b\n- [ ] c";
        QTest::newRow("line of blanks ends the block")
            << "list\n- [ ] a\n \t\n- [ ] c" << 1 << "list\n- [x] a\n \t\n- [ ] c";
        QTest::newRow("plain line ends the block")
            << "list\n- [ ] a\nplain\n- [ ] b" << 1 << "list\n- [x] a\nplain\n- [ ] b";
        QTest::newRow("list item without a box ends the block")
            << "list\n- [ ] a\n- b\n- [ ] c" << 1 << "list\n- [x] a\n- b\n- [ ] c";
        QTest::newRow("quote line ends the block")
            << "list\n- [ ] a\n> q\n- [ ] c" << 1 << "list\n- [x] a\n> q\n- [ ] c";
        QTest::newRow("heading ends the block") << "list\n# A\n- [ ] a\n- [ ] b\n# B\n- [ ] c" << 2
                                                << "list\n# A\n- [ ] b\n- [x] a\n# B\n- [ ] c";
        QTest::newRow("indented task changes only its box")
            << "list\n- [ ] a\n  - [ ] sub\n- [ ] b" << 2 << "list\n- [ ] a\n  - [x] sub\n- [ ] b";
        // In a sum note, ticking never reorders lines.
        QTest::newRow("sum note changes only the box")
            << "sum\n- [ ] a\n- [ ] b" << 1 << "sum\n- [x] a\n- [ ] b";
        // Only the lines of the rewritten block lose CR: the CR LF after "list" is kept.
        QTest::newRow("platform lines: a CR LF block is joined with line feeds")
            << "list\r\n- [ ] a\r\n- [ ] b" << 1 << "list\r\n- [ ] b\n- [x] a";
        // Each emoji is a surrogate pair, two UTF-16 units, so the offsets and moves have to keep
        // whole pairs together.
        QTest::newRow("emoji in the tasks")
            << QString::fromUtf16(u"list\n- [ ] \U0001F34E\n- [ ] \U0001F350") << 1
            << QString::fromUtf16(u"list\n- [ ] \U0001F350\n- [x] \U0001F34E");
    }
    void toggleTask()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, expected);
        const OptEdit got = KeywordEditing::toggleTask(text, boxOf(text, line));
        QVERIFY(got);
        // A toggle carries no selection, so the caret is left where it was.
        QVERIFY(!got->selection);
        QCOMPARE(checkedApply(text, *got), expected);
    }

    void toggleTaskOutsideABox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<OptEdit>("expected");
        // Offset 12 is the 'b' of "abc". Offset 2 lies inside "list", and 20 is beyond the
        // 12-character text.
        QTest::newRow("click on the text") << "list\n- [ ] abc" << 12 << OptEdit();
        QTest::newRow("click on the keyword") << "list\n- [ ] a" << 2 << OptEdit();
        QTest::newRow("click past the end") << "list\n- [ ] a" << 20 << OptEdit();
        // Offset 10 is the mark of the box after "> ". A quoted box is not toggled.
        QTest::newRow("a box inside a quote is no task box")
            << "list\n> - [ ] q\n- [ ] b" << 10 << OptEdit();
        // Offset 8 is the mark. The edit rewrites only that line: 7 characters from offset 5.
        QTest::newRow("lone task box") << "list\n- [ ] a" << 8 << OptEdit(edit(5, 7, "- [x] a"));
    }
    void toggleTaskOutsideABox()
    {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(OptEdit, expected);
        QCOMPARE(KeywordEditing::toggleTask(text, location), expected);
    }

    void palette_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("slashAt");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<OptEdit>("expected");

        // The whole text is replaced, and the caret lands at 11, the end of "list\n- [ ] ".
        QTest::newRow("slash alone, list")
            << "/" << 0 << "list" << OptEdit(edit(0, 1, "list\n- [ ] ", at(11)));
        // The first line "somme" is already a keyword, so it is replaced rather than kept. The
        // slash at 13 is dropped, and the caret moves back by the 2 characters "avg" is shorter
        // than "somme", to 11.
        QTest::newRow("keyword line replaced")
            << "somme\nlait 2\n/" << 13 << "avg" << OptEdit(edit(0, 14, "avg\nlait 2\n", at(11)));
        // The first line is not a keyword, so "sum\n" goes above it, and the slash position 8
        // shifts by 4 to 12.
        QTest::newRow("keyword line added above")
            << "courses\n/" << 8 << "sum" << OptEdit(edit(0, 9, "sum\ncourses\n", at(12)));
        QTest::newRow("slash on the first line never replaces it")
            << "/x" << 0 << "count" << OptEdit(edit(0, 2, "count\nx", at(7)));
        QTest::newRow("first line that is a keyword, slash on it")
            << "sum/" << 3 << "count" << OptEdit(edit(0, 4, "count\nsum", at(9)));
        QTest::newRow("list turns the lines into tasks, skipping structure")
            << "courses\nlait\n\n# Rayon\npain\n/" << 27 << "list"
            << OptEdit(edit(0, 28, "list\n- [ ] courses\n- [ ] lait\n\n# Rayon\n- [ ] pain\n- [ ] ",
                            at(56)));
        // The slash ends a line that has text, so that line becomes the task "- [ ] lait ". The
        // caret lands at 5 + 5 + 6 = 16.
        QTest::newRow("list on a line with text")
            << "lait /" << 5 << "list" << OptEdit(edit(0, 6, "list\n- [ ] lait ", at(16)));
        // The caret lands at 5 + 2 + 6 = 13, after the kept indentation and the new box.
        QTest::newRow("list keeps the indentation of a blank slash line")
            << "  /" << 2 << "list" << OptEdit(edit(0, 3, "list\n  - [ ] ", at(13)));
        // The caret lands at 19, the end of the new empty task after the kept "- [x] a".
        QTest::newRow("list replacing a list keyword keeps the tasks")
            << "liste\n- [x] a\n/" << 14 << "list"
            << OptEdit(edit(0, 15, "list\n- [x] a\n- [ ] ", at(19)));
        QTest::newRow("slash in the middle of a later line")
            << "a\nb/c\nd" << 3 << "sum" << OptEdit(edit(0, 7, "sum\na\nbc\nd", at(8)));

        // These rows decline: offset 0 of "a/b" is not a slash, offset 2 of "a/" is its end, and 5
        // and -1 lie outside "/".
        QTest::newRow("no slash there") << "a/b" << 0 << "list" << OptEdit();
        QTest::newRow("offset at the end") << "a/" << 2 << "list" << OptEdit();
        QTest::newRow("offset past the end") << "/" << 5 << "list" << OptEdit();
        QTest::newRow("negative offset") << "/" << -1 << "list" << OptEdit();
    }
    void palette()
    {
        QFETCH(QString, text);
        QFETCH(int, slashAt);
        QFETCH(QString, keyword);
        QFETCH(OptEdit, expected);
        const auto chosen = NoteKeyword::fromRawValue(keyword);
        // The keyword column must name a valid keyword before it is dereferenced below.
        QVERIFY(chosen);
        const OptEdit got = KeywordEditing::palette(text, slashAt, *chosen);
        QCOMPARE(got, expected);
        if (!got) return;
        // The slash is gone, and the note now starts with the keyword.
        const QString after = checkedApply(text, *got);
        // section(u'\n', 0, 0) yields the first line whatever follows it.
        QCOMPARE(NoteKeyword::named(after.section(u'\n', 0, 0)), chosen);
        // Exactly one slash fewer means no other character was taken for the slash.
        QCOMPARE(after.count(u'/'), text.count(u'/') - 1);
    }
};

// Builds main without creating an application object, since these slots need no event loop.
QTEST_APPLESS_MAIN(TestKeywordEditing)
#include "tst_keywordediting.moc"
