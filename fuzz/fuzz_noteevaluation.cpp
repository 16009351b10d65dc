// A note evaluated pass after pass as it is edited: each pass of the
// incremental evaluation gives the results and the summary of a full
// evaluation of the same text. The input holds the successive texts of the
// note, separated by U+0001.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/NoteEvaluation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const CalcContext context(
        QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
        CalcCalendar(QTimeZone("Europe/Paris")), QStringLiteral("fr_FR"),
        CurrencyRates(QStringLiteral("2025-03-11"), QDateTime(), {{"USD", 1.25}}));
    const QString input = fuzzText(data, size);
    const bool calculations = size < 2 || !(data[1] & 2);
    NoteEvaluation evaluation;
    for (const QString &text : input.split(QChar(1))) {
        if (text.size() > 20000) return 0;
        evaluation.update(text, context, calculations);
        const QList<CalcResult> full =
            calculations ? CalcEngine::evaluate(text, {}, context) : QList<CalcResult>();
        if (evaluation.results() != full) fail("results differ from a full evaluation");
        if (evaluation.summary() != KeywordCalculator::summarize(text, full))
            fail("summary differs from a full summary");
    }
    return 0;
}
