/*
 * Checks a fast Markdown span parser against hand-written expectations and against a regex-based
 * reference, MarkdownPatterns. Each span list is turned by render into a string such as "heading1
 * 0+7, syntax 0+2", so both parsers and the table rows are compared as plain text. Table-driven
 * slots pass fixed inputs through compareSpans. Seeded random text and the fuzz corpus drive the
 * agreement tests. Further slots check the list-item and task-box matchers, that span edges never
 * split a surrogate pair, and that parsing line by line while carrying the fence state gives the
 * spans of the whole text.
 */
#include "../../../fuzz/FuzzInput.h"
#include "core/markdown/MarkdownParser.h"
#include "reference/MarkdownPatterns.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

// "heading1 0+7, syntax 0+2": style, payload, location + length.
QString render(const QList<MarkdownSpan> &spans)
{
    // Spans are written in the order the parser returns them, so a table row also pins that order.
    // An empty list gives the empty string, which is what the "empty" row expects.
    QStringList parts;
    for (const MarkdownSpan &s : spans) {
        // Only headings and tasks carry a payload in the rendered name. A level-3 heading becomes
        // "heading3", and a checked task becomes "taskX" where an open one becomes "task_".
        QString name = s.style.name();
        if (s.style.kind() == MarkdownStyle::Kind::heading)
            name += QString::number(s.style.level());
        else if (s.style.kind() == MarkdownStyle::Kind::task)
            name += s.style.checked() ? QStringLiteral("X") : QStringLiteral("_");
        // Each span is written as name, location and length, for example "bold 2+4" for a bold run
        // starting at unit 2 that is four UTF-16 units long.
        parts << QStringLiteral("%1 %2+%3").arg(name).arg(s.range.location).arg(s.range.length);
    }
    return parts.join(QStringLiteral(", "));
}

// This lets a char16_t literal such as u"\U0001D400" become a QString holding the two-unit
// surrogate pair.
QString u16(const char16_t *s)
{
    // Characters outside the BMP arrive as surrogate pairs, so offsets in the expected strings
    // count UTF-16 units rather than code points.
    return QString::fromUtf16(s);
}

// Random lines over the characters the patterns care about, lone surrogates
// and a pair included.
QString randomMarkdown(QRandomGenerator &rng, int maxLength)
{
    // The list is static and built once. Multi-character atoms such as "- [x] " and "[a](b)" make
    // whole constructs likely. The two lone surrogates can also land next to each other, which
    // forms a pair or leaves a reversed, invalid order.
    static const QList<QString> atoms = {"*",
                                         "_",
                                         "~",
                                         "`",
                                         "[",
                                         "]",
                                         "(",
                                         ")",
                                         "#",
                                         ">",
                                         "-",
                                         "+",
                                         " ",
                                         "\t",
                                         "x",
                                         "X",
                                         "1",
                                         ".",
                                         "\\",
                                         "\"",
                                         "\n",
                                         "\r",
                                         "a",
                                         "é",
                                         "**",
                                         "__",
                                         "~~",
                                         "``",
                                         "``` ",
                                         "1. ",
                                         "- [x] ",
                                         "[a](b)",
                                         u16(u"\u2028"),
                                         u16(u"\u2029"),
                                         u16(u"\u0085"),
                                         u16(u"\u000b"),
                                         u16(u"\u000c"),
                                         u16(u"\u00a0"),
                                         u16(u"\U0001D7CE"),
                                         u16(u"\U0001D400"),
                                         QString(QChar(0xD800)),
                                         QString(QChar(0xDC00)),
                                         u16(u"\u0663"),
                                         u16(u"\u0301")};
    QString s;
    // bounded(maxLength + 1) draws from 0 to maxLength inclusive, so empty strings occur. The
    // count is in atoms, so the UTF-16 length can exceed maxLength.
    const int length = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        s += atoms[rng.bounded(int(atoms.size()))];
    return s;
}

QList<QString> corpus()
{
    QList<QString> texts;
    // The corpus path is fixed at build time through ONDREL_SOURCE_DIR. If the directory does not
    // exist, entryList is empty and no corpus texts are added.
    QDir dir(QStringLiteral(ONDREL_SOURCE_DIR "/fuzz/corpus/markdown"));
    // Sorting by name keeps the order of the texts stable from run to run.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened is skipped without failing the test.
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            // Raw corpus bytes are turned into text by fuzzText from the fuzz input header, not by
            // a decoding chosen here.
            texts << fuzzText(reinterpret_cast<const uint8_t *>(bytes.data()),
                              size_t(bytes.size()));
        }
    }
    return texts;
}

// The fast parser and the patterns both give `expected`.
void compareSpans(const QString &text, const QString &expected)
{
    // QCOMPARE returns from this helper on failure, so the reference parser is not checked once
    // the fast one has already disagreed with the row.
    QCOMPARE(render(MarkdownParser::spans(text)), expected);
    QCOMPARE(render(MarkdownPatterns::spans(text)), expected);
}

} // namespace

// Qt Test fixture for the Markdown parser. Each *_data slot fills a table that the slot of the
// same name without the suffix reads through QFETCH. The agreement tests use fixed seeds, so any
// failing input comes back on the next run.
class TestMarkdownParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Empty input must give an empty span list, which render prints as the empty string.
        QTest::newRow("empty") << ""
                               << "";
        // The heading span covers the whole line, 7 units, while the syntax span covers only "# ",
        // that is, the hash and its blank.
        QTest::newRow("heading") << "# Title"
                                 << "heading1 0+7, syntax 0+2";
        QTest::newRow("seven hashes") << "####### x"
                                      << "";
        QTest::newRow("no blank after hashes") << "#Title"
                                               << "";
        QTest::newRow("lone hash") << "#"
                                   << "heading1 0+1, syntax 0+1";
        QTest::newRow("indented hash") << " # a"
                                       << "";
        // The blanks after the hashes join the syntax span: three hashes plus two spaces plus a
        // tab give syntax 0+6 inside heading 0+7.
        QTest::newRow("level 3, blanks") << "###  \tx"
                                         << "heading3 0+7, syntax 0+6";
        // Up to three leading spaces still allow a rule, and the four-space row below gives
        // nothing.
        QTest::newRow("rule, three spaces") << "   ---"
                                            << "horizontalRule 0+6, syntax 0+6";
        QTest::newRow("rule, four spaces") << "    ---"
                                           << "";
        QTest::newRow("spaced rule") << "- - -"
                                     << "horizontalRule 0+5, syntax 0+5";
        QTest::newRow("star rule") << "* * *"
                                   << "horizontalRule 0+5, syntax 0+5";
        // A rule must repeat one character, so mixing "-" and "*" gives no span at all.
        QTest::newRow("mixed rule") << "-*-"
                                    << "";
        QTest::newRow("quote") << "> quote"
                               << "quote 0+7, syntax 0+2";
        QTest::newRow("quote with bold")
            << "> **a**"
            << "quote 0+7, syntax 0+2, bold 4+1, syntax 2+2, syntax 5+2";
        // A quote line gets only the quote and its "> " marker. The "#" after the marker does not
        // start a heading.
        QTest::newRow("quote hides heading") << "> # a"
                                             << "quote 0+5, syntax 0+2";
        // The box "[x] " spans 2+3, and the text after the box and its blank, "done", is marked
        // completedTask at 5+5. An open box gets no completedTask span.
        QTest::newRow("done task") << "- [x] done"
                                   << "listMarker 0+1, taskX 2+3, completedTask 5+5";
        QTest::newRow("open task") << "- [ ] open"
                                   << "listMarker 0+1, task_ 2+3";
        QTest::newRow("checked box alone") << "- [x]"
                                           << "listMarker 0+1, taskX 2+3";
        QTest::newRow("no blank after dash") << "-[x]"
                                             << "";
        QTest::newRow("capital X") << "* [X] a"
                                   << "listMarker 0+1, taskX 2+3, completedTask 5+2";
        // Without a blank after the box, "[x](y)" is read as a link, not a task. The syntax span
        // 4+4 covers "](y)", and the URL "y" sits at 6.
        QTest::newRow("box then link") << "- [x](y)"
                                       << "listMarker 0+1, syntax 2+1, linkText 3+1, syntax 4+4, "
                                          "linkURL 6+1";
        QTest::newRow("link after box") << "- [ ] [a](b)"
                                        << "listMarker 0+1, task_ 2+3, syntax 6+1, linkText 7+1, "
                                           "syntax 8+4, linkURL 10+1";
        QTest::newRow("number paren") << "1) first"
                                      << "listMarker 0+2";
        // The list marker takes the digits and the dot: nine digits plus "." give length 10. The
        // ten-digit row shows that ten digits are refused.
        QTest::newRow("nine digits") << "123456789. nine"
                                     << "listMarker 0+10";
        QTest::newRow("ten digits") << "1234567890. ten"
                                    << "";
        // Leading whitespace is skipped. The tab and two spaces put the "+" at unit 3.
        QTest::newRow("indented item") << "\t  + a"
                                       << "listMarker 3+1";
        // "```sh" spans 0+5, and the line inside, "**x**", becomes plain codeBlock 6+5 with no
        // bold. The closing "```" at 12+3 gets both codeBlock and syntax.
        QTest::newRow("fence") << "```sh\n**x**\n```"
                               << "codeBlock 0+5, syntax 0+5, codeBlock 6+5, codeBlock 12+3, "
                                  "syntax 12+3";
        // Inside a backtick fence the "~~~" line is content at 4+3. The four-backtick line at 8+4
        // closes the fence, after which "x" gets no span.
        QTest::newRow("tilde line in backtick fence")
            << "```\n~~~\n````\nx"
            << "codeBlock 0+3, syntax 0+3, codeBlock 4+3, codeBlock 8+4, syntax 8+4";
        // A closing fence may not be followed by a letter, so "``` x" stays code content at 4+5.
        QTest::newRow("letter after fence") << "```\n``` x\n"
                                            << "codeBlock 0+3, syntax 0+3, codeBlock 4+5";
        // Trailing blanks still close the fence at 4+5, and "*a*" after it is parsed inline again:
        // italic 11+1.
        QTest::newRow("fence closed with blanks") << "```\n```  \n*a*"
                                                  << "codeBlock 0+3, syntax 0+3, codeBlock 4+5, "
                                                     "syntax 4+5, italic 11+1, syntax 10+1, "
                                                     "syntax 12+1";
        // A tab in front means no fence opens. The "```" then matches nothing, and "*a*" on the
        // next line, units 5 to 7, is italic.
        QTest::newRow("tab before backticks opens no fence")
            << "\t```\n*a*"
            << "italic 6+1, syntax 5+1, syntax 7+1";
        // An empty line inside a fence still gets a codeBlock span of length 0. This is the one
        // kind allowed to be empty in rangesStayOnBoundaries.
        QTest::newRow("empty line in fence")
            << "```\n\n```"
            << "codeBlock 0+3, syntax 0+3, codeBlock 4+0, codeBlock 5+3, syntax 5+3";
        // A backtick line cannot close a tilde fence. The text ends with the fence still open, so
        // "```" is content and gets no syntax span.
        QTest::newRow("unclosed fence")
            << "~~~\na\n```"
            << "codeBlock 0+3, syntax 0+3, codeBlock 4+1, codeBlock 6+3";
        // Inline code is matched first, and the stars inside it make no bold span.
        QTest::newRow("code claims bold") << "`a **b** c`"
                                          << "inlineCode 0+11, syntax 0+1, syntax 10+1";
        QTest::newRow("bold around code")
            << "**a `b` c**"
            << "inlineCode 4+3, syntax 4+1, syntax 6+1, bold 2+7, syntax 0+2, syntax 9+2";
        QTest::newRow("double backticks") << "``a`b``"
                                          << "inlineCode 0+7, syntax 0+2, syntax 5+2";
        // Two backticks cannot pair with one. The second backtick at 1 pairs with the one at 3
        // instead, giving code 1+3.
        QTest::newRow("unmatched run lengths") << "``a`"
                                               << "inlineCode 1+3, syntax 1+1, syntax 3+1";
        // A bold run nested in link text is still found at 3+1. The URL "notes_a_b.md" at 8+12
        // makes no italic from its underscores.
        QTest::newRow("bold link text") << "[**x**](notes_a_b.md)"
                                        << "syntax 0+1, linkText 1+5, syntax 6+15, linkURL 8+12, "
                                           "bold 3+1, syntax 1+2, syntax 4+2";
        // The quoted title stays inside the syntax span 2+15, but the URL span 4+8 stops before
        // it.
        QTest::newRow("link title") << "[t](http://x \"T\")"
                                    << "syntax 0+1, linkText 1+1, syntax 2+15, linkURL 4+8";
        QTest::newRow("code claims link") << "`[a](b)`"
                                          << "inlineCode 0+8, syntax 0+1, syntax 7+1";
        QTest::newRow("address is no italic")
            << "[a](_b_)"
            << "syntax 0+1, linkText 1+1, syntax 2+6, linkURL 4+3";
        QTest::newRow("italic link text") << "[*a*](b)"
                                          << "syntax 0+1, linkText 1+3, syntax 4+4, linkURL 6+1, "
                                             "italic 2+1, syntax 1+1, syntax 3+1";
        QTest::newRow("bold only") << "**bold**"
                                   << "bold 2+4, syntax 0+2, syntax 6+2";
        // The first two stars on each side become bold around "*a", at 2+2. The remaining star
        // pair then makes italic 3+3 over "a**", so the two spans overlap.
        QTest::newRow("three stars: bold, then italic over the rest")
            << "***a***"
            << "bold 2+2, syntax 0+2, syntax 4+2, italic 3+3, syntax 2+1, syntax 6+1";
        QTest::newRow("italic around bold")
            << "*a **b** c*"
            << "bold 5+1, syntax 3+2, syntax 6+2, italic 1+9, syntax 0+1, syntax 10+1";
        // Bold closes at 3 with "**". The third star then opens italic at 5, which closes at 7.
        QTest::newRow("italic right after bold")
            << "**a***b*"
            << "bold 2+1, syntax 0+2, syntax 3+2, italic 6+1, syntax 5+1, syntax 7+1";
        QTest::newRow("code inside bold")
            << "**a `**` b**"
            << "inlineCode 4+4, syntax 4+1, syntax 7+1, bold 2+8, syntax 0+2, syntax 10+2";
        QTest::newRow("snake case") << "snake_case_name"
                                    << "";
        QTest::newRow("products") << "2*3*4"
                                  << "";
        // The backslash escapes the first star, and the lone star left over finds no partner.
        QTest::newRow("escaped star") << "\\*a*"
                                      << "";
        // Star italics are listed before underscore italics, so "*b*" at 9 comes before "_a_" at
        // 1.
        QTest::newRow("italic kinds in order")
            << "_a_ and *b*"
            << "italic 9+1, syntax 8+1, syntax 10+1, italic 1+1, syntax 0+1, syntax 2+1";
        QTest::newRow("strikethrough") << "~~gone~~"
                                       << "strikethrough 2+4, syntax 0+2, syntax 6+2";
        QTest::newRow("heading then link")
            << "# see [a](b)"
            << "heading1 0+12, syntax 0+2, syntax 6+1, linkText 7+1, "
               "syntax 8+4, linkURL 10+1";
        // CRLF, U+2028, U+0085 and U+2029 each end a line here. The quote starts at 5 after
        // "\r\n", the list marker at 9 after U+2028, and the italic at 16 after U+2029.
        QTest::newRow("line breaks") << u16(u"# a\r\n> b\u2028- c\u0085d\u2029*e*")
                                     << "heading1 0+3, syntax 0+2, quote 5+3, syntax 5+2, "
                                        "listMarker 9+1, italic 16+1, syntax 15+1, syntax 17+1";
        // The empty line after a final line feed gets no span.
        QTest::newRow("final line break") << "a\n"
                                          << "";
        // The heading span 0+2 takes in the NEL. The next row shows that an italic cannot run
        // across one.
        QTest::newRow("NEL keeps the line for the dollar")
            << u16(u"#\u0085") << "heading1 0+2, syntax 0+1";
        QTest::newRow("NEL stops inline content") << u16(u"*a\u0085b*") << "";
        // One supplementary character is two units, so the italic content is 1+2 and the closing
        // star is at 3.
        QTest::newRow("surrogate pair in italics")
            << u16(u"*\U0001D400*") << "italic 1+2, syntax 0+1, syntax 3+1";
        // A letter outside the BMP in front of the star counts as a word character, so the italic
        // does not open.
        QTest::newRow("word letter outside the BMP blocks italics") << u16(u"\U0001D400*a*") << "";
    }
    void spans()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Both parsers must render exactly the row's expected string.
        compareSpans(text, expected);
    }

    // Each span kind followed or preceded by punctuation, then another span:
    // a marker's neighbour must not change what the next marker opens.
    void spansNextToPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Every row template below is repeated once for each of the six punctuation marks, and
        // each row's name is suffixed with its mark.
        for (const char *p : {",", ".", ";", ")", "!", "?"}) {
            const auto row = [p](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", name, p);
            };
            const QString c = QString::fromLatin1(p);
            // For example, with ",", "**gras**," is nine units and the blank follows, so the
            // italic star sits at 10 and its content at 11+8.
            row("bold, italic") << "**gras**" + c + " *italique*"
                                << "bold 2+4, syntax 0+2, syntax 6+2, "
                                   "italic 11+8, syntax 10+1, syntax 19+1";
            row("bold, italic, no space") << "**gras**" + c + "*italique*"
                                          << "bold 2+4, syntax 0+2, syntax 6+2, "
                                             "italic 10+8, syntax 9+1, syntax 18+1";
            row("bold, bold") << "**a**" + c + " **b**"
                              << "bold 2+1, syntax 0+2, syntax 3+2, "
                                 "bold 9+1, syntax 7+2, syntax 10+2";
            row("bold, underscores") << "**a**" + c + " _b_"
                                     << "bold 2+1, syntax 0+2, syntax 3+2, "
                                        "italic 8+1, syntax 7+1, syntax 9+1";
            // Star italics again come before underscore ones, so "*c*" at 12 is listed before
            // "_b_" at 8.
            row("underscore bold, italic") << "__a__" + c + " _b_ *c*"
                                           << "bold 2+1, syntax 0+2, syntax 3+2, "
                                              "italic 12+1, syntax 11+1, syntax 13+1, "
                                              "italic 8+1, syntax 7+1, syntax 9+1";
            // Bold spans are listed before italic ones even when the italic comes first in the
            // text.
            row("italic, bold") << "*italique*" + c + " **gras**"
                                << "bold 14+4, syntax 12+2, syntax 18+2, "
                                   "italic 1+8, syntax 0+1, syntax 9+1";
            row("italic, italic") << "*a*" + c + " *b*"
                                  << "italic 1+1, syntax 0+1, syntax 2+1, "
                                     "italic 6+1, syntax 5+1, syntax 7+1";
            row("strikethrough, italic") << "~~a~~" + c + " *b*"
                                         << "strikethrough 2+1, syntax 0+2, syntax 3+2, "
                                            "italic 8+1, syntax 7+1, syntax 9+1";
            row("bold, strikethrough") << "**a**" + c + " ~~b~~"
                                       << "bold 2+1, syntax 0+2, syntax 3+2, "
                                          "strikethrough 9+1, syntax 7+2, syntax 10+2";
            row("code, italic") << "`a`" + c + " *b*"
                                << "inlineCode 0+3, syntax 0+1, syntax 2+1, "
                                   "italic 6+1, syntax 5+1, syntax 7+1";
            row("code, bold") << "`a`" + c + " **b**"
                              << "inlineCode 0+3, syntax 0+1, syntax 2+1, "
                                 "bold 7+1, syntax 5+2, syntax 8+2";
            // Both parentheses stay outside the bold: the syntax spans start at 1 and at 4.
            row("bold in parentheses, italic")
                << "(**a**)" + c + " *b*"
                << "bold 3+1, syntax 1+2, syntax 4+2, italic 10+1, syntax 9+1, syntax 11+1";
        }
    }
    void spansNextToPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        compareSpans(text, expected);
    }

    // The hand-written matchers must find exactly what the patterns find:
    // over the fuzz corpus and short random lines, and over long lines, whose
    // markers fall at every place of the eight-unit blocks that the scans
    // read at once.
    void agreesWithPatterns_data()
    {
        QTest::addColumn<bool>("withCorpus");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("lineBreaks");
        // Short lines mix the corpus with 20000 random texts of up to 24 atoms, line breaks
        // included.
        QTest::newRow("short lines") << true << quint32(20240312) << 20000 << 24 << true;
        // Long lines skip the corpus and use 2000 texts of up to 160 atoms, with line breaks
        // stripped.
        QTest::newRow("long lines") << false << quint32(31) << 2000 << 160 << false;
    }

    void agreesWithPatterns()
    {
        QFETCH(bool, withCorpus);
        QFETCH(quint32, seed);
        QFETCH(int, count);
        QFETCH(int, maxLength);
        QFETCH(bool, lineBreaks);
        // The corpus is read only for rows that ask for it. Random texts are appended after it.
        QList<QString> texts = withCorpus ? corpus() : QList<QString>();
        QRandomGenerator rng(seed);
        for (int i = 0; i < count; ++i) {
            QString text = randomMarkdown(rng, maxLength);
            if (!lineBreaks)
                text.removeIf([](QChar c) {
                    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
                });
            texts << text;
        }
        for (const QString &text : std::as_const(texts)) {
            const QString fast = render(MarkdownParser::spans(text));
            const QString reference = render(MarkdownPatterns::spans(text));
            // QFAIL stops at the first text on which the two disagree. The text is shown as
            // percent-encoded UTF-8, so line breaks and control characters are visible in the
            // message.
            if (fast != reference)
                QFAIL(qPrintable(QStringLiteral("differs on %1:\n fast %2\n  ref %3")
                                     .arg(QString::fromLatin1(text.toUtf8().toPercentEncoding()),
                                          fast, reference)));
        }
    }

    void sharedMatchersAgreeWithPatterns()
    {
        // The fixed lines cover the edges: ")" markers, ten digits, a missing blank, a tab before
        // the box, an unknown box letter, Arabic-Indic digits, and NEL or vertical tab at the end.
        QList<QString> lines = {"- a",
                                "  * b",
                                "+",
                                "12) x",
                                "1234567890. y",
                                "1.x",
                                "-\t[ ] z",
                                "- [x]",
                                "- [X]\ta",
                                "- [x]a",
                                "- [y] a",
                                u16(u"\u0663. a"),
                                u16(u"- [ ]\u0085"),
                                u16(u"1.\u000b")};
        QRandomGenerator rng(7);
        for (int i = 0; i < 20000; ++i)
            lines << randomMarkdown(rng, 8).remove(u'\n').remove(u'\r');
        for (const QString &line : std::as_const(lines)) {
            // lookingAt anchors the match at the start of the line. Group 2 of the pattern gives
            // the expected marker bounds, and the whole match end is compared with fast->end.
            IcuRegex::Matcher item(MarkdownPatterns::listItem(), line);
            const auto expected = item.lookingAt();
            const auto fast = MarkdownParser::matchListItem(line);
            QCOMPARE(fast.has_value(), expected.has_value());
            if (fast) {
                QCOMPARE(fast->markerStart, expected->start(2));
                QCOMPARE(fast->markerEnd, expected->end(2));
                QCOMPARE(fast->end, expected->end());
            }
            // A task box is tried at every offset, including line.size(), where the remaining text
            // is empty. The fast matcher must agree there too.
            for (qsizetype at = 0; at <= line.size(); ++at) {
                // The reference matcher is given the text from at to the end of the line, so its
                // findNext is compared with matchTaskBox started at the same offset.
                IcuRegex::Matcher box(MarkdownPatterns::taskBox(), line, at, line.size() - at);
                const auto boxExpected = box.findNext();
                const auto boxFast = MarkdownParser::matchTaskBox(line, at);
                QCOMPARE(boxFast.has_value(), boxExpected.has_value());
                if (boxFast) {
                    QCOMPARE(boxFast->end, boxExpected->end());
                    // The box character is the unit at group 1 of the pattern, so box holds the
                    // raw letter: space, "x" or "X".
                    QCOMPARE(boxFast->box, line[boxExpected->start(1)].unicode());
                }
            }
        }
    }

    void rangesStayOnBoundaries()
    {
        QRandomGenerator rng(99);
        for (int i = 0; i < 5000; ++i) {
            const QString text = randomMarkdown(rng, 40);
            const auto spans = MarkdownParser::spans(text);
            // Parsing the same text twice must give equal lists, so the parser keeps no state
            // between calls that changes its output.
            QCOMPARE(MarkdownParser::spans(text), spans);
            for (const MarkdownSpan &s : spans) {
                QVERIFY(s.range.location >= 0 && s.range.end() <= text.size());
                // Only codeBlock may be empty, as the empty-line-in-fence row shows.
                QVERIFY(s.range.length > 0 || s.style.kind() == MarkdownStyle::Kind::codeBlock);
                // An edge splits a pair when the unit at it is a low surrogate and the unit before
                // it is a high one. Edges at 0 and at text.size() are let through first, so
                // text[edge] and text[edge - 1] are never read out of range.
                for (qsizetype edge : {s.range.location, s.range.end()})
                    QVERIFY(edge == 0 || edge == text.size() || !text[edge].isLowSurrogate() ||
                            !text[edge - 1].isHighSurrogate());
            }
        }
    }

    // A note parsed block by block (as an editor holds it: cut at each line
    // feed), each block from the fence the one before it left open, gives
    // the spans of the whole note. Empty spans aside: the empty line between
    // a line separator and a line feed is no block.
    void blocksGiveTheWholeSpans()
    {
        QRandomGenerator rng(7);
        // The fences vary in character, length, indent and info string, so both the opening and
        // the closing logic get exercised.
        const QStringList fences = {QStringLiteral("```"), QStringLiteral("~~~"),
                                    QStringLiteral("  ```js"), QStringLiteral("~~~~")};
        auto visible = [](const QList<MarkdownSpan> &spans) {
            QList<MarkdownSpan> out;
            for (const MarkdownSpan &span : spans)
                if (span.range.length > 0) out.append(span);
            return out;
        };
        for (int i = 0; i < 3000; ++i) {
            QString text = randomMarkdown(rng, 40);
            // Fences are rare in random text: put some in.
            for (int f = rng.bounded(4); f > 0; --f) {
                const qsizetype at = rng.bounded(int(text.size()) + 1);
                text.insert(at, u'\n' + fences[rng.bounded(int(fences.size()))] + u'\n');
            }
            QList<MarkdownSpan> joined;
            // A zero means no fence is open. spans(block, fence) reads this value and leaves in it
            // the state after the block, which the next block starts from.
            char16_t fence = 0;
            qsizetype start = 0;
            for (const QStringView block : QStringView(text).split(u'\n')) {
                // The state before the block is kept so that fenceAfter can be checked against the
                // value spans left behind.
                const char16_t before = fence;
                for (const MarkdownSpan &span : MarkdownParser::spans(block, fence))
                    joined.append(MarkdownSpan(
                        span.style, TextRange{span.range.location + start, span.range.length}));
                // fenceAfter must compute the same state as the spans overload without building
                // any spans.
                QCOMPARE(MarkdownParser::fenceAfter(block, before), fence);
                // The extra 1 accounts for the line feed that split removed, so the offsets in
                // joined line up with the whole text.
                start += block.size() + 1;
            }
            // Zero-length spans are dropped on both sides before comparing, as the comment above
            // the test explains.
            QVERIFY2(visible(joined) == visible(MarkdownParser::spans(text)),
                     qPrintable(text.toHtmlEscaped()));
        }
    }

    void styleNamesAndPayloads()
    {
        // The name does not include the level. render is what appends it.
        QCOMPARE(MarkdownStyle::heading(3).name(), QLatin1StringView("heading"));
        // The linkUrl kind is named "linkURL", which is the spelling the expected strings use.
        QCOMPARE(MarkdownStyle(MarkdownStyle::Kind::linkUrl).name(), QLatin1StringView("linkURL"));
        // The checked flag and the heading level both take part in equality, so styles that differ
        // only in payload compare unequal.
        QVERIFY(MarkdownStyle::task(true) != MarkdownStyle::task(false));
        QVERIFY(MarkdownStyle::heading(1) != MarkdownStyle::heading(2));
        // Styles without that payload report neutral values: level 0 for a task, and unchecked for
        // bold.
        QCOMPARE(MarkdownStyle::task(true).level(), 0);
        QVERIFY(!MarkdownStyle(MarkdownStyle::Kind::bold).checked());
    }
};

// No QCoreApplication is created, so the test slots cannot rely on an event loop. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestMarkdownParser)
#include "tst_markdownparser.moc"
