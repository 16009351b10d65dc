/*
 * Slow counterparts of two note evaluation steps: merging summed line values into the results
 * column, and measuring the unchanged ends of an edit.
 */
#include "reference/NoteEvaluationReference.h"

#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordFormatter.h"

#include <algorithm>

namespace NoteEvaluationReference {

QList<CalcResult> shown(const QList<CalcResult> &results,
                        const std::optional<KeywordSummary> &summary, const QString &locale)
{
    QList<CalcResult> shown = results;
    // Without a summary, or when its keyword doesn't sum values, the results come back unchanged.
    if (!summary || !KeywordCalculator::sumsValues(summary->keyword)) return shown;
    for (const LineValue &v : summary->values) {
        const bool hasResult =
            std::any_of(results.cbegin(), results.cend(),
                        [&](const CalcResult &r) { return r.line.location == v.line.location; });
        // A line that already holds a result keeps it; the summary value is added only to lines
        // without one.
        if (hasResult) continue;
        shown.append({v.line, CalcValue(v.value), KeywordFormatter::format(v.value, locale, true),
                      KeywordFormatter::format(v.value, locale, false)});
    }
    // stable_sort keeps entries that share a location in their given order.
    std::stable_sort(shown.begin(), shown.end(), [](const CalcResult &a, const CalcResult &b) {
        return a.line.location < b.line.location;
    });
    return shown;
}

NoteEvaluation::Unchanged unchangedBetween(const QString &before, const QString &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix stops at shorter - prefix so the two ends never overlap: "aa" to "aaa" gives
    // prefix 2 and suffix 0.
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {prefix, suffix};
}

} // namespace NoteEvaluationReference
