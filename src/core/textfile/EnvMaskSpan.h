#pragma once

#include "core/text/TextRange.h"

// The characters of one .env line to hide, and the line that holds them.
struct EnvMaskSpan {
    TextRange valueRange; // what the mask covers
    TextRange lineRange;  // the line's contents, without its terminator

    // True when the caret at `position` stands on the line; the end is
    // inclusive, so the caret right after the last character counts.
    constexpr bool lineContains(qsizetype position) const
    {
        return lineRange.location <= position && position <= lineRange.end();
    }

    friend constexpr bool operator==(const EnvMaskSpan &, const EnvMaskSpan &) = default;
};
