#pragma once

#include "core/text/IcuRegex.h"

#include <QStringView>

#include <optional>

// The line classification's patterns, compiled once on first use, and the
// classification run directly on them. KeywordCalculator uses hand-written
// matchers on every line of every evaluation; this slow version is the
// reference its tests compare against.
namespace KeywordPatterns {

const IcuRegex &heading();       // ^ {0,3}#{1,6}(?:[ \t]|$)
const IcuRegex &rule();          // ^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$
const IcuRegex &quote();         // ^[ \t]*(?:>[ \t]?)+
const IcuRegex &number();        // see the .cpp
const IcuRegex &colorFunction(); // (?i)^(?:rgba?|hsl)\s*\(
const IcuRegex &dateLike();      // ^\d+([-/.])\d+(?:\1\d+)+$

bool isStructural(QStringView line, bool includingQuotes);

struct Stripped {
    qsizetype contentStart = 0; // content is line.sliced(contentStart)
    std::optional<bool> task;
};
Stripped strip(QStringView line);

// The last number, after the colour and date-like refusals; the colour
// literal test is given, so that both versions share the calculator's.
std::optional<double> value(QStringView content, bool isColorLiteral);

} // namespace KeywordPatterns
