// Keyword summaries, built on the line classification and the evaluation.
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/text/TextLines.h"

#include <QHash>

namespace KeywordCalculator {

std::optional<KeywordSummary> summarize(QStringView text, bool calculations,
                                        const QTimeZone &timeZone, const QString &locale)
{
    CalcContext context = CalcContext::live(locale);
    // The live context's calendar is replaced, so dates are computed in the given time zone.
    context.calendar = CalcCalendar(timeZone);
    return summarize(text, calculations, context);
}

std::optional<KeywordSummary> summarize(QStringView text, bool calculations,
                                        const CalcContext &context)
{
    // Only sum and average notes take computed values.
    if (calculations && sumsValues(NoteKeyword::detect(text)))
        return summarize(text, CalcEngine::Detail::evaluate(text, context, false));
    // With calculations off, or for list and count notes, no evaluation runs. An empty result list
    // makes every lookup yield null, so a sum falls back to each line's last number.
    return summarize(text, QList<CalcResult>());
}

std::optional<KeywordSummary> summarize(QStringView text, const QList<CalcResult> &evaluated)
{
    const auto keyword = NoteKeyword::detect(text);
    if (!keyword) return std::nullopt;
    KeywordSummary summary;
    summary.keyword = *keyword;

    // The computed values by line start; only sum and average notes take them.
    QHash<qsizetype, const CalcValue *> computed;
    if (sumsValues(keyword)) {
        // Results are keyed by line start, the same key as line.start below. A line without a
        // result gets nullptr from QHash::value.
        for (const CalcResult &r : evaluated)
            computed.insert(r.line.location, &r.value);
    }

    FenceTracker fences;
    bool first = true;
    TextLines::forEach(text, [&](const TextLines::Line &line) {
        // The first line holds the keyword and is never summed or counted.
        if (first) {
            first = false;
            return;
        }
        const QStringView t = line.content(text);
        // isContent runs first on every line, so fence lines and fenced lines update the tracker
        // before any are skipped. Quote lines are passed with includingQuotes false, so they still
        // count.
        if (!fences.isContent(t) || isStructural(t, false)) return;
        const Stripped s = strip(t);
        addToSummary(summary, TextRange{line.start, line.contentLength()}, s.task,
                     computed.value(line.start), [&] { return value(s.content); });
    });
    return summary;
}

} // namespace KeywordCalculator
