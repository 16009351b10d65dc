#pragma once

#include "core/text/TextRange.h"

// The number that one line of a sum or average note contributes, with the
// content range of that line (its terminator excluded).
struct LineValue {
    TextRange line;
    double value = 0;

    friend bool operator==(const LineValue &, const LineValue &) = default;
};
