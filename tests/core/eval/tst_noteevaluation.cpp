#include "core/calc/CurrencyRates.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/NoteEvaluation.h"
#include "support/CalcTestSupport.h"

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
// texts, then the summary.
QString describe(const QList<CalcResult> &results, const std::optional<KeywordSummary> &summary)
{
    QString out;
    for (const CalcResult &r : results)
        out += QStringLiteral("%1:%2 %3 | %4\n")
                   .arg(r.line.location)
                   .arg(r.line.length)
                   .arg(r.display, r.copyText);
    if (summary) {
        out += QStringLiteral("summary %1 %2 %3:")
                   .arg(int(summary->keyword))
                   .arg(summary->itemCount)
                   .arg(summary->checkedCount);
        for (const LineValue &v : summary->values)
            out += QStringLiteral(" %1=%2").arg(v.line.location).arg(v.value);
    }
    return out;
}

// What the full evaluation shows for `text`.
QString full(const QString &text, const CalcContext &context, bool calculations)
{
    const QList<CalcResult> results =
        calculations ? CalcEngine::evaluate(text, context.locale, context) : QList<CalcResult>();
    return describe(results, KeywordCalculator::summarize(text, results));
}

QString incremental(const NoteEvaluation &evaluation)
{
    return describe(evaluation.results(), evaluation.summary());
}

// One random edit of `text`: a line inserted, removed or replaced, typing, a
// deletion, a multi-line paste.
QString randomEdit(QString text, QRandomGenerator &random)
{
    const QStringList &words = vocabulary();
    auto word = [&] { return words[random.bounded(int(words.size()))]; };
    QStringList lines = text.split(u'\n');
    switch (random.bounded(6)) {
    case 0:
        lines.insert(random.bounded(int(lines.size()) + 1), word());
        return lines.join(u'\n');
    case 1:
        if (lines.size() > 1) lines.removeAt(random.bounded(int(lines.size())));
        return lines.join(u'\n');
    case 2:
        lines[random.bounded(int(lines.size()))] = word();
        return lines.join(u'\n');
    case 3: {
        static const QString typed = QStringLiteral("x=+1 2\n#`s");
        text.insert(random.bounded(int(text.size()) + 1), typed[random.bounded(int(typed.size()))]);
        return text;
    }
    case 4: {
        const int at = random.bounded(int(text.size()) + 1);
        text.remove(at, 1 + random.bounded(5));
        return text;
    }
    default: {
        const QString pasted = word() + u'\n' + word() + u'\n' + word();
        text.insert(random.bounded(int(text.size()) + 1), pasted);
        return text;
    }
    }
}

} // namespace

class TestNoteEvaluation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // After any sequence of edits, the pass kept from the previous ones
    // gives what a full evaluation of the text gives: results, their texts
    // and the summary.
    void matchesFullEvaluation_data()
    {
        QTest::addColumn<bool>("calculations");
        QTest::newRow("calculations") << true;
        QTest::newRow("no calculations") << false;
    }
    void matchesFullEvaluation()
    {
        QFETCH(bool, calculations);
        const CalcContext context = fixedContext();
        for (quint32 seed = 1; seed <= 300; ++seed) {
            QRandomGenerator random(seed);
            QStringList lines{firstLines[random.bounded(int(firstLines.size()))]};
            for (int i = random.bounded(25); i > 0; --i)
                lines << vocabulary()[random.bounded(int(vocabulary().size()))];
            QString text = lines.join(u'\n');
            NoteEvaluation evaluation;
            QString log;
            for (int step = 0; step < 20; ++step) {
                evaluation.update(text, context, calculations);
                const QString want = full(text, context, calculations);
                const QString got = incremental(evaluation);
                if (got != want) {
                    QFAIL(qPrintable(
                        QStringLiteral("seed %1, step %2\ntext:\n%3\nincremental:\n%4\nfull:\n%5")
                            .arg(seed)
                            .arg(step)
                            .arg(text, got, want)));
                }
                text = randomEdit(text, random);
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
        evaluation.update(text, context, true);
        qsizetype at = 0;
        for (int i = 0; i < line; ++i)
            at = text.indexOf(u'\n', at) + 1;
        at = text.indexOf(u'\n', at);
        if (at < 0) at = text.size();
        text.insert(at, edit);
        evaluation.update(text, context, true);
        QVERIFY2(evaluation.evaluatedLines() <= atMost,
                 qPrintable(QString::number(evaluation.evaluatedLines())));
        QCOMPARE(incremental(evaluation), full(text, context, true));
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
