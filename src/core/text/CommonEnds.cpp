/*
 * Measures the prefix two texts share, then the suffix they share within what the prefix leaves.
 * Each memcmp skips 256 equal units before the unit loops find the exact difference.
 */
#include "core/text/CommonEnds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype compareBlock = 256;

} // namespace

CommonEnds CommonEnds::of(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    CommonEnds ends;
    qsizetype &i = ends.prefix;
    while (i + compareBlock <= shorter &&
           std::memcmp(before.data() + i, after.data() + i, compareBlock * sizeof(QChar)) == 0)
        i += compareBlock;
    while (i < shorter && before[i] == after[i])
        ++i;
    // The suffix never overlaps the prefix in the shorter text.
    const qsizetype limit = shorter - ends.prefix;
    qsizetype &j = ends.suffix;
    while (j + compareBlock <= limit &&
           std::memcmp(before.data() + before.size() - j - compareBlock,
                       after.data() + after.size() - j - compareBlock,
                       compareBlock * sizeof(QChar)) == 0)
        j += compareBlock;
    // For "abc" to "abXc": prefix 2, limit 1, suffix 1, so the empty before[2,2) became
    // after[2,3), which is "X".
    while (j < limit && before[before.size() - 1 - j] == after[after.size() - 1 - j])
        ++j;
    return ends;
}
