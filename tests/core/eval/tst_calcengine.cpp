/*
 * Checks CalcEngine::evaluate on whole notes. Each result carries its line's text range, a display
 * text and a copy text. The tests compare these as rendered lines, as the last line's total, or as
 * raw ranges. Each CalcContext gets a fixed current instant, a time zone, a locale and one
 * currency rate, so rows that use the current time or convert currency are stable. The later tests
 * run the public evaluate and CalcEngine::Detail::evaluate with its precheck off over the fuzz
 * corpora, showing the quick refusal of lines never changes a result, and check the nesting limit
 * taken from CalcParser.
 */
#include "../../../fuzz/FuzzInput.h"
#include "core/calc/CalcParser.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/text/TextLines.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

CalcContext context(const char *locale, const char *zone)
{
    // The single USD rate of 1.25 is what turns 5 USD in EUR into 4.
    CurrencyRates rates(QStringLiteral("2025-03-11"),
                        QDateTime(QDate(2025, 3, 11), QTime(16, 0), Qt::UTC),
                        {{QStringLiteral("USD"), 1.25}});
    // A fixed instant keeps rows using today, now or until stable; the zone decides the local date
    // and clock it shows as.
    return CalcContext(QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                       CalcCalendar(QTimeZone(zone)), QString::fromLatin1(locale), rates);
}

// One line per result: "line number: display | copy".
QString render(QStringView text, const QList<CalcResult> &results)
{
    // Each result is matched to the line whose start equals its range's location, and the printed
    // number is 1-based. A result matching no line would print one past the last line.
    const auto lines = TextLines::split(text);
    QStringList out;
    for (const CalcResult &r : results) {
        qsizetype number = 0;
        while (number < lines.size() && lines[number].start != r.line.location)
            ++number;
        out << QStringLiteral("%1: %2 | %3").arg(number + 1).arg(r.display, r.copyText);
    }
    return out.join(QLatin1Char('\n'));
}

QString nnbsp(const char *s)
{
    // Expected texts write the narrow no-break space U+202F as an underscore. The rows use it for
    // digit grouping and before AM.
    return QString::fromUtf8(s).replace(QLatin1Char('_'), QChar(0x202F));
}

// Notes from the test tables and the fuzz corpora.
QList<QString> corpusNotes()
{
    QList<QString> notes;
    for (const char *name : {"calcengine", "calcparser", "markdown"}) {
        QDir dir(QStringLiteral(ONDREL_SOURCE_DIR "/fuzz/corpus/") + QLatin1StringView(name));
        for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            // calcengine corpus files are raw fuzzer inputs and go through fuzzText. The other
            // corpora hold plain UTF-8 notes. Files that cannot be opened are skipped.
            if (QLatin1StringView(name) == QLatin1StringView("calcengine"))
                notes << fuzzText(reinterpret_cast<const uint8_t *>(bytes.data()),
                                  size_t(bytes.size()));
            else
                notes << QString::fromUtf8(bytes);
        }
    }
    return notes;
}

} // namespace

class TestCalcEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        QTest::newRow("French budget")
            << "fr_FR"
            << "Europe/Paris"
            << QString::fromUtf8("Budget\nloyer = 850\ncourses = 320,50\nloyer + courses\n"
                                 "20 % de 1 250 €\nligne 2 * 2\nPrix : 12 * 3\n12:30\n42\ntotal\n"
                                 "\n5 + 5\ntotal\ntotal\nmoyenne")
            << nnbsp("2: 850 | 850\n3: 320,5 | 320,5\n4: 1_170,5 | 1170,5\n5: 250 € | 250\n"
                     "6: 1_700 | 1700\n7: 36 | 36\n10: 4_399 € | 4399\n12: 10 | 10\n13: 10 | 10");
        QTest::newRow("French lines of every kind")
            << "fr_FR"
            << "Europe/Paris"
            << QString::fromUtf8(
                   "Courses\n- [ ] 3 * 4\n- [x] pain 2,5\n> 10 % de 80\n1 000 000 / 3\n0,1 + 0,2\n"
                   "2^-1\nracine(2)\n1 h 30 en min\n10:00 - 8:30\n8:30 + 45 min\n"
                   "(17:30 - 9:00) * 1e300\ndu 12/3 au 15/3\njours jusqu'au 25/12\n14 mars\n"
                   "2024-03-01 12:30 to unix\n1700000000 en date\n#f80 en hsl\nrgb(255, 128, 0)\n"
                   "0xff en bin\n3 mois en jours\n100 °F en °C\n12/03/2024\n2024-03-12")
            << QString::fromUtf8("2: 12 | 12\n4: 8 | 8\n") + nnbsp("5: 333_333,33 | 333333,33\n") +
                   QString::fromUtf8(
                       "6: 0,3 | 0,3\n7: 0,5 | 0,5\n8: 1,41 | 1,41\n10: 1 h 30 | 1 h 30\n"
                       "11: 09:15 | 09:15\n12: 8,5E300 h | 8,5E300 h\n13: 3 jours | 3\n"
                       "14: 288 jours | 288\n") +
                   nnbsp("16: 1_709_292_600 | 1709292600\n") +
                   QString::fromUtf8("17: 2023-11-14 23:13:20 | 2023-11-14 23:13:20\n"
                                     "18: hsl(32, 100%, 50%) | hsl(32, 100%, 50%)\n"
                                     "20: 0b11111111 | 0b11111111\n21: 91,31 jours | 91,31\n"
                                     "22: 37,78 °C | 37,78");
        QTest::newRow("English sum note")
            << "en_US"
            << "America/New_York"
            << "sum\n# Groceries\nbread 2.50\nmilk = 1.25\nmilk * 4\n20% of "
               "50\ntotal\naverage\n---\n"
               "today + 1 day\nnow\nfrom 9:00 to 17:30\nhours until 18:00\n5 USD in EUR\n1,234.5\n"
               "1 234.5 + 1\n2 TB in GiB\nline 4 + 1\n"
            << "4: 1.25 | 1.25\n5: 5 | 5\n6: 10 | 10\n7: 18.75 | 18.75\n"
               "10: Thu, Mar 13, 2025 | Thu, Mar 13, 2025\n12: 8h 30m | 8h 30m\n"
               "13: 12 hours | 12\n14: 4 EUR | 4\n16: 1,235.5 | 1235.5\n"
               "17: 1,862.65 GiB | 1862.65\n18: 2.25 | 2.25";
        // X = 2 is found again by x * 10, giving 20, and 'Total: 3 * 4' is read as a labelled
        // expression, not as the total keyword.
        QTest::newRow("English clock and dates")
            << "en_US"
            << "America/New_York"
            << "rent = 1200\nfood = 450.75\nrent + food\n15% of 80\n5 km in m\n255 in hex\n"
               "0b101 + 1\n#ff8000 in hsl\n12/03/2024 + 3 weeks\n2024-01-15 to unix\n"
               "9:00 + 30 min\n17:30 - 9:00\n1e20 in hex\nTotal: 3 * 4\nX = 2\nx * 10"
            << QString::fromUtf8("1: 1,200 | 1200\n2: 450.75 | 450.75\n3: 1,650.75 | 1650.75\n"
                                 "4: 12 | 12\n5: 5,000 m | 5000\n6: 0xFF | 0xFF\n7: 6 | 6\n"
                                 "8: hsl(30, 100%, 50%) | hsl(30, 100%, 50%)\n"
                                 "9: Tue, Apr 2, 2024 | Tue, Apr 2, 2024\n"
                                 "10: 1,705,294,800 | 1705294800\n") +
                   nnbsp("11: 9:30_AM | 9:30_AM\n") +
                   "12: 8h 30m | 8h 30m\n14: 12 | 12\n15: 2 | 2\n16: 20 | 20";
    }
    void notes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, zone);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        const CalcContext ctx = context(locale.toLatin1().constData(), zone.toLatin1().constData());
        // The de_DE argument has no effect on these outputs; the context's locale decides, as
        // localeArgumentUnusedWithContext checks.
        QCOMPARE(render(note, CalcEngine::evaluate(note, QStringLiteral("de_DE"), ctx)), expected);
    }

    // What starts a new block and what enters it, seen through "total".
    void blocks_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("total"); // the last line's display, or "none"
        QTest::newRow("bare numbers enter") << "42\n8\ntotal"
                                            << "50";
        // 'café 2 fois 3' shows no result, but its last number 3 enters: 800 + 3 = 803.
        QTest::newRow("last number of prose enters") << "Loyer : 800\ncafé 2 fois 3\ntotal"
                                                     << "803";
        QTest::newRow("blank line resets") << "1\n\n2\ntotal"
                                           << "2";
        QTest::newRow("blank-only line resets") << "1\n \t\n2\ntotal"
                                                << "2";
        QTest::newRow("heading resets") << "1\n## Suite\n2\ntotal"
                                        << "2";
        QTest::newRow("rule resets") << "1\n---\n2\ntotal"
                                     << "2";
        QTest::newRow("quote does not reset") << "1\n> cite\n2\ntotal"
                                              << "3";
        // Lines between fence markers neither enter nor reset, so the 5 is left out: 1 + 2 = 3.
        QTest::newRow("fence lines skipped, no reset") << "1\n```\n5\n```\n2\ntotal"
                                                       << "3";
        // The first total resets the block, so only 4 follows and the second total is 4.
        QTest::newRow("aggregate resets") << "1\n2\ntotal\n4\ntotal"
                                          << "4";
        QTest::newRow("aggregate result does not enter") << "1\n2\ntotal\ntotal"
                                                         << "none";
        QTest::newRow("dates do not enter") << "12/03/2024 + 1 jour\n5\ntotal"
                                            << "5";
        QTest::newRow("clock times do not enter") << "9:00 + 1 h\n5\ntotal"
                                                  << "5";
        QTest::newRow("colours do not enter") << "#ff0000 en rgb\n5\ntotal"
                                              << "5";
        QTest::newRow("unix dates do not enter") << "0 en utc\n5\ntotal"
                                                 << "5";
        // 0x10 enters as 16, so 16 + 5 = 21.
        QTest::newRow("bases enter") << "0x10\n5\ntotal"
                                     << "21";
        QTest::newRow("clock durations enter") << "17:30 - 9:00\n2 * 1 h\ntotal"
                                               << "10h 30m";
        // The first line's 2 h plus 30 counted as a bare number gives 32 h, not 2.5 h.
        QTest::newRow("bare quantities enter as numbers") << "1 h * 2\n30 min\ntotal"
                                                          << "32 h";
        QTest::newRow("average") << "2\n4\n9\nmoyenne"
                                 << "5";
        QTest::newRow("keyword line skipped") << "sum\n3\ntotal"
                                              << "3";
        QTest::newRow("no keyword: first line counts") << "3\n4\ntotal"
                                                       << "7";
        // Kilometres and kilograms cannot be added, so total gives no result.
        QTest::newRow("incompatible units") << "1 km * 2\n1 kg * 2\ntotal"
                                            << "none";
    }
    void blocks()
    {
        QFETCH(QString, note);
        QFETCH(QString, total);
        const auto results = CalcEngine::evaluate(note, {}, context("en_US", "UTC"));
        const qsizetype lastStart = TextLines::split(note).last().start;
        QString got = QStringLiteral("none");
        // The last result counts only when it belongs to the last line; otherwise the total
        // produced nothing.
        if (!results.isEmpty() && results.last().line.location == lastStart)
            got = results.last().display;
        QCOMPARE(got, total);
    }

    void lineRanges()
    {
        // CR LF, U+2028, U+0085, U+2029 and LF each end a line. '- [ ] 3 * 4' spans 0 to 11 with
        // its checkbox, CR LF moves the next start to 13, and '> 5 * 5' at 25 keeps its quote
        // marker in a length of 7.
        const QString note = u16(u"- [ ] 3 * 4\r\n2 + 2\u20281 + 1\u0085> 5 * 5\u2029x = 1\n");
        const auto results = CalcEngine::evaluate(note, {}, context("en_US", "UTC"));
        QList<TextRange> ranges;
        for (const CalcResult &r : results)
            ranges << r.line;
        QCOMPARE(ranges, (QList<TextRange>{{0, 11}, {13, 5}, {19, 5}, {25, 7}, {33, 5}}));
    }

    void emptyNotes()
    {
        QVERIFY(CalcEngine::evaluate(u"", {}, context("en_US", "UTC")).isEmpty());
        // A note made only of blank lines gives no result.
        QVERIFY(CalcEngine::evaluate(u"\n \n\t\n", {}, context("en_US", "UTC")).isEmpty());
    }

    void localeArgumentUnusedWithContext()
    {
        const QString note = QStringLiteral("1234,5 * 2");
        const auto fr =
            CalcEngine::evaluate(note, QStringLiteral("en_US"), context("fr_FR", "UTC"));
        QCOMPARE(fr.size(), 1);
        // In fr_FR the comma is the decimal mark, so 1234,5 * 2 is 2469, grouped with a narrow
        // no-break space.
        QCOMPARE(fr[0].display, nnbsp("2_469"));
    }

    // Each call starts afresh, and the cheap refusal of lines never changes
    // a result.
    void independentOfHistoryAndPrecheck()
    {
        QList<QString> notes = corpusNotes();
        notes << QStringLiteral("x = 5\nx * 2\nPenser à x.\nx\ntotal des x\nx mod 3\nx x 2");
        notes << QStringLiteral(
            "pi x 2\ne * 2\nligne 1\nline1 + 1\nhier à demain\njours depuis hier");
        const CalcContext ctx = context("fr_FR", "Europe/Paris");
        CalcEngine::Detail::Options off;
        off.precheck = false;
        for (const QString &note : std::as_const(notes)) {
            // A second call with the same context must return an equal list, so no state carries
            // over between calls.
            const auto first = CalcEngine::evaluate(note, {}, ctx);
            const auto why =
                qPrintable(QString::fromLatin1(note.left(200).toUtf8().toPercentEncoding()));
            QVERIFY2(CalcEngine::evaluate(note, {}, ctx) == first, why);
            // With precheck off every line is fully parsed, so equal results show that the refusal
            // never alters an answer.
            QVERIFY2(CalcEngine::Detail::evaluate(note, ctx, true, off) == first, why);
            for (const CalcResult &r : first) {
                // Each range lies inside the note, and neither edge falls between the halves of a
                // surrogate pair.
                QVERIFY(r.line.location >= 0 && r.line.end() <= note.size());
                for (qsizetype edge : {r.line.location, r.line.end()})
                    QVERIFY(edge == 0 || edge == note.size() || !note[edge].isLowSurrogate() ||
                            !note[edge - 1].isHighSurrogate());
            }
        }
    }

    // Every line of the corpora, alone and after assignments that make its
    // words variables, with and without the refusal.
    void precheckOnEveryCorpusLine()
    {
        const CalcContext ctx = context("en_US", "UTC");
        CalcEngine::Detail::Options off;
        off.precheck = false;
        for (const QString &note : corpusNotes()) {
            for (const TextLines::Line &line : TextLines::split(note)) {
                const QString text = line.content(note).toString();
                QString withVariables;
                // The first three words are each set to 2, so a line of words is also tried where
                // those words are variables.
                for (const QString &word :
                     text.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 3))
                    withVariables += word + QStringLiteral(" = 2\n");
                for (const QString &n : {text, withVariables + text}) {
                    if (CalcEngine::Detail::evaluate(n, ctx, true) !=
                        CalcEngine::Detail::evaluate(n, ctx, true, off))
                        QFAIL(qPrintable(QString::fromLatin1(n.toUtf8().toPercentEncoding())));
                }
            }
        }
    }

    // Nesting the parser refuses is refused by the scan, before the parser
    // unwinds every level; one level less is still evaluated.
    void precheckRefusesTooDeepNesting_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::newRow("parentheses") << "("
                                     << ")";
        QTest::newRow("function calls") << "sqrt("
                                        << ")";
    }
    void precheckRefusesTooDeepNesting()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        const CalcContext ctx = context("en_US", "UTC");
        CalcEngine::Detail::Options off;
        off.precheck = false;
        for (const int depth : {CalcParser::maxDepth - 1, CalcParser::maxDepth}) {
            // At depth d this is d openers, then 1+1, then d closers; maxDepth - 1 stays within
            // the limit and maxDepth does not.
            const QString expression =
                open.repeated(depth) + QStringLiteral("1+1") + close.repeated(depth);
            const bool tooDeep = depth == CalcParser::maxDepth;
            // certainlyFails refuses exactly the depth the parser refuses, and both paths give no
            // result at maxDepth and one result below it.
            QCOMPARE(CalcEngine::Detail::certainlyFails(expression, {}), tooDeep);
            for (const auto &options : {CalcEngine::Detail::Options(), off})
                QCOMPARE(CalcEngine::Detail::evaluate(expression, ctx, true, options).size(),
                         tooDeep ? 0 : 1);
        }
    }

    void looksLikeDate()
    {
        // A full day, month and year counts even with blanks around it; a day and month alone do
        // not.
        QVERIFY(CalcEngine::looksLikeDate(u" 12/03/2024 "));
        QVERIFY(!CalcEngine::looksLikeDate(u"12/03"));
    }

    void clockDurationTexts()
    {
        // 5400 seconds shows as 1 h 30. The language part chooses the style, so fr_CA gives the
        // French form and en_FR the English one.
        QCOMPARE(CalcEngine::formatClockDuration(5400, QStringLiteral("fr_CA")),
                 QStringLiteral("1 h 30"));
        QCOMPARE(CalcEngine::formatClockDuration(5400, QStringLiteral("en_FR")),
                 QStringLiteral("1h 30m"));
        // -29 shows as 0 min, while 1e30 gives no text at all.
        QCOMPARE(CalcEngine::formatClockDuration(-29, QStringLiteral("fr")),
                 QStringLiteral("0 min"));
        QCOMPARE(CalcEngine::formatClockDuration(1e30, QStringLiteral("fr")), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestCalcEngine)
#include "tst_calcengine.moc"
