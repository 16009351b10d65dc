#pragma once

#include "core/calc/CalcContext.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/CalcResult.h"
#include "core/eval/KeywordSummary.h"
#include "core/eval/NoteKeyword.h"

#include <QList>
#include <QString>

#include <optional>

// The note evaluation kept from one pass to the next, for an editor that
// evaluates its note after every change. Each pass gives what
// CalcEngine::evaluate (with texts) and KeywordCalculator::summarize give for
// the same text, but a line is evaluated again only when something it may
// depend on changed: its text, the fence open before it, the variables, the
// current block (for lines that sum or average it); a line that read the
// clock or another line by its number is evaluated at every pass. Lines
// before the first changed one are not evaluated at all, and after the
// change the evaluation stops again once the variables and the block are
// those of the previous pass.
class NoteEvaluation {
public:
    // A pass over `text`. With `calculations` off there are no results (the
    // summary then counts each line's last number, as without evaluation).
    // Another locale, time zone or rates than the last pass's evaluate every
    // line.
    void update(const QString &text, const CalcContext &context, bool calculations);

    const QList<CalcResult> &results() const { return m_results; }
    // The keyword summary of the text of the last pass.
    std::optional<KeywordSummary> summary() const;

    // How many lines the last pass evaluated (the others kept their result).
    qsizetype evaluatedLines() const { return m_evaluated; }
    // Forgets everything: the next pass evaluates every line.
    void clear();

private:
    // What one line was and did in the last pass.
    struct Line {
        enum class Kind : quint8 { keyword, fenced, structural, content };
        qsizetype start = 0; // content range in the pass's text
        qsizetype length = 0;
        Kind kind = Kind::content;
        char16_t fenceBefore = 0; // the fence open before the line
        // Content lines: the task box, the result, and the last number when
        // there is no result or a time or date one (a sum note takes it then).
        std::optional<bool> task;
        std::optional<CalcResult> result;
        std::optional<double> value;
        // What the line does to the current block: clears it (a sum or an
        // average) or appends its result or number.
        enum class BlockEffect : quint8 { none, clear, append };
        BlockEffect effect = BlockEffect::none;
        // The value that `append` adds: the result, or else the last number.
        CalcValue appended() const { return result ? result->value : CalcValue(*value); }
        // What the result depends on.
        CalcEngine::Detail::LineEvaluator::Footprint footprint;
    };

    QString m_text;
    std::optional<CalcContext> m_context;
    bool m_calculations = false;
    std::optional<NoteKeyword> m_keyword;
    QList<Line> m_lines;
    QList<CalcResult> m_results;
    qsizetype m_evaluated = 0;
};
