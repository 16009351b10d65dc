#pragma once

#include "core/text/TextRange.h"

#include <QString>

// One entry of the editor's results column: the content range of the line it
// stands beside (UTF-16, terminator excluded), the text drawn and the text a
// click copies.
struct LineResult {
    TextRange line;
    QString display;
    QString copyText;

    friend bool operator==(const LineResult &, const LineResult &) = default;
};
