#pragma once

#include "core/SyntaxStyle.h"
#include "core/TextRange.h"

// A coloured range of a text file.
struct SyntaxSpan {
    SyntaxStyle style = SyntaxStyle::key;
    TextRange range;

    friend constexpr bool operator==(const SyntaxSpan &, const SyntaxSpan &) = default;
};
