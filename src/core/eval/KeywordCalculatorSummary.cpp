// Keyword summaries, built on the line classification and the evaluation.
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/text/TextLines.h"

#include <QHash>
#include <QSet>

namespace KeywordCalculator {

std::optional<KeywordSummary> summarize(QStringView text, bool calculations,
                                        const QTimeZone &timeZone, const QString &locale)
{
    CalcContext context = CalcContext::live(locale);
    context.calendar = CalcCalendar(timeZone);
    return summarize(text, calculations, context);
}

namespace {

bool sums(const std::optional<NoteKeyword> &keyword)
{
    return keyword && (*keyword == NoteKeyword::sum || *keyword == NoteKeyword::avg);
}

} // namespace

std::optional<KeywordSummary> summarize(QStringView text, bool calculations,
                                        const CalcContext &context)
{
    // Only sum and average notes take computed values.
    if (calculations && sums(NoteKeyword::detect(text)))
        return summarize(text, CalcEngine::Detail::evaluate(text, context, false));
    return summarize(text, QList<CalcResult>());
}

std::optional<KeywordSummary> summarize(QStringView text, const QList<CalcResult> &evaluated)
{
    const auto keyword = NoteKeyword::detect(text);
    if (!keyword) return std::nullopt;
    KeywordSummary summary;
    summary.keyword = *keyword;

    QHash<qsizetype, double> taken; // by line start
    QSet<qsizetype> excluded;
    if (sums(keyword)) {
        for (const CalcResult &r : evaluated) {
            const CalcPresentation &p = r.value.presentation;
            if (p.kind() == CalcPresentation::Kind::date || p.isColor())
                excluded.insert(r.line.location);
            else if (!r.value.temporal)
                taken.insert(r.line.location, r.value.number);
        }
    }

    FenceTracker fences;
    bool first = true;
    TextLines::forEach(text, [&](const TextLines::Line &line) {
        if (first) {
            first = false;
            return;
        }
        const QStringView t = line.content(text);
        if (!fences.isContent(t) || isStructural(t, false)) return;
        const Stripped s = strip(t);
        switch (*keyword) {
        case NoteKeyword::list:
            if (s.task) {
                ++summary.itemCount;
                if (*s.task) ++summary.checkedCount;
            }
            break;
        case NoteKeyword::count:
            ++summary.itemCount;
            break;
        case NoteKeyword::sum:
        case NoteKeyword::avg: {
            if (excluded.contains(line.start)) break;
            std::optional<double> v;
            if (const auto it = taken.constFind(line.start); it != taken.cend())
                v = *it;
            else
                v = value(s.content);
            if (v)
                summary.values.append(LineValue{TextRange{line.start, line.contentLength()}, *v});
            break;
        }
        }
    });
    return summary;
}

} // namespace KeywordCalculator
