/*
 * Tests the pieces behind note keywords: NoteKeyword detection and tables, FenceTracker's fence
 * state, and KeywordCalculator's structural-line test, stripping, number extraction and date
 * check. It also tests KeywordFormatter's number text. Most slots pair a _data table with a slot
 * that fetches one row and compares one result. agreesWithPatterns runs fuzz-corpus lines and
 * 30000 random lines through the hand-written KeywordCalculator functions and the KeywordPatterns
 * references, and stops at the first disagreement. formatAgreesWithIcu and noGroupingInAnyLocale
 * hold KeywordFormatter to ICU across many locales, and colorFunctionCaseClosure asks ICU which
 * characters fold onto the colour-function letters.
 */
#include "../../../fuzz/FuzzInput.h"
#include "core/calc/CalcColor.h"
#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordFormatter.h"
#include "core/eval/NoteKeyword.h"
#include "core/text/CharClass.h"
#include "core/text/TextLines.h"
#include "reference/KeywordPatterns.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <unicode/dcfmtsym.h>
#include <unicode/uniset.h>

#include <cmath>

// Lets the optional types serve as table columns and QFETCH targets.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Wraps a UTF-16 literal in a QString for rows with non-ASCII characters.
QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Lines over the characters the classification cares about.
QString randomLine(QRandomGenerator &rng, int maxAtoms)
{
    // Atoms mix Markdown markers, task boxes, digit runs, separators, colour function names and a
    // hex colour with lookalikes. The lookalikes include the U+2212 minus, no-break, narrow and em
    // spaces, Arabic-Indic and mathematical digits, long s, vertical tab, NEL and a lone low
    // surrogate.
    static const QList<QString> atoms = {" ",
                                         "\t",
                                         "#",
                                         "-",
                                         "*",
                                         "_",
                                         ">",
                                         "+",
                                         "[",
                                         "]",
                                         "x",
                                         "X",
                                         "1",
                                         "23",
                                         "456",
                                         ".",
                                         ",",
                                         "/",
                                         "a",
                                         "v",
                                         "rgb",
                                         "RGBA",
                                         "hsl",
                                         "(",
                                         ")",
                                         "€",
                                         "e",
                                         "`",
                                         "~",
                                         "1.",
                                         "- [x] ",
                                         "> ",
                                         u16(u"\u2212"),
                                         u16(u"\u00a0"),
                                         u16(u"\u202f"),
                                         u16(u"\u0663"),
                                         u16(u"\U0001D7CE"),
                                         u16(u"\u017f"),
                                         u16(u"\u000b"),
                                         u16(u"\u0085"),
                                         u16(u"\u2003"),
                                         QString(QChar(0xDC00)),
                                         "#ff0000"};
    QString s;
    // bounded(maxAtoms + 1) yields 0 to maxAtoms atoms, so empty lines occur too.
    const int n = int(rng.bounded(maxAtoms + 1));
    for (int i = 0; i < n; ++i)
        s += atoms[rng.bounded(int(atoms.size()))];
    return s;
}

// Gathers the lines of every file in the markdown and calcengine fuzz corpora, with files read in
// name order and their bytes turned into text by fuzzText, so the list is the same on each run.
QList<QString> corpusLines()
{
    QList<QString> lines;
    for (const char *name : {"markdown", "calcengine"}) {
        // ONDREL_SOURCE_DIR is joined to the literal at compile time, so it must expand to a
        // string literal.
        QDir dir(QStringLiteral(ONDREL_SOURCE_DIR "/fuzz/corpus/") + QLatin1StringView(name));
        for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            // A file that cannot be opened is skipped rather than failing the test.
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            const QString text =
                fuzzText(reinterpret_cast<const uint8_t *>(bytes.data()), size_t(bytes.size()));
            for (const TextLines::Line &line : TextLines::split(text))
                if (line.contentLength() < 2000) lines << line.content(text).toString();
        }
    }
    return lines;
}

// Stricter than ==: 0.0 and -0.0 differ by sign bit, any two NaNs count as the same, and two empty
// optionals match. For example, +0 against -0 fails here though == would pass.
bool sameValue(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || (*a == *b && std::signbit(*a) == std::signbit(*b)) ||
           (std::isnan(*a) && std::isnan(*b));
}

// Seventeen significant digits tell any two distinct doubles apart, so comparing these strings
// compares the numbers; -0 keeps its sign, and none marks an empty result.
QString show(std::optional<double> v)
{
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("none");
}

} // namespace

class TestKeywordCalculator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the first line counts. Blanks and a no-break space around one word are trimmed, case is
    // ignored, and CR LF and U+2028 end the line. A colon, a plural, a list marker, a second word
    // or a trailing vertical tab each prevent a match.
    void detect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyword"); // -1: none
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("empty first line") << "\nsum" << -1;
        QTest::newRow("colon") << "list:" << -1;
        QTest::newRow("list item") << "- list" << -1;
        QTest::newRow("two words") << "sum total" << -1;
        QTest::newRow("plural") << "listes" << -1;
        QTest::newRow("padded French") << "  Liste  \n- [ ] a" << int(NoteKeyword::list);
        QTest::newRow("capitals") << "SOMME" << int(NoteKeyword::sum);
        QTest::newRow("tab and no-break space") << u16(u"\tMoyenne\u00a0") << int(NoteKeyword::avg);
        QTest::newRow("compte over CR LF") << "compte\r\n1" << int(NoteKeyword::count);
        QTest::newRow("ends at U+2028") << u16(u"avg\u2028x") << int(NoteKeyword::avg);
        QTest::newRow("vertical tab is no trim") << "sum\v" << -1;
        // Full lower-casing makes the dotted capital I two code points.
        QTest::newRow("dotted capital I") << u16(u"L\u0130ST") << -1;
    }
    // detect returns an optional keyword; it is mapped to int so an absent keyword compares as -1.
    void detect()
    {
        QFETCH(QString, text);
        QFETCH(int, keyword);
        const auto k = NoteKeyword::detect(text);
        QCOMPARE(k ? int(*k) : -1, keyword);
    }

    // Pins each keyword's raw name and aliases in allCases order, the French title and summaries,
    // and that fromRawValue accepts only the exact lower-case raw name, not an alias or another
    // case.
    void keywordTables()
    {
        QStringList raw;
        for (NoteKeyword k : NoteKeyword::allCases())
            raw << k.rawValue() + QLatin1Char(':') + k.aliases().join(QLatin1Char('/'));
        QCOMPARE(
            raw.join(QLatin1Char(' ')),
            QStringLiteral("list:list/liste sum:sum/somme avg:avg/moyenne count:count/compte"));
        QCOMPARE(NoteKeyword(NoteKeyword::list).title(), QStringLiteral("Liste de tâches"));
        QCOMPARE(NoteKeyword(NoteKeyword::list).summary(),
                 QStringLiteral("Chaque ligne devient une case ; les cochées descendent"));
        QCOMPARE(NoteKeyword(NoteKeyword::count).summary(),
                 QStringLiteral("Compte les lignes non vides"));
        QCOMPARE(NoteKeyword::fromRawValue(u"avg"), std::optional<NoteKeyword>(NoteKeyword::avg));
        QVERIFY(!NoteKeyword::fromRawValue(u"moyenne"));
        QVERIFY(!NoteKeyword::fromRawValue(u"AVG"));
    }

    // Fence lines are never content, nor is anything between an opening fence and its close. A
    // tilde fence does not close a backtick one, a longer backtick run does, indentation mixing a
    // tab and spaces still counts, two backticks open nothing, and an unclosed fence hides every
    // later line.
    void fences_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("content"); // one letter per line: c content, - not
        QTest::newRow("backtick block") << QStringList{"a", "```js", "b", "```", "c"} << "c---c";
        QTest::newRow("tilde inside backticks")
            << QStringList{"```", "~~~", "x", "````", "y"} << "----c";
        QTest::newRow("indented with tab and spaces")
            << QStringList{" \t```", "x", "\t ```"} << "---";
        QTest::newRow("two backticks") << QStringList{"``", "x"} << "cc";
        QTest::newRow("never closed") << QStringList{"~~~", "a", "b"} << "---";
    }
    // One tracker sees the lines in order, since whether a line is content depends on the fences
    // before it.
    void fences()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, content);
        FenceTracker tracker;
        QString got;
        for (const QString &line : lines)
            got += tracker.isContent(line) ? QLatin1Char('c') : QLatin1Char('-');
        QCOMPARE(got, content);
    }

    // Blanks are spaces and tabs only, a heading needs a space after its hashes and under four
    // leading spaces, and --- and * * * count as rules; in these rows only quote lines differ
    // between the two columns.
    void structural_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("withQuotes");
        QTest::newRow("empty") << "" << true << true;
        QTest::newRow("blanks") << " \t " << true << true;
        QTest::newRow("no-break space is no blank") << u16(u"\u00a0") << false << false;
        QTest::newRow("heading") << "# Titre" << true << true;
        QTest::newRow("hashes glued") << "#Titre" << false << false;
        QTest::newRow("indented heading") << "   ## a" << true << true;
        QTest::newRow("four spaces") << "    # a" << false << false;
        QTest::newRow("rule") << "---" << true << true;
        QTest::newRow("spaced stars") << "* * *" << true << true;
        QTest::newRow("quote") << "> cite" << false << true;
        QTest::newRow("indented quote") << "\t>x" << false << true;
        QTest::newRow("prose") << "Loyer 800" << false << false;
    }
    // The second argument decides whether a leading > makes the line structural.
    void structural()
    {
        QFETCH(QString, line);
        QFETCH(bool, plain);
        QFETCH(bool, withQuotes);
        QCOMPARE(KeywordCalculator::isStructural(line, false), plain);
        QCOMPARE(KeywordCalculator::isStructural(line, true), withQuotes);
    }

    // Rows give the content left after quote markers, one list marker and a task box are stripped,
    // plus the task state: true for [x] or [X], false for [ ], empty with no box. A box must be
    // followed by a blank or the line end, the blank after it stays in the content, and
    // indentation is kept when no marker is removed.
    void strip_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("content");
        QTest::addColumn<std::optional<bool>>("task");
        QTest::newRow("quoted checked task") << "> - [x] e"
                                             << " e" << std::optional<bool>(true);
        QTest::newRow("bullet") << "- d"
                                << "d" << std::optional<bool>();
        QTest::newRow("open box") << "* [ ] 3 * 4"
                                  << " 3 * 4" << std::optional<bool>(false);
        QTest::newRow("capital X") << "1. [X]"
                                   << "" << std::optional<bool>(true);
        QTest::newRow("nested quotes") << " >> > 12"
                                       << "12" << std::optional<bool>();
        QTest::newRow("box needs a blank") << "- [x]y"
                                           << "[x]y" << std::optional<bool>();
        QTest::newRow("no list") << "plain [x] a"
                                 << "plain [x] a" << std::optional<bool>();
        QTest::newRow("indent kept without marker") << "  a"
                                                    << "  a" << std::optional<bool>();
    }
    // Content is checked both as the returned view and as line sliced at contentStart, so the
    // offset must point at the text the view holds.
    void strip()
    {
        QFETCH(QString, line);
        QFETCH(QString, content);
        QFETCH(std::optional<bool>, task);
        const auto s = KeywordCalculator::strip(line);
        QCOMPARE(s.content.toString(), content);
        QCOMPARE(s.task, task);
        QCOMPARE(line.sliced(s.contentStart), content);
    }

    // value takes the last number in the content. A number glued to a letter, a colour literal or
    // function, or a full date gives none. Groups split by a space, no-break or narrow space join,
    // and a lone comma or point is a decimal mark.
    void value_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<std::optional<double>>("value");
        using V = std::optional<double>;
        QTest::newRow("glued to a letter") << "v1.2" << V();
        QTest::newRow("unit after") << "3 kg" << V(3);
        QTest::newRow("last of two") << "a 3 b 4" << V(4);
        QTest::newRow("space groups") << "1 234,5" << V(1234.5);
        QTest::newRow("no-break space groups") << u16(u"1\u00a0234,5") << V(1234.5);
        QTest::newRow("narrow space groups") << u16(u"total 1\u202f234,5") << V(1234.5);
        QTest::newRow("point is decimal") << "1.234" << V(1.234);
        QTest::newRow("comma is decimal") << "1,5" << V(1.5);
        QTest::newRow("minus sign") << u16(u"\u22123") << V(-3);
        QTest::newRow("plus sign") << "+7" << V(7);
        QTest::newRow("euro") << "12 €" << V(12);
        QTest::newRow("colour literal") << " #ff0000 " << V();
        QTest::newRow("colour function") << "rgb(1, 2, 3)" << V();
        QTest::newRow("colour function, capitals, space") << "HSL (1, 2%, 3%)" << V();
        QTest::newRow("long s in hsl") << u16(u"h\u017fl(1,2,3)") << V();
        QTest::newRow("slash date") << "12/03/2024" << V();
        QTest::newRow("dotted date") << " 1.5.2024\t" << V();
        // Mixed separators are not a date, so the last number, 2024, is taken.
        QTest::newRow("mixed separators count") << "12/03-2024" << V(2024);
        // Two groups are not a date either; 12/03 yields its last number, 3.
        QTest::newRow("two groups only") << "12/03" << V(3);
        // A minus between digits is not a sign, so 5-3 gives 3, unlike the leading U+2212 above.
        QTest::newRow("minus between digits") << "5-3" << V(3);
        // A group after a space takes three digits, so 1 2345 yields 1234, not 12345 or 5.
        QTest::newRow("group then digit") << "1 2345" << V(1234);
        // A four-digit run cannot head a group, so 1234 567 stays two numbers and the last, 567,
        // wins.
        QTest::newRow("four-digit run is not grouped") << "1234 567" << V(567);
        QTest::newRow("nothing") << "Loyer" << V();
        // Only ASCII digits count: Arabic-Indic digits give no number, and as the fraction after
        // 1. they make the whole text give none.
        QTest::newRow("Arabic-Indic digits do not convert") << u16(u"\u0663\u0664") << V();
        QTest::newRow("other-script fraction") << u16(u"1.\u0663") << V();
        // Four hundred nines overflow a double and give infinity with the sign kept, not an empty
        // result.
        QTest::newRow("huge") << QString(400, u'9') << V(INFINITY);
        QTest::newRow("negative huge") << QStringLiteral("-") + QString(400, u'9') << V(-INFINITY);
        QTest::newRow("task value") << "7" << V(7);
    }
    // Compares printed forms so a failure shows both numbers, with signed zero and infinity
    // visible.
    void value()
    {
        QFETCH(QString, content);
        QFETCH(std::optional<double>, value);
        QCOMPARE(show(KeywordCalculator::value(content)), show(value));
    }

    // Three-group and four-group forms with one repeated separator pass after horizontal blanks
    // are trimmed, and so does a trailing vertical tab. Two groups, mixed separators, a trailing
    // separator or a letter fail.
    void looksLikeDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("date");
        QTest::newRow("ISO") << "2024-03-12" << true;
        QTest::newRow("slashes, blanks") << " 12/03/2024 " << true;
        QTest::newRow("four groups") << "1.2.3.4" << true;
        QTest::newRow("two groups") << "12/03" << false;
        QTest::newRow("mixed") << "1-2/3" << false;
        QTest::newRow("trailing separator") << "1-2-3-" << false;
        QTest::newRow("final vertical tab") << "1-2-3\v" << true;
        QTest::newRow("letter") << "1-2-3a" << false;
    }
    // Holds the hand-written check and the dateLike reference to the same answer; the pattern is
    // given the text already trimmed of horizontal blanks.
    void looksLikeDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, date);
        QCOMPARE(KeywordCalculator::looksLikeDate(text), date);
        QCOMPARE(
            KeywordPatterns::dateLike().contains(CharClass::trimmedHorizontal(QStringView(text))),
            date);
    }

    // The hand-written matchers agree with the patterns.
    void agreesWithPatterns()
    {
        // Corpus lines come first, then 30000 random lines of up to 10 atoms from a fixed seed, so
        // failures repeat.
        QList<QString> lines = corpusLines();
        QRandomGenerator rng(424242);
        for (int i = 0; i < 30000; ++i)
            lines << randomLine(rng, 10);
        for (const QString &line : std::as_const(lines)) {
            const auto why = [&](const char *what) {
                return qPrintable(QStringLiteral("%1 differs on %2")
                                      .arg(QLatin1StringView(what),
                                           QString::fromLatin1(line.toUtf8().toPercentEncoding())));
            };
            // isStructural must agree with quotes both ignored and counted.
            for (bool quotes : {false, true})
                if (KeywordCalculator::isStructural(line, quotes) !=
                    KeywordPatterns::isStructural(line, quotes))
                    QFAIL(why("isStructural"));
            const auto fast = KeywordCalculator::strip(line);
            const auto reference = KeywordPatterns::strip(line);
            // strip must agree on where content starts and on the task state.
            if (fast.contentStart != reference.contentStart || fast.task != reference.task)
                QFAIL(why("strip"));
            // KeywordPatterns::value takes the colour decision as an argument while
            // KeywordCalculator::value takes only the line, so the test derives it from the
            // trimmed line with CalcColor::parse.
            const QString trimmed = CharClass::trimmedHorizontal(QStringView(line)).toString();
            const bool colour = CalcColor::parse(trimmed).has_value();
            // sameValue instead of == so signed zeros must match and NaN equals NaN.
            if (!sameValue(KeywordCalculator::value(line), KeywordPatterns::value(line, colour)))
                QFAIL(why("value"));
            // The reference date pattern gets the trimmed line, as in looksLikeDate.
            if (KeywordCalculator::looksLikeDate(line) !=
                KeywordPatterns::dateLike().contains(trimmed))
                QFAIL(why("looksLikeDate"));
        }
    }

    // Only these characters match the colour functions' letters when case is
    // ignored.
    void colorFunctionCaseClosure()
    {
        // For each of r, g, b, a, h, s and l, ICU's case-insensitive closure must hold the letter
        // and its ASCII capital, letter - 32. For s it must also hold U+017F, long s.
        for (char16_t letter : {u'r', u'g', u'b', u'a', u'h', u's', u'l'}) {
            icu::UnicodeSet set;
            set.add(letter);
            set.closeOver(USET_CASE_INSENSITIVE);
            QString expected = QString(QChar(letter)) + QChar(letter - 32);
            if (letter == u's') expected += QChar(0x017F);
            // Checking the size before membership makes the set equal the expected characters,
            // with nothing extra.
            QCOMPARE(set.size(), int(expected.size()));
            for (QChar c : expected)
                QVERIFY(set.contains(c.unicode()));
        }
    }

    // Numbers of one or more keep at most two decimals, and 0.123456 gives 0,1235. The exponent
    // form starts at 1e15 and below 0.0001. Negative zero prints as 0, fr-FR works like fr_FR, and
    // infinity prints as the infinity sign.
    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("grouping");
        QTest::addColumn<QString>("text");
        QTest::newRow("fr grouped") << 1234.567 << "fr_FR" << true << u16(u"1\u202f234,57");
        QTest::newRow("fr ungrouped") << 1234.567 << "fr_FR" << false << "1234,57";
        QTest::newRow("fr tag form") << 1234.567 << "fr-FR" << true << u16(u"1\u202f234,57");
        QTest::newRow("fr below one") << 0.123456 << "fr_FR" << true << "0,1235";
        QTest::newRow("fr scientific") << 2.5e15 << "fr_FR" << true << "2,5E15";
        QTest::newRow("en grouped") << 1234567.891 << "en_US" << true << "1,234,567.89";
        QTest::newRow("en tiny") << 0.00001 << "en_US" << true << "1E-5";
        QTest::newRow("en tiny, rounded mantissa")
            << -0.000012345 << "en_US" << true << "-1.234E-5";
        // 999999999999999 stays plain and grouped, while 1e15 in the next row switches to the
        // exponent form.
        QTest::newRow("just below the exponent")
            << 999999999999999.0 << "en_US" << true << "999,999,999,999,999";
        QTest::newRow("at the exponent") << 1e15 << "en_US" << true << "1E15";
        QTest::newRow("smallest plain") << 0.0001 << "en_US" << true << "0.0001";
        // 2.345 is rounded from its shortest decimal form, not its binary value, and the tie goes
        // to the even digit, 4; for the same reason 1.125 gives 1.12 and 2.355 goes up to 2.36.
        QTest::newRow("half-even of the shortest decimal") << 2.345 << "en_US" << true << "2.34";
        QTest::newRow("1.125") << 1.125 << "en_US" << true << "1.12";
        QTest::newRow("2.355") << 2.355 << "en_US" << true << "2.36";
        // 0.99999 rounds to two decimals as 1.00 and the trailing zeros are dropped, giving 1.
        QTest::newRow("rounds up to one") << 0.99999 << "en_US" << true << "1";
        QTest::newRow("negative zero") << -0.0 << "fr_FR" << true << "0";
        QTest::newRow("negative") << -1234.5 << "en_US" << false << "-1234.5";
        QTest::newRow("whole") << 42.0 << "fr_FR" << true << "42";
        QTest::newRow("infinity") << double(INFINITY) << "en_US" << true << u16(u"\u221e");
    }
    void format()
    {
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(bool, grouping);
        QFETCH(QString, text);
        QCOMPARE(KeywordFormatter::format(value, locale, grouping), text);
    }

    // format() writes the plain styles directly where that gives ICU's
    // texts; it must agree with ICU on every value, in every locale.
    void formatAgreesWithIcu()
    {
        // Fixed values cover zeros of both signs, decimal ties not exact in binary such as 1.005
        // and 2.675, the edges of plain notation, the smallest subnormal, the largest finite
        // double, both infinities and NaN.
        QList<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.5,
                                2.5,
                                3.5,
                                0.125,
                                1.005,
                                2.675,
                                1e15,
                                9.99999e14,
                                999999999999999.9,
                                0.0001,
                                0.00009999,
                                0.99995,
                                0.99994999,
                                -999.995,
                                123456.785,
                                1e-300,
                                5e-324,
                                1.7976931348623157e308,
                                double(INFINITY),
                                -double(INFINITY),
                                double(NAN)};
        // Each iteration adds four values. The first spans mantissas up to a million scaled by
        // 10^-14 to 10^9, and the last is a fraction times a power of ten from 10^-5 to 10^14.
        QRandomGenerator rng(2025);
        for (int i = 0; i < 5000; ++i) {
            const double mantissa = double(rng.bounded(2000000)) - 1000000.0;
            const int scale = int(rng.bounded(24)) - 8;
            values << mantissa * std::pow(10.0, scale - 6);                // many decimals
            values << (double(rng.bounded(100000)) + 0.5) / 100.0;         // ties at 2 places
            values << (double(rng.bounded(10000)) + 0.5) / 10000.0 / 10.0; // ties at 4 places
            values << rng.generateDouble() * std::pow(10.0, int(rng.bounded(20)) - 5);
        }
        // A mix of separators, digit groupings and scripts, plus C and xx_YY, which is not a real
        // locale, so the two paths are compared well beyond en_US.
        for (const char *id :
             {"en_US", "fr_FR", "fr_CH", "de_DE", "de_CH", "es_ES", "it_IT", "nl_NL",
              "sv_SE", "pl_PL", "ru_RU", "pt_BR", "hi_IN", "en_IN", "ar_EG", "ar",
              "fa_IR", "he_IL", "ja_JP", "zh_CN", "C",     "xx_YY"}) {
            const QString locale = QLatin1StringView(id);
            for (double v : std::as_const(values))
                for (bool grouping : {false, true})
                    if (KeywordFormatter::format(v, locale, grouping) !=
                        KeywordFormatter::Detail::formatWithIcu(v, locale, grouping))
                        QFAIL(qPrintable(QStringLiteral("%1 %2 %3")
                                             .arg(QLatin1StringView(id))
                                             .arg(v, 0, 'g', 17)
                                             .arg(grouping)));
        }
    }

    // For each locale, takes ICU's grouping separator and requires that 1234567.25 contains it
    // when formatted with grouping and lacks it without.
    void noGroupingInAnyLocale()
    {
        for (const char *id : {"en_US", "fr_FR", "fr_CH", "de_DE", "de_CH", "es_ES", "it_IT",
                               "hi_IN", "ar_EG", "ja_JP", "ru_RU", "pt_BR"}) {
            UErrorCode status = U_ZERO_ERROR;
            icu::DecimalFormatSymbols symbols(icu::Locale(id), status);
            QVERIFY(U_SUCCESS(status));
            const icu::UnicodeString sep =
                symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
            // ICU's UnicodeString is UTF-16, so its buffer converts to QString unit for unit.
            const QString separator(reinterpret_cast<const QChar *>(sep.getBuffer()), sep.length());
            const QString grouped =
                KeywordFormatter::format(1234567.25, QLatin1StringView(id), true);
            const QString plain =
                KeywordFormatter::format(1234567.25, QLatin1StringView(id), false);
            QVERIFY2(grouped.contains(separator), id);
            QVERIFY2(!plain.contains(separator), id);
        }
    }
};

// Generates main for the test object without creating an application object.
QTEST_APPLESS_MAIN(TestKeywordCalculator)
#include "tst_keywordcalculator.moc"
