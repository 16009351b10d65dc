#pragma once

#include <QStringView>

// What two texts share at their start and, in what is left, at their end: an
// edit that turned `before` into `after` replaced
// before[prefix, before.size() - suffix) with after[prefix, after.size() - suffix).
// Compared a block at a time first, as a keystroke in a long text leaves
// megabytes equal on each side.
struct CommonEnds {
    qsizetype prefix = 0;
    qsizetype suffix = 0;

    static CommonEnds of(QStringView before, QStringView after);
};
