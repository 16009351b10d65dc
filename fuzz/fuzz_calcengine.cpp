// A note evaluated and summarised: results in range and on code-point
// boundaries, equal when evaluated again, equal without the cheap refusal
// of lines, and the hand-written line matchers equal to their patterns.
#include "FuzzInput.h"
#include "core/calc/CalcColor.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/CalcLineForms.h"
#include "core/eval/KeywordCalculator.h"
#include "core/text/CharClass.h"
#include "core/text/TextLines.h"
#include "reference/CalcLineFormPatterns.h"
#include "reference/KeywordPatterns.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool sameNumber(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b || (std::isnan(*a) && std::isnan(*b));
}

void checkLine(QStringView line)
{
    for (bool quotes : {false, true})
        if (KeywordCalculator::isStructural(line, quotes) !=
            KeywordPatterns::isStructural(line, quotes))
            fail("isStructural differs");
    const auto fast = KeywordCalculator::strip(line);
    const auto reference = KeywordPatterns::strip(line);
    if (fast.contentStart != reference.contentStart || fast.task != reference.task)
        fail("strip differs");
    const bool colour = CalcColor::parse(CharClass::trimmedHorizontal(line)).has_value();
    if (!sameNumber(KeywordCalculator::value(line), KeywordPatterns::value(line, colour)))
        fail("value differs");
    for (bool label : {false, true}) {
        const auto ref =
            (label ? CalcLineFormPatterns::label() : CalcLineFormPatterns::assignment())
                .firstMatch(line);
        const auto m =
            label ? CalcLineForms::matchLabel(line) : CalcLineForms::matchAssignment(line);
        if (m.has_value() != ref.has_value() ||
            (m && (m->nameStart != ref->start(1) || m->nameEnd != ref->end(1) ||
                   m->exprStart != ref->start(2) || m->exprEnd != ref->end(2))))
            fail("line form differs");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const CalcContext contexts[] = {
        CalcContext(QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                    CalcCalendar(QTimeZone("Europe/Paris")), QStringLiteral("fr_FR"),
                    CurrencyRates(QStringLiteral("2025-03-11"), QDateTime(), {{"USD", 1.25}})),
        CalcContext(QDateTime(QDate(2024, 3, 10), QTime(7, 30), Qt::UTC),
                    CalcCalendar(QTimeZone("America/New_York")), QStringLiteral("en_US")),
    };
    const QString text = fuzzText(data, size);
    const CalcContext &context = contexts[size > 1 && (data[1] & 1)];

    const auto results = CalcEngine::evaluate(text, {}, context);
    for (const CalcResult &r : results) {
        if (r.line.location < 0 || r.line.length < 0 || r.line.end() > text.size())
            fail("range outside the text");
        for (qsizetype edge : {r.line.location, r.line.end()})
            if (edge > 0 && edge < text.size() && text[edge].isLowSurrogate() &&
                text[edge - 1].isHighSurrogate())
                fail("range splits a surrogate pair");
        if (!std::isfinite(r.value.number)) fail("non-finite result");
    }
    if (CalcEngine::evaluate(text, {}, context) != results) fail("second evaluation differs");
    CalcEngine::Detail::Options off;
    off.precheck = false;
    if (CalcEngine::Detail::evaluate(text, context, true, off) != results)
        fail("precheck changed a result");
    (void)KeywordCalculator::summarize(text, true, context);

    if (text.size() <= 4096)
        TextLines::forEach(text,
                           [&](const TextLines::Line &line) { checkLine(line.content(text)); });
    return 0;
}
