#pragma once

#include "core/calc/CalcContext.h"
#include "core/eval/CalcResult.h"

#include <QHash>
#include <QList>
#include <QStringView>

// Inside the note evaluation, for the keyword summary, the tests and the
// benchmarks.
namespace CalcEngine::Detail {

struct Options {
    // Skip the lexer and parser for expressions that certainly fail. Never
    // changes a result; off only to prove that.
    bool precheck = true;
};

// The evaluation; without texts, display and copyText stay empty (the
// keyword summary needs only the values).
QList<CalcResult> evaluate(QStringView text, const CalcContext &context, bool withTexts,
                           const Options &options = Options());

// The variables of an evaluation, by lower-cased NFC name.
using Variables = QHash<QString, CalcValue>;

// True only when the lexer or the parser would certainly give no value for
// this trimmed expression, given the variables assigned so far.
bool certainlyFails(QStringView expression, const Variables &variables);

} // namespace CalcEngine::Detail
