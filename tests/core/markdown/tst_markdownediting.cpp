/*
 * Checks the Markdown editing commands and the paste cleaner. For Return, Tab or Shift-Tab and a
 * click on a task box, each row gives the text and selection, the expected edit or none when the
 * command does not apply, and for many rows the text after the command runs again where the first
 * edit left the selection; a second toggleTask must restore the text. The clean rows pair pasted
 * text with its cleaned form, and cleaning that result must change nothing. EditChecks supplies
 * the helpers: at builds a selection from a start and an optional length, edit builds an expected
 * TextEdit, and repeated applies the edit and then runs the command again.
 */
#include "core/markdown/MarkdownEditing.h"
#include "core/markdown/PastedTextCleaner.h"
#include "support/EditChecks.h"

#include <QTest>

using EditChecks::at;
using EditChecks::checkedApply;
using EditChecks::edit;
using EditChecks::repeated;
using OptEdit = std::optional<TextEdit>;

class TestMarkdownEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `again` is the text after applying the edit and pressing Return once
    // more at the selection the edit left (applying that edit too); null
    // skips the check.
    void newline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextRange>("selection");
        QTest::addColumn<OptEdit>("expected");
        QTest::addColumn<QString>("again");

        // A caret at 3 is the end of "- a"; three units "\n- " go in there and the caret moves to
        // 3 + 3 = 6. Return on the new, empty item then deletes its marker, which leaves "- a\n".
        QTest::newRow("bullet item continues")
            << "- a" << at(3) << OptEdit(edit(3, 0, "\n- ", at(6))) << "- a\n";
        // 9 becomes 10 and the marker gains a digit: five units "\n10. " inserted at 7 put the
        // caret at 12.
        QTest::newRow("ordered item counts up")
            << "9. nine" << at(7) << OptEdit(edit(7, 0, "\n10. ", at(12))) << "9. nine\n";
        QTest::newRow("parenthesis delimiter kept")
            << "3) x" << at(4) << OptEdit(edit(4, 0, "\n4) ", at(8))) << QString();
        // 007 is read as 7, so the next number is 8 with no leading zeros.
        QTest::newRow("leading zeros dropped")
            << "007. x" << at(6) << OptEdit(edit(6, 0, "\n8. ", at(10))) << QString();
        QTest::newRow("digits that are not ASCII repeat the marker")
            << QString::fromUtf16(u"\u0663. x") << at(4)
            << OptEdit(edit(4, 0, QString::fromUtf16(u"\n\u0663. "), at(8))) << QString();
        // The new task keeps the two-space indent and gets an empty box: nine units inserted at 12
        // give 21.
        QTest::newRow("ticked task gets an empty box")
            << "  * [x] done" << at(12) << OptEdit(edit(12, 0, "\n  * [ ] ", at(21)))
            << "  * [x] done\n";
        QTest::newRow("upper-case tick too")
            << "- [X] a" << at(7) << OptEdit(edit(7, 0, "\n- [ ] ", at(14))) << QString();
        // The extra spaces after the old marker are not copied; the new item gets just "- ".
        QTest::newRow("one space after the new marker")
            << "-   a" << at(5) << OptEdit(edit(5, 0, "\n- ", at(8))) << QString();
        QTest::newRow("rest of the line moves into the new item")
            << "  - item" << at(6) << OptEdit(edit(6, 0, "\n  - ", at(11))) << QString();
        // at(3, 1) selects the c of "- abc"; the new line replaces it and the caret ends at 3 + 3
        // = 6.
        QTest::newRow("selection replaced")
            << "- abc" << at(3, 1) << OptEdit(edit(3, 1, "\n- ", at(6))) << QString();
        QTest::newRow("item on a later line")
            << "intro\n- a" << at(9) << OptEdit(edit(9, 0, "\n- ", at(12))) << "intro\n- a\n";
        // The edit goes in before the CR; a second Return deletes the new empty item's marker,
        // leaving "- a\n" followed by the original CR LF.
        QTest::newRow("item before a CR LF")
            << "- a\r\n- b" << at(3) << OptEdit(edit(3, 0, "\n- ", at(6))) << "- a\n\r\n- b";
        // A caret at 10 in a three-unit text is treated as 3, so the edit is the same as at the
        // end.
        QTest::newRow("location past the end counts as the end")
            << "- a" << at(10) << OptEdit(edit(3, 0, "\n- ", at(6))) << QString();
        QTest::newRow("item inside a code fence continues too")
            << "```\n- a" << at(7) << OptEdit(edit(7, 0, "\n- ", at(10))) << QString();
        // The emoji is two UTF-16 units, so the end of this text is at 4, not 3.
        QTest::newRow("after an emoji") << QString::fromUtf16(u"- \U0001F600") << at(4)
                                        << OptEdit(edit(4, 0, "\n- ", at(7))) << QString();

        // Return on an item with nothing after its marker deletes everything from the line start
        // to the caret and leaves the caret at the line start.
        QTest::newRow("empty item ends the list")
            << "- " << at(2) << OptEdit(edit(0, 2, "", at(0))) << "";
        QTest::newRow("empty task ends the list")
            << "- [ ] " << at(6) << OptEdit(edit(0, 6, "", at(0))) << "";
        QTest::newRow("bare marker ends the list")
            << "-" << at(1) << OptEdit(edit(0, 1, "", at(0))) << "";
        // A tab and a no-break space after "1." still count as empty, so all five units are
        // removed.
        QTest::newRow("only whitespace after the marker")
            << QString::fromUtf16(u"1. \t\u00A0") << at(5) << OptEdit(edit(0, 5, "", at(0)))
            << QString();
        // Only the second line's marker, units 4 and 5, is removed; the first item stays.
        QTest::newRow("empty item on a later line")
            << "- a\n- " << at(6) << OptEdit(edit(4, 2, "", at(4))) << "- a\n";

        QTest::newRow("quote continues")
            << "> quoted" << at(8) << OptEdit(edit(8, 0, "\n> ", at(11))) << "> quoted\n";
        QTest::newRow("indented quote")
            << "  > q" << at(5) << OptEdit(edit(5, 0, "\n  > ", at(10))) << QString();
        // A quote marker with nothing after it is removed the same way as an empty list item.
        QTest::newRow("empty quote is cleared")
            << ">" << at(1) << OptEdit(edit(0, 1, "", at(0))) << "";

        QTest::newRow("caret inside the prefix") << "- abc" << at(1) << OptEdit() << QString();
        QTest::newRow("caret at the line start") << "- abc" << at(0) << OptEdit() << QString();
        QTest::newRow("plain line") << "hello" << at(5) << OptEdit() << QString();
        // at(2, 3) covers "a", the line break and the next "-", so it spans two lines and no edit
        // is made.
        QTest::newRow("selection runs into the next line")
            << "- a\n- b" << at(2, 3) << OptEdit() << QString();
        // The selection of length 1 at 3 is the line break itself.
        QTest::newRow("selection reaches the line break") << "- a\n"
                                                          << at(3, 1) << OptEdit() << QString();
        // In "- a\r\nb" the CR is at 3 and the LF at 4, so a caret at 4 sits between them.
        QTest::newRow("caret between CR and LF") << "- a\r\nb" << at(4) << OptEdit() << QString();
        QTest::newRow("ten digits are no list item")
            << "1234567890. x" << at(13) << OptEdit() << QString();
        // The emoji starts at 2, so position 3 falls between its two units.
        QTest::newRow("caret inside a surrogate pair")
            << QString::fromUtf16(u"- \U0001F600") << at(3) << OptEdit() << QString();
        // at(2, 2) runs from the a at 2 into the middle of the pair that starts at 3.
        QTest::newRow("selection ending inside a surrogate pair")
            << QString::fromUtf16(u"- a\U0001F600") << at(2, 2) << OptEdit() << QString();
        // at(2, 1) selects the x; without it the item would be empty, yet the row expects a
        // continued item, not an ended list.
        QTest::newRow("empty item with a selection is continued, not ended")
            << "- x" << at(2, 1) << OptEdit(edit(2, 1, "\n- ", at(5))) << QString();
    }
    void newline()
    {
        QFETCH(QString, text);
        QFETCH(TextRange, selection);
        QFETCH(OptEdit, expected);
        QFETCH(QString, again);

        const OptEdit got = MarkdownEditing::newline(text, selection);
        QCOMPARE(got, expected);
        if (!got) return;
        // The lambda runs the same command on the edited text at the selection the first edit
        // left, as a second key press would.
        const auto twice = repeated(text, *got, [&](const QString &after) {
            return MarkdownEditing::newline(after, *got->selection);
        });
        if (!again.isNull()) QCOMPARE(twice.twice, again);
    }

    // `again` is the line after applying the edit and running the same
    // command once more at the selection it left.
    void indent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextRange>("selection");
        QTest::addColumn<bool>("outdent");
        QTest::addColumn<OptEdit>("expected");
        QTest::addColumn<QString>("again");

        // The tab goes at the start of the line, not at the caret, and the caret moves from 3 to
        // 4; a second Tab gives two tabs.
        QTest::newRow("tab inserted at the line start")
            << "- a" << at(3) << false << OptEdit(edit(0, 0, "\t", at(4))) << "\t\t- a";
        // A selection from 2 of length 3 moves by the one inserted unit to start at 3 and keeps
        // its length.
        QTest::newRow("selection keeps its length")
            << "- abc" << at(2, 3) << false << OptEdit(edit(0, 0, "\t", at(3, 3))) << QString();
        // Caret 7 is on the second line, which starts at 4, so the tab is inserted at 4.
        QTest::newRow("second line of the text")
            << "- a\n- b" << at(7) << false << OptEdit(edit(4, 0, "\t", at(8))) << QString();
        QTest::newRow("task line indents too")
            << "- [ ] t" << at(7) << false << OptEdit(edit(0, 0, "\t", at(8))) << QString();
        QTest::newRow("item inside a code fence indents too")
            << "```\n1. a" << at(8) << false << OptEdit(edit(4, 0, "\t", at(9))) << QString();
        // Only list items take a tab: a quote line, a plain line and a selection over two lines
        // all give no edit.
        QTest::newRow("quote line") << "> q" << at(3) << false << OptEdit() << QString();
        QTest::newRow("plain line") << "plain" << at(2) << false << OptEdit() << QString();
        QTest::newRow("selection across lines")
            << "- a\n- b" << at(1, 4) << false << OptEdit() << QString();

        // Shift-Tab removes at most four leading spaces: six become two and the caret moves from 9
        // to 5; a second Shift-Tab removes the last two.
        QTest::newRow("four of six spaces removed")
            << "      - a" << at(9) << true << OptEdit(edit(0, 4, "", at(5))) << "- a";
        QTest::newRow("two spaces removed")
            << "  - a" << at(5) << true << OptEdit(edit(0, 2, "", at(3))) << "- a";
        // One tab is a whole step of indentation on its own, so only one of the two is removed.
        QTest::newRow("one of two tabs removed")
            << "\t\t- a" << at(5) << true << OptEdit(edit(0, 1, "", at(4))) << "- a";
        // When the line starts with a tab, only that tab goes, even with spaces after it.
        QTest::newRow("tab first, spaces after it")
            << "\t  - a" << at(6) << true << OptEdit(edit(0, 1, "", at(5))) << "- a";
        QTest::newRow("caret before the removed spaces stays at the line start")
            << "    - a" << at(0) << true << OptEdit(edit(0, 4, "", at(0))) << "- a";
        // at(1, 4) spans 1 to 5; removing units 0 and 1 moves the end from 5 to 3 and clamps the
        // start to 0, giving at(0, 3).
        QTest::newRow("selection starting in the removed spaces ends where it ended")
            << "  - a" << at(1, 4) << true << OptEdit(edit(0, 2, "", at(0, 3))) << QString();
        // The selection 1 to 3 lies inside the four removed spaces and collapses to a caret at 0.
        QTest::newRow("selection inside the removed spaces collapses")
            << "    - a" << at(1, 2) << true << OptEdit(edit(0, 4, "", at(0, 0))) << QString();
        QTest::newRow("unindented item") << "- a" << at(3) << true << OptEdit() << QString();
        QTest::newRow("indented plain line")
            << "  plain" << at(3) << true << OptEdit() << QString();
    }
    void indent()
    {
        QFETCH(QString, text);
        QFETCH(TextRange, selection);
        QFETCH(bool, outdent);
        QFETCH(OptEdit, expected);
        QFETCH(QString, again);

        const OptEdit got = MarkdownEditing::indent(text, selection, outdent);
        QCOMPARE(got, expected);
        if (!got) return;
        const auto twice = repeated(text, *got, [&](const QString &after) {
            return MarkdownEditing::indent(after, *got->selection, outdent);
        });
        if (!again.isNull()) QCOMPARE(twice.twice, again);
    }

    void toggleTask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<OptEdit>("expected");

        // In "- [ ] a" the box spans 2 to 4 with its mark at 3; clicks at 2, 3, 4 or just after
        // the box at 5 all replace unit 3.
        QTest::newRow("click on ] ticks") << "- [ ] a" << 4 << OptEdit(edit(3, 1, "x"));
        QTest::newRow("click on [") << "- [ ] a" << 2 << OptEdit(edit(3, 1, "x"));
        QTest::newRow("click just after the box") << "- [ ] a" << 5 << OptEdit(edit(3, 1, "x"));
        // Either case of x unticks to a space.
        QTest::newRow("x unticks") << "- [x] a" << 3 << OptEdit(edit(3, 1, " "));
        QTest::newRow("X unticks") << "- [X] a" << 4 << OptEdit(edit(3, 1, " "));
        QTest::newRow("box at the end of the text") << "- [ ]" << 5 << OptEdit(edit(3, 1, "x"));
        // "text\n" is five units, so the second line starts at 5 and its mark in "  1. [ ] b" sits
        // at 5 + 6 = 11; the click at 10 hits the [.
        QTest::newRow("ordered task on a later line")
            << "text\n  1. [ ] b" << 10 << OptEdit(edit(11, 1, "x"));
        QTest::newRow("task inside a code fence")
            << "```\n- [ ] a" << 6 << OptEdit(edit(7, 1, "x"));
        QTest::newRow("task on a CR LF line") << "- [ ] a\r\nb" << 3 << OptEdit(edit(3, 1, "x"));
        // Clicks on the item text or on the marker, outside the box, give no edit.
        QTest::newRow("click on the text") << "- [ ] a" << 6 << OptEdit();
        QTest::newRow("click on the marker") << "- [ ] a" << 1 << OptEdit();
        QTest::newRow("box glued to the text") << "- [ ]a" << 3 << OptEdit();
        QTest::newRow("no blank after the marker") << "-[ ] a" << 2 << OptEdit();
        QTest::newRow("not a list item") << "[ ] a" << 1 << OptEdit();
        // 6 lies past the end of the five-unit text, so nothing is toggled.
        QTest::newRow("location past the end") << "- [ ]" << 6 << OptEdit();
        QTest::newRow("negative location") << "- [ ]" << -1 << OptEdit();
        // The second line starts at 8, so a click there cannot reach the first line's box.
        QTest::newRow("other line's box") << "- [ ] a\nb" << 8 << OptEdit();
    }
    void toggleTask()
    {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(OptEdit, expected);

        const OptEdit got = MarkdownEditing::toggleTask(text, location);
        QCOMPARE(got, expected);
        if (!got) return;
        // A second click at the same place restores the text (ticked as "x").
        const auto twice = repeated(text, *got, [&](const QString &after) {
            return MarkdownEditing::toggleTask(after, location);
        });
        QVERIFY(twice.second);
        QCOMPARE(twice.twice, QString(text).replace(QStringLiteral("[X]"), QStringLiteral("[x]")));
    }

    void clean_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");

        // A CR LF, a lone CR and the line separator each become \n, each line loses its trailing
        // spaces, and the three bullet characters at the line starts become "- ".
        QTest::newRow("bullets and every kind of break")
            << QString::fromUtf16(u"\u2022 one\r\n\u25E6 two\r\u2014 three  \u2028four")
            << "- one\n- two\n- three\nfour";
        // A bullet glued to the text is not converted.
        QTest::newRow("no blank after the bullet")
            << QString::fromUtf16(u"\u2022one") << QString::fromUtf16(u"\u2022one");
        QTest::newRow("indented middle dot") << QString::fromUtf16(u"  \u00B7 x") << "  - x";
        QTest::newRow("tab-indented en dash") << QString::fromUtf16(u"\t\u2013 x") << "\t- x";
        QTest::newRow("square and triangle bullets")
            << QString::fromUtf16(u"\u25AA a\n\u2023\tb") << "- a\n- b";
        QTest::newRow("no-break space after the bullet")
            << QString::fromUtf16(u"\u2022\u00A0\u00A0x") << "- x";
        // The space after a lone bullet becomes trailing whitespace and is trimmed, so only "-"
        // remains.
        QTest::newRow("bullet alone") << QString::fromUtf16(u"\u2022 ") << "-";
        // Only the first bullet of a line is converted; a later one stays as text.
        QTest::newRow("only the first bullet")
            << QString::fromUtf16(u"\u2022 \u2022 x") << QString::fromUtf16(u"- \u2022 x");
        QTest::newRow("two bullets in a row")
            << QString::fromUtf16(u"\u2022\u2022 x") << QString::fromUtf16(u"\u2022\u2022 x");
        QTest::newRow("bullet after text")
            << QString::fromUtf16(u"x \u2022 y") << QString::fromUtf16(u"x \u2022 y");
        // Only spaces and tabs count as indentation before a bullet, so a leading no-break space
        // stops the conversion.
        QTest::newRow("indentation of other whitespace is no indentation")
            << QString::fromUtf16(u"\u00A0\u2022 x") << QString::fromUtf16(u"\u00A0\u2022 x");
        QTest::newRow("Unicode trailing whitespace")
            << QString::fromUtf16(u"a \t\u00A0\u3000\u0085") << "a";
        QTest::newRow("trailing whitespace after an emoji")
            << QString::fromUtf16(u"\U0001F600 \nb") << QString::fromUtf16(u"\U0001F600\nb");
        // Unlike the line separator in the first row, the paragraph separator is not turned into a
        // line break.
        QTest::newRow("paragraph separator is not a break")
            << QString::fromUtf16(u"a\u2029b") << QString::fromUtf16(u"a\u2029b");
        // CR CR LF is two breaks, a lone CR and then a CR LF, so one empty line appears between a
        // and b.
        QTest::newRow("CR CR LF") << "a\r\r\nb"
                                  << "a\n\nb";
        // Blank lines, leading spaces and the final break stay; only the space after b is removed.
        QTest::newRow("empty lines kept") << "a\n\n b \n"
                                          << "a\n\n b\n";
        QTest::newRow("leading whitespace kept") << "  x"
                                                 << "  x";
        QTest::newRow("markdown untouched") << "- [ ] a\n1. b"
                                            << "- [ ] a\n1. b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void clean()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        const QString cleaned = PastedTextCleaner::clean(pasted);
        QCOMPARE(cleaned, expected);
        // Running clean on its own output must change nothing.
        QCOMPARE(PastedTextCleaner::clean(cleaned), cleaned);
    }
};

QTEST_APPLESS_MAIN(TestMarkdownEditing)
#include "tst_markdownediting.moc"
