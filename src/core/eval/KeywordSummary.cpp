/*
 * Computes what a keyword note's footer shows: result() adds up the line values and passes that
 * sum and the counts to resultOf, which picks the figure by keyword.
 */
#include "core/eval/KeywordSummary.h"

std::optional<double> KeywordSummary::result() const
{
    double sum = 0;
    for (const LineValue &v : values)
        sum += v.value;
    return resultOf(keyword, itemCount, sum, values.size());
}

std::optional<double> KeywordSummary::resultOf(NoteKeyword keyword, qsizetype itemCount, double sum,
                                               qsizetype valueCount)
{
    switch (keyword) {
    case NoteKeyword::list:
        return std::nullopt;
    case NoteKeyword::count:
        return double(itemCount);
    case NoteKeyword::sum:
        return sum;
    case NoteKeyword::avg:
        // With no values the average is none, rather than 0 divided by 0.
        if (valueCount == 0) return std::nullopt;
        return sum / double(valueCount);
    }
    return std::nullopt;
}
