// Lexing, parsing and evaluating typical calculator lines with a fixed
// context (Paris, French) and a variable table, as the note evaluation does
// for every line after every edit.
#include "core/calc/CalcLexer.h"
#include "core/calc/CalcParser.h"

#include <benchmark/benchmark.h>

namespace {

const CalcContext &benchContext()
{
    static const CalcContext context = [] {
        const QTimeZone paris("Europe/Paris");
        return CalcContext(QDateTime(QDate(2025, 3, 12), QTime(14, 30), paris), CalcCalendar(paris),
                           QStringLiteral("fr_FR"));
    }();
    return context;
}

void CalcLine(benchmark::State &state, const char *line)
{
    const QString text = QString::fromUtf8(line);
    CalcParser::Variables variables;
    // Built in place: copying a value without unit makes GCC -O3 warn
    // (falsely) about the empty optional's storage.
    variables.emplace(QStringLiteral("rent"), 800.0, CalcUnit::named(QStringLiteral("EUR")));
    variables.emplace(QStringLiteral("tva"), 0.2);
    const CalcScope scope;
    const CalcContext &context = benchContext();
    for (auto _ : state) {
        const auto tokens = CalcLexer::tokenize(text);
        CalcParser parser(*tokens, variables, scope, context);
        const CalcValue value = parser.conversion();
        if (parser.position() != tokens->size()) state.SkipWithError("leftover tokens");
        benchmark::DoNotOptimize(value.number);
    }
}

} // namespace

BENCHMARK_CAPTURE(CalcLine, units, "5 km + 300 m en miles");
BENCHMARK_CAPTURE(CalcLine, variable, "rent * 12");
BENCHMARK_CAPTURE(CalcLine, date, "today + 3 weeks");
BENCHMARK_CAPTURE(CalcLine, radix, "255 en hex");
BENCHMARK_CAPTURE(CalcLine, colour, "#ff8000 en hsl");
BENCHMARK_CAPTURE(CalcLine, french, "du 12/3 au 15/3");
