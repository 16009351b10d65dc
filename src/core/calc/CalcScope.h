#pragma once

#include "core/calc/CalcValue.h"

#include <QHash>
#include <QList>

// What the note evaluation hands each parser: the values of earlier lines by
// line number (counted from 1 over all lines of the note) and the values of
// the current block in line order. Both are implicitly shared, so handing
// them to a parser copies nothing.
struct CalcScope {
    QHash<qint64, CalcValue> lines;
    QList<CalcValue> block;
};
