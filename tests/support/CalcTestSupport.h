#pragma once

#include "core/calc/CalcContext.h"
#include "core/calc/CalcParser.h"

#include <QString>

// Runs calculator expressions the way a note line is run, and renders the
// outcome as one readable text for table-driven tests.
namespace CalcTestSupport {

// A fixed context: now is the given wall-clock time in the zone.
CalcContext context(QDate date, QTime time, const char *zone = "Europe/Paris",
                    const char *locale = "fr_FR");

// The outcome of one expression:
//   "none"      the lexer refused the text or found no token;
//   "failure"   the parser threw CalcParser::Failure;
//   "leftover"  tokens were left unread;
//   otherwise the value, e.g. "5.3 km", "0.15 %", "date 2025-03-12 inferred",
//   "dateTime 2024-03-13 12:00:00", "clock 12:30:00", "8.5 h clockStyle",
//   "255 radix(16)", followed by " (literal)" when the expression computed
//   nothing and " (aggregate)" when it used the block.
QString run(const QString &text, const CalcContext &context,
            const CalcParser::Variables &variables = {}, const CalcScope &scope = {});

// The value's text as run() writes it.
QString render(const CalcValue &value, const CalcContext &context);

} // namespace CalcTestSupport
