#pragma once

#include "core/eval/LineValue.h"
#include "core/eval/NoteKeyword.h"

#include <QList>

#include <optional>

// The live summary of a keyword note. A list note counts its task lines and
// checked task lines; a count note its content lines; a sum or average note
// lists the number of each line.
struct KeywordSummary {
    NoteKeyword keyword = NoteKeyword::list;
    QList<LineValue> values;
    qsizetype itemCount = 0;
    qsizetype checkedCount = 0;

    // What the footer shows: none for a list; the sum of the values (0 for
    // none); their average (none without values); the item count.
    std::optional<double> result() const;
    // The same from the counts and the sum of the values.
    static std::optional<double> resultOf(NoteKeyword keyword, qsizetype itemCount, double sum,
                                          qsizetype valueCount);

    // The counts and the result without the values of each line: what a
    // footer needs, which an evaluation kept up to date gives without going
    // through the whole note.
    struct Totals {
        NoteKeyword keyword = NoteKeyword::list;
        qsizetype itemCount = 0;
        qsizetype checkedCount = 0;
        std::optional<double> result;

        friend bool operator==(const Totals &, const Totals &) = default;
    };
    Totals totals() const { return {keyword, itemCount, checkedCount, result()}; }

    friend bool operator==(const KeywordSummary &, const KeywordSummary &) = default;
};
