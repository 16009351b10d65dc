/*
 * Pairs a MarkdownStyle with a TextRange, the unit the parser returns in its span lists.
 */
#pragma once

#include "core/markdown/MarkdownStyle.h"
#include "core/text/TextRange.h"

// A styled range of a note's text.
struct MarkdownSpan {
    MarkdownStyle style;
    TextRange range;

    MarkdownSpan() = default;
    constexpr MarkdownSpan(MarkdownStyle s, TextRange r) : style(s), range(r) {}

    // Equal only when kind, payload and range all match.
    friend constexpr bool operator==(const MarkdownSpan &, const MarkdownSpan &) = default;
};
