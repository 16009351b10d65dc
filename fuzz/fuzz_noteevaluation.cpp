// A note evaluated pass after pass as it is edited: each pass of the
// incremental evaluation gives the results, the summary, the results
// column's entries and the footer's totals of a full evaluation of the same
// text. The input holds the successive texts of the note, separated by
// U+0001; the second byte chooses calculations on or off and whether each
// pass is told the edit (what the texts share at both ends, as the editor
// tells it) or finds it by comparing the texts.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/NoteEvaluation.h"
#include "reference/NoteEvaluationReference.h"

#include <algorithm>

namespace {

bool sameEntries(const QList<CalcResult> &a, const QList<CalcResult> &b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const CalcResult &x, const CalcResult &y) {
            return x.line == y.line && x.display == y.display && x.copyText == y.copyText;
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const CalcContext context(
        QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
        CalcCalendar(QTimeZone("Europe/Paris")), QStringLiteral("fr_FR"),
        CurrencyRates(QStringLiteral("2025-03-11"), QDateTime(), {{"USD", 1.25}}));
    const QString input = fuzzText(data, size);
    const bool calculations = size < 2 || !(data[1] & 2);
    const bool told = size >= 2 && (data[1] & 4);
    NoteEvaluation evaluation;
    QString before;
    bool first = true;
    for (const QString &text : input.split(QChar(1))) {
        if (text.size() > 20000) return 0;
        std::optional<NoteEvaluation::Unchanged> unchanged;
        if (told && !first) unchanged = NoteEvaluationReference::unchangedBetween(before, text);
        evaluation.update(text, context, {calculations, true}, unchanged);
        first = false;
        before = text;
        const QList<CalcResult> full =
            calculations ? CalcEngine::evaluate(text, {}, context) : QList<CalcResult>();
        if (evaluation.results() != full) fail("results differ from a full evaluation");
        const std::optional<KeywordSummary> summary = KeywordCalculator::summarize(text, full);
        if (evaluation.summary() != summary) fail("summary differs from a full summary");
        if (evaluation.totals() != (summary ? std::optional(summary->totals()) : std::nullopt))
            fail("totals differ from a full summary's");
        if (!sameEntries(evaluation.shown(),
                         NoteEvaluationReference::shown(full, summary, context.locale)))
            fail("the column's entries differ from a full evaluation's");
    }
    return 0;
}
