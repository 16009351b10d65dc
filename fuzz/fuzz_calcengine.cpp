// A note evaluated and summarised: results in range and on code-point
// boundaries; and, for inputs that ask for it, equal when evaluated again
// without the cheap refusal of lines (which also shows that an evaluation
// keeps nothing from the last). About one whole-note evaluation per input:
// the line matchers' comparison with their patterns, many times slower per
// line, has a target of its own (fuzz_calclines).
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/KeywordCalculator.h"

#include <cmath>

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
    // The first byte of the text also picks the context and the second run.
    const CalcContext &context = contexts[size > 1 && (data[1] & 1)];
    const bool withoutPrecheck = size > 1 && (data[1] & 2);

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
    if (withoutPrecheck) {
        CalcEngine::Detail::Options off;
        off.precheck = false;
        if (CalcEngine::Detail::evaluate(text, context, true, off) != results)
            fail("evaluated again without the precheck, a result differs");
    }
    (void)KeywordCalculator::summarize(text, true, context);
    return 0;
}
