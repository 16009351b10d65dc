#include "core/eval/KeywordSummary.h"

std::optional<double> KeywordSummary::result() const
{
    double sum = 0;
    switch (keyword) {
    case NoteKeyword::list:
        return std::nullopt;
    case NoteKeyword::count:
        return double(itemCount);
    case NoteKeyword::sum:
    case NoteKeyword::avg:
        for (const LineValue &v : values)
            sum += v.value;
        if (keyword == NoteKeyword::sum) return sum;
        if (values.isEmpty()) return std::nullopt;
        return sum / double(values.size());
    }
    return std::nullopt;
}
