// Each line of the input: the hand-written line matchers of the evaluation
// (structure, prefixes, last number, labels and assignments) equal to the
// patterns they stand in for.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "core/calc/CalcColor.h"
#include "core/eval/CalcLineForms.h"
#include "core/eval/KeywordCalculator.h"
#include "core/text/CharClass.h"
#include "core/text/TextLines.h"
#include "reference/CalcLineFormPatterns.h"
#include "reference/KeywordPatterns.h"

#include <cmath>

namespace {

// Two optional numbers agree when both are empty, both hold equal values, or both hold NaN. NaN
// needs its own test because NaN == NaN is false.
bool sameNumber(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b || (std::isnan(*a) && std::isnan(*b));
}

void checkLine(QStringView line)
{
    // Structure is compared both with and without quotes taken into account.
    for (bool quotes : {false, true})
        if (KeywordCalculator::isStructural(line, quotes) !=
            KeywordPatterns::isStructural(line, quotes))
            fail("isStructural differs");
    const auto fast = KeywordCalculator::strip(line);
    const auto reference = KeywordPatterns::strip(line);
    // Only where the content starts and the task state are compared. Any other field the two
    // strips return is left out.
    if (fast.contentStart != reference.contentStart || fast.task != reference.task)
        fail("strip differs");
    // The reference value needs to know whether the trimmed line parses as a colour. The
    // hand-written value takes no such flag.
    const bool colour = CalcColor::parse(CharClass::trimmedHorizontal(line)).has_value();
    if (!sameNumber(KeywordCalculator::value(line), KeywordPatterns::value(line, colour)))
        fail("value differs");
    // Group 1 of each pattern is the name and group 2 the expression. Their start and end offsets
    // must equal the matcher's four offsets exactly.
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
    const QString text = fuzzText(data, size);
    // The patterns backtrack: keep them to texts where that stays cheap.
    if (text.size() > 4096) return 0;
    // Each line is checked without its line break.
    TextLines::forEach(text, [&](const TextLines::Line &line) { checkLine(line.content(text)); });
    return 0;
}
