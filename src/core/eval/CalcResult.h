#pragma once

#include "core/calc/CalcValue.h"
#include "core/text/TextRange.h"

#include <QString>

// One computing line of a note: the content range of the line (its
// terminator excluded), the value, what the results column shows and what a
// click on the result copies.
struct CalcResult {
    TextRange line;
    CalcValue value;
    QString display;
    QString copyText;

    friend bool operator==(const CalcResult &a, const CalcResult &b)
    {
        return a.line == b.line && a.value == b.value && a.display == b.display &&
               a.copyText == b.copyText;
    }
};

// Every member holds only Qt's relocatable types, plain values and optionals
// of them, so a list of results grows by moving bytes.
Q_DECLARE_TYPEINFO(CalcResult, Q_RELOCATABLE_TYPE);
