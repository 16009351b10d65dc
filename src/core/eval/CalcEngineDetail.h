#pragma once

#include "core/calc/CalcContext.h"
#include "core/calc/CalcScope.h"
#include "core/eval/CalcResult.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <optional>

// Inside the note evaluation, for the keyword summary, the tests and the
// benchmarks.
namespace CalcEngine::Detail {

struct Options {
    // Skip the lexer and parser for expressions that certainly fail. Never
    // changes a result; off only to prove that.
    bool precheck = true;
};

// The evaluation; without texts, display and copyText stay empty (the
// keyword summary needs only the values). A walk over every line, apart
// from NoteEvaluation's: the reference that its passes are checked against.
QList<CalcResult> evaluate(QStringView text, const CalcContext &context, bool withTexts,
                           const Options &options = Options());

// The variables of an evaluation, by lower-cased NFC name.
using Variables = QHash<QString, CalcValue>;

// Whether a line's value joins the current block (for the sum and average
// words): plain numbers and numbers in other bases, no dates or times.
bool joinsBlock(const CalcValue &value);
// The display and copy texts of a result, in the context's locale.
void setTexts(CalcResult &result, const CalcContext &context);

// One line's evaluation inside a note: the state that earlier lines left
// (variables, the values of earlier lines by number, the current block) and
// what one line does with it. The note evaluation and its incremental form
// share it, so both read a line the same way.
class LineEvaluator {
public:
    LineEvaluator(const CalcContext &context, const Options &options = Options());

    // What a line read besides its text and the variables, also in attempts
    // that failed, and the variable it assigned: whether its result still
    // holds once other lines changed.
    struct Footprint {
        bool readsBlock = false;
        // The clock: the result may differ at any pass.
        bool readsClock = false;
        // Lines by number: the result may differ when a line above changed.
        bool readsLines = false;
        // The variable the line assigned (lower-cased), with the value.
        std::optional<QString> assigned;
    };
    struct Outcome {
        std::optional<CalcValue> value;
        // The value summed or averaged the block.
        bool usesAggregate = false;
        Footprint footprint;
    };
    // Evaluates a line's content (quote, list and task prefixes stripped);
    // an assignment updates the variables. The scope is left to the caller.
    Outcome evaluate(QStringView content);

    Variables variables;
    CalcScope scope;

private:
    std::optional<CalcValue> expression(QStringView x, bool requireComputation, Outcome &out);

    const CalcContext &m_context;
    const Options m_options; // a copy: callers may pass a temporary
};

// True only when the lexer or the parser would certainly give no value for
// this trimmed expression, given the variables assigned so far.
bool certainlyFails(QStringView expression, const Variables &variables);

} // namespace CalcEngine::Detail
