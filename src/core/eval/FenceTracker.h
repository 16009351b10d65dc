#pragma once

#include <QStringView>

#include <optional>

// Follows fenced code blocks during one pass over a note's lines: a line whose
// text after its leading blanks starts with three backticks or "~~~" opens a
// fence, or closes the open one of the same character.
struct FenceTracker {
    std::optional<char16_t> openFence; // u'`' or u'~' inside a fence

    // True for ordinary content; false for a fence line and for every line
    // inside a fence.
    bool isContent(QStringView line);
};
