#pragma once

#include "core/text/TextRange.h"
#include "core/textfile/SyntaxStyle.h"

// A coloured range of a text file.
struct SyntaxSpan {
    SyntaxStyle style = SyntaxStyle::key;
    TextRange range;

    friend constexpr bool operator==(const SyntaxSpan &, const SyntaxSpan &) = default;
};
