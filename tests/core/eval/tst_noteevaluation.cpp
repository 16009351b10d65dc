#include "core/calc/CurrencyRates.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/NoteEvaluation.h"
#include "reference/NoteEvaluationReference.h"
#include "support/CalcTestSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

namespace {

CalcContext fixedContext()
{
    CalcContext context = CalcTestSupport::context(QDate(2025, 3, 1), QTime(10, 0));
    context.rates = CurrencyRates(QStringLiteral("2025-02-28"),
                                  QDateTime(QDate(2025, 2, 28), QTime(16, 0), QTimeZone::utc()),
                                  {{QStringLiteral("USD"), 1.1}});
    return context;
}

// Lines that compute, read and change what later lines see: variables,
// labels, references by number, the block words, fences, structural lines,
// the clock, tasks and prose.
const QStringList &vocabulary()
{
    static const QStringList words = {"x = 3",
                                      "x = 5",
                                      "y = x * 2",
                                      "x * 2",
                                      "y + 1",
                                      "prix : 12 * 3",
                                      "line1 * 2",
                                      "ligne 3 + 1",
                                      "sum",
                                      "total * 2",
                                      "moyenne",
                                      "",
                                      "# Titre",
                                      "---",
                                      "```",
                                      "~~~",
                                      "12",
                                      "lait 2,50",
                                      "- [ ] a 3",
                                      "- [x] b 4",
                                      "> 7 + 1",
                                      "now",
                                      "today + 3 days",
                                      "#ff0000",
                                      "0x1F",
                                      "10 EUR en USD",
                                      "2 h 30 min",
                                      "Loyer 850 + 120",
                                      "prose sans rien",
                                      "a = sum",
                                      "x",
                                      "z = y + x",
                                      "3 + 4",
                                      "mardi",
                                      "1/2/2025"};
    return words;
}

const QStringList firstLines = {"sum", "liste", "moyenne", "compte", "notes", "x = 1", ""};

// What the user sees of an evaluation: each result's line, display and copy
// texts; the entries of a results column (the results, and in a sum or
// average note the number each other line adds); the summary, and what the
// footer shows of it.
QString describe(const QList<CalcResult> &results, const QList<CalcResult> &shown,
                 const std::optional<KeywordSummary> &summary,
                 const std::optional<KeywordSummary::Totals> &totals)
{
    QString out;
    for (const CalcResult &r : results)
        out += QStringLiteral("%1:%2 %3 | %4\n")
                   .arg(r.line.location)
                   .arg(r.line.length)
                   .arg(r.display, r.copyText);
    out += QStringLiteral("shown:");
    for (const CalcResult &r : shown)
        out += QStringLiteral(" %1:%2 %3 | %4")
                   .arg(r.line.location)
                   .arg(r.line.length)
                   .arg(r.display, r.copyText);
    if (summary) {
        out += QStringLiteral("\nsummary %1 %2 %3:")
                   .arg(int(summary->keyword))
                   .arg(summary->itemCount)
                   .arg(summary->checkedCount);
        for (const LineValue &v : summary->values)
            out += QStringLiteral(" %1=%2").arg(v.line.location).arg(v.value);
    }
    if (totals) {
        out += QStringLiteral("\nfooter %1 %2 %3 %4")
                   .arg(int(totals->keyword))
                   .arg(totals->itemCount)
                   .arg(totals->checkedCount)
                   .arg(totals->result ? QString::number(*totals->result, 'g', 17)
                                       : QStringLiteral("none"));
    }
    return out;
}

// What the full evaluation shows for `text`.
QString full(const QString &text, const CalcContext &context, bool calculations)
{
    const QList<CalcResult> results =
        calculations ? CalcEngine::evaluate(text, context.locale, context) : QList<CalcResult>();
    const std::optional<KeywordSummary> summary = KeywordCalculator::summarize(text, results);
    const QList<CalcResult> shown =
        NoteEvaluationReference::shown(results, summary, context.locale);
    return describe(results, shown, summary,
                    summary ? std::optional(summary->totals()) : std::nullopt);
}

QString incremental(const NoteEvaluation &evaluation)
{
    return describe(evaluation.results(), evaluation.shown(), evaluation.summary(),
                    evaluation.totals());
}

// One random edit of `text`, whose lines end with `ending`: a line inserted,
// removed or replaced, typing (line breaks of other kinds too, with an
// ending other than LF), a deletion, a multi-line paste.
QString randomEdit(QString text, QRandomGenerator &random,
                   const QString &ending = QStringLiteral("\n"))
{
    const QStringList &words = vocabulary();
    auto word = [&] { return words[random.bounded(int(words.size()))]; };
    QStringList lines = text.split(ending);
    switch (random.bounded(6)) {
    case 0:
        lines.insert(random.bounded(int(lines.size()) + 1), word());
        return lines.join(ending);
    case 1:
        if (lines.size() > 1) lines.removeAt(random.bounded(int(lines.size())));
        return lines.join(ending);
    case 2:
        lines[random.bounded(int(lines.size()))] = word();
        return lines.join(ending);
    case 3: {
        static const QString typed = QStringLiteral("x=+1 2\n#`s");
        static const QString breaks = QString::fromUtf16(u"\r\n\u2028\u0085");
        const QString &from = ending == u"\n" ? typed : typed + breaks;
        text.insert(random.bounded(int(text.size()) + 1), from[random.bounded(int(from.size()))]);
        return text;
    }
    case 4: {
        const int at = random.bounded(int(text.size()) + 1);
        text.remove(at, 1 + random.bounded(5));
        return text;
    }
    default: {
        const QString pasted = word() + ending + word() + ending + word();
        text.insert(random.bounded(int(text.size()) + 1), pasted);
        return text;
    }
    }
}

// A sum note of `lines` lines as people write them: a heading, tasks,
// emphasis, calculations, a variable, a quote and prose.
QString longNote(int lines)
{
    static const QString ten = QString::fromUtf16(u"## Courses 12\n"
                                                  u"- [ ] pain 2,50\n"
                                                  u"- [x] lait **bio** 1,20\n"
                                                  u"Loyer 850 + charges 120\n"
                                                  u"*note* : voir `facture`\n"
                                                  u"> citation 3 \u00d7 4\n"
                                                  u"2 + 3\n"
                                                  u"x = 3\n"
                                                  u"x * 2\n"
                                                  u"Une ligne de prose sans rien.\n");
    return QStringLiteral("sum\n") + ten.repeated(lines / 10);
}

} // namespace

class TestNoteEvaluation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // After any sequence of edits, the pass kept from the previous ones
    // gives what a full evaluation of the text gives: results, their texts,
    // the column's entries, the summary and the footer. The edit is found by
    // comparing the texts, or told as the editor tells it (exactly, or wider
    // than it was), with none to three edits between passes in some rows;
    // the clock moves between some passes.
    void matchesFullEvaluation_data()
    {
        QTest::addColumn<bool>("calculations");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("seeds");
        // clang-format off
        QTest::newRow("calculations")         << true  << "no"    << "\n"       << 25  << 300;
        QTest::newRow("no calculations")      << false << "no"    << "\n"       << 25  << 300;
        QTest::newRow("told the edit")        << true  << "exact" << "\n"       << 25  << 300;
        QTest::newRow("told a wider edit")    << true  << "wider" << "\n"       << 25  << 200;
        QTest::newRow("CR LF")                << true  << "exact" << "\r\n"     << 25  << 200;
        QTest::newRow("lone CR")              << true  << "exact" << "\r"       << 25  << 200;
        QTest::newRow("line separators")      << true  << "exact" << "\u2028"   << 25  << 200;
        QTest::newRow("long notes")           << true  << "exact" << "\n"       << 150 << 60;
        QTest::newRow("long, no calculations") << false << "exact" << "\n"      << 150 << 60;
        // clang-format on
    }
    void matchesFullEvaluation()
    {
        QFETCH(bool, calculations);
        QFETCH(QString, told);
        QFETCH(QString, ending);
        QFETCH(int, lines);
        QFETCH(int, seeds);
        for (quint32 seed = 1; seed <= quint32(seeds); ++seed) {
            QRandomGenerator random(seed);
            CalcContext context = fixedContext();
            QStringList note{firstLines[random.bounded(int(firstLines.size()))]};
            for (int i = random.bounded(lines); i > 0; --i)
                note << vocabulary()[random.bounded(int(vocabulary().size()))];
            QString text = note.join(ending);
            QString before;
            NoteEvaluation evaluation;
            for (int step = 0; step < 20; ++step) {
                std::optional<NoteEvaluation::Unchanged> unchanged;
                if (told != u"no" && step > 0) {
                    unchanged = NoteEvaluationReference::unchangedBetween(before, text);
                    if (told == u"wider") {
                        unchanged->prefix -= random.bounded(int(unchanged->prefix) + 1);
                        unchanged->suffix -= random.bounded(int(unchanged->suffix) + 1);
                    }
                }
                evaluation.update(text, context, {calculations, true}, unchanged);
                const QString want = full(text, context, calculations);
                const QString got = incremental(evaluation);
                if (got != want) {
                    QFAIL(qPrintable(
                        QStringLiteral("seed %1, step %2\ntext:\n%3\nincremental:\n%4\nfull:\n%5")
                            .arg(seed)
                            .arg(step)
                            .arg(text, got, want)));
                }
                before = text;
                // The clock moves between some passes, as a live one does.
                if (random.bounded(3) == 0)
                    context.now = context.now.addSecs(random.bounded(3 * 86400));
                const int edits = lines > 25 || told != u"no" ? random.bounded(4) : 1;
                for (int e = 0; e < edits; ++e)
                    text = randomEdit(text, random, ending);
            }
        }
    }

    // A keystroke evaluates the lines it changed and those whose inputs
    // changed, not the whole note.
    void evaluatesWhatChanged_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("atMost");
        // clang-format off
        // Line 501 + 10 k starts a group: heading, task, Loyer, 2 + 3, x = 3,
        // x * 2, prose, 12, blank, total (which sums the block).
        QTest::newRow("prose at the end")       << "e"      << 1000 << 1;
        QTest::newRow("a number in a block")    << "7"      << 503  << 2;  // and its total
        QTest::newRow("a line break")           << "\n"     << 506  << 3;
        QTest::newRow("a variable changed")     << "1"      << 505  << 12; // up to the next x = 3
        QTest::newRow("the keyword line")       << "s"      << 0    << 1001;
        // clang-format on
    }
    void evaluatesWhatChanged()
    {
        QFETCH(QString, edit);
        QFETCH(int, line);
        QFETCH(int, atMost);
        const CalcContext context = fixedContext();
        QString text = QStringLiteral("sum\n");
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("## Courses\n- [ ] pain 2,50\nLoyer 850 + charges 120\n"
                                   "2 + 3\nx = 3\nx * 2\nprose sans rien\n12\n\ntotal\n");
        text.chop(1);
        NoteEvaluation evaluation;
        evaluation.update(text, context, {true, true});
        qsizetype at = 0;
        for (int i = 0; i < line; ++i)
            at = text.indexOf(u'\n', at) + 1;
        at = text.indexOf(u'\n', at);
        if (at < 0) at = text.size();
        text.insert(at, edit);
        evaluation.update(text, context, {true, true});
        QVERIFY2(evaluation.evaluatedLines() <= atMost,
                 qPrintable(QString::number(evaluation.evaluatedLines())));
        QCOMPARE(incremental(evaluation), full(text, context, true));
    }

    // The clock moves between two keystrokes at the end of a note: a line
    // that reads it, and one that refers to that line by number, are
    // evaluated again far above the edit; the lines between are not.
    void clockLinesFollowTheClock()
    {
        CalcContext context = fixedContext();
        QString text = QStringLiteral("notes\nnow + 1 h\nligne 2\n") +
                       QStringLiteral("prose 1\n").repeated(50) + QStringLiteral("fin");
        NoteEvaluation evaluation;
        evaluation.update(text, context, {true, true});
        const QString before = incremental(evaluation);
        context.now = context.now.addSecs(3600);
        text += u'e';
        evaluation.update(text, context, {true, true},
                          NoteEvaluation::Unchanged{text.size() - 1, 0});
        QCOMPARE(incremental(evaluation), full(text, context, true));
        QVERIFY(incremental(evaluation) != before);
        QCOMPARE(evaluation.evaluatedLines(), 3); // now + 1 h, ligne 2 and the edited line
    }

    // The pass after a keystroke costs about the same in a 1,000-line and in
    // a 50,000-line note: it works on what the edit changed, not on the
    // whole note. Timed as the fastest of several keystrokes, which a busy
    // machine slows down least. A line break still moves the lines after it
    // (a copy of a few arrays, tens of microseconds at 50,000 lines, more
    // under a sanitizer), hence the fixed millisecond of slack; a pass over
    // the whole note costs ten.
    void keystrokeCostIsFlat_data()
    {
        QTest::addColumn<double>("where"); // the edit's place in the note, 0 to 1
        QTest::addColumn<QString>("typed");
        // clang-format off
        QTest::newRow("a letter at the end")         << 1.0 << "e";
        QTest::newRow("a digit in the middle")       << 0.5 << "7";
        QTest::newRow("a line break in the middle")  << 0.5 << "\n";
        // clang-format on
    }
    void keystrokeCostIsFlat()
    {
        QFETCH(double, where);
        QFETCH(QString, typed);
        const CalcContext context = fixedContext();
        bool matches = true;
        auto fastestKeystroke = [&](int lines) {
            QString text = longNote(lines);
            NoteEvaluation evaluation;
            evaluation.update(text, context, {true, true});
            // Before the line break that ends the line at `where`.
            qsizetype at = text.indexOf(u'\n', qsizetype(double(text.size() - 1) * where));
            if (at < 0) at = text.size();
            qint64 fastest = std::numeric_limits<qint64>::max();
            for (int key = 0; key < 30; ++key) {
                // As the editor tells it: what the edit left on each side.
                const bool erase = key % 2;
                const NoteEvaluation::Unchanged unchanged{at, text.size() - at -
                                                                  (erase ? typed.size() : 0)};
                if (erase)
                    text.remove(at, typed.size());
                else
                    text.insert(at, typed);
                QElapsedTimer timer;
                timer.start();
                evaluation.update(text, context, {true, true}, unchanged);
                fastest = std::min(fastest, timer.nsecsElapsed());
            }
            matches = matches && incremental(evaluation) == full(text, context, true);
            return fastest;
        };
        const qint64 small = fastestKeystroke(1'000);
        const qint64 large = fastestKeystroke(50'000);
        QVERIFY(matches);
        QVERIFY2(large <= 4 * small + 1'000'000,
                 qPrintable(QStringLiteral("%1 ms at 1,000 lines, %2 ms at 50,000")
                                .arg(double(small) / 1e6)
                                .arg(double(large) / 1e6)));
    }

    // Other rates give other results for the same text.
    void ratesChangeEvaluatesAgain()
    {
        CalcContext context = fixedContext();
        NoteEvaluation evaluation;
        const QString text = QStringLiteral("10 EUR en USD");
        evaluation.update(text, context, true);
        QVERIFY(evaluation.results().first().copyText.startsWith(QStringLiteral("11")));
        context.rates->perEuro[QStringLiteral("USD")] = 1.2;
        evaluation.update(text, context, true);
        QVERIFY(evaluation.results().first().copyText.startsWith(QStringLiteral("12")));
        context.rates.reset();
        evaluation.update(text, context, true);
        QVERIFY(evaluation.results().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestNoteEvaluation)
#include "tst_noteevaluation.moc"
