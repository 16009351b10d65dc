#pragma once

#include "core/calc/CalcToken.h"

#include <QList>
#include <QStringView>

#include <optional>

// Cuts one calculator expression into tokens. It works on user-perceived
// characters (extended grapheme clusters) and settles readings a plain
// arithmetic lexer would leave to the grammar: "14h30" is a clock time,
// "12/03/2024" a date, "12/3" a date only after a word such as "depuis",
// "1 000 000" one number.
namespace CalcLexer {

// The tokens of a text; an empty list for an empty or all-whitespace text;
// none as soon as a character cannot start any token (or a colour literal, a
// number or a lone degree sign is refused).
std::optional<QList<CalcToken>> tokenize(QStringView text);

} // namespace CalcLexer
