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

    friend bool operator==(const KeywordSummary &, const KeywordSummary &) = default;
};
