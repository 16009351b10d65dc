#pragma once

#include "core/calc/CalcValue.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

// What the note evaluation hands each parser, asked only when a line refers
// to it: the value of an earlier line by its number (counted from 1 over all
// lines of the note; none for a line without a value or not above the one
// evaluated), and the values of the current block in line order. A note
// evaluated again after an edit then reads them from what it kept, without
// building them for every line.
struct CalcScope {
    std::function<std::optional<CalcValue>(qint64 number)> line;
    std::function<QList<CalcValue>()> block;

    // Fixed values, for a line evaluated on its own.
    static CalcScope fixed(QHash<qint64, CalcValue> lines, QList<CalcValue> block = {})
    {
        CalcScope scope;
        scope.line = [lines = std::move(lines)](qint64 number) -> std::optional<CalcValue> {
            const auto it = lines.constFind(number);
            if (it == lines.constEnd()) return std::nullopt;
            return *it;
        };
        scope.block = [block = std::move(block)] { return block; };
        return scope;
    }
};
