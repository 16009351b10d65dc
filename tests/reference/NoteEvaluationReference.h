#pragma once

#include "core/eval/CalcResult.h"
#include "core/eval/KeywordSummary.h"
#include "core/eval/NoteEvaluation.h"

#include <QList>
#include <QString>

#include <optional>

// What the kept note evaluation gives, the slow way, for its tests and its
// fuzzer: from a full evaluation and a full summary, and from whole texts.
namespace NoteEvaluationReference {

// The entries of a results column: the results, and in a sum or average
// note, beside each other line that adds a number, that number (display
// grouped, copy not, in `locale`), in line order.
QList<CalcResult> shown(const QList<CalcResult> &results,
                        const std::optional<KeywordSummary> &summary, const QString &locale);

// What an edit from `before` to `after` left unchanged at both ends,
// compared code unit by code unit.
NoteEvaluation::Unchanged unchangedBetween(const QString &before, const QString &after);

} // namespace NoteEvaluationReference
