#pragma once

#include <QtGlobal>

// A range of text in UTF-16 code units (QString indexes): start and length.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    constexpr bool contains(qsizetype pos) const { return pos >= location && pos < end(); }
    constexpr bool isEmpty() const { return length == 0; }
    friend constexpr bool operator==(const TextRange &, const TextRange &) = default;
};
