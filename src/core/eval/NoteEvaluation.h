#pragma once

#include "core/calc/CalcContext.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/CalcResult.h"
#include "core/eval/KeywordSummary.h"
#include "core/eval/NoteKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The note evaluation kept from one pass to the next, for an editor that
// evaluates its note after every change. Each pass gives what
// CalcEngine::evaluate (with texts) and KeywordCalculator::summarize give for
// the same text, at the cost of the edit rather than of the note:
// - the lines before the edit are neither walked nor copied; the edited
//   lines are split and evaluated again; the lines after it keep what they
//   hold and only their start moves;
// - after the edit, lines are walked again only while something they may
//   depend on differs from the last pass (the variables, the current block
//   for lines that sum or average it, the open code fence); a line that
//   read the clock is evaluated at every pass, and one that read a line by
//   its number once a line above it changed, with the state kept at its
//   place;
// - each line keeps what earlier lines left before it (the variables, the
//   open fence); the values of lines by number and the current block are
//   read from the kept lines when a line asks for them.
// The counts and the running total of a keyword summary follow each pass;
// the full lists (results(), summary(), shown()) are built when asked.
class NoteEvaluation {
public:
    struct Options {
        bool calculations = true;
        // In a sum or average note, a line without a result shows the
        // number it adds (shown()).
        bool lineValues = false;
    };
    // What the caller knows of the edit since the last pass: both texts
    // share their first `prefix` and last `suffix` code units (an unchanged
    // text: `prefix` its length). Without it the texts are compared; a pass
    // that is told does not keep its text, so the pass after it must be
    // told too, or it evaluates every line.
    struct Unchanged {
        qsizetype prefix = 0;
        qsizetype suffix = 0;
    };

    // A pass over `text`. With calculations off there are no results (the
    // summary then counts each line's last number, as without evaluation).
    // Another locale, time zone, rates or options than the last pass's
    // evaluate every line.
    void update(const QString &text, const CalcContext &context, bool calculations)
    {
        update(text, context, Options{calculations, false});
    }
    void update(const QString &text, const CalcContext &context, Options options,
                std::optional<Unchanged> unchanged = std::nullopt);

    // The results of the last pass, in line order.
    QList<CalcResult> results() const;
    // The keyword summary of the text of the last pass, and what a footer
    // shows of it (both none without a first-line keyword).
    std::optional<KeywordSummary> summary() const;
    std::optional<KeywordSummary::Totals> totals() const;

    // What stands beside the lines in a results column, in line order: the
    // line's result, else with `lineValues` in a sum or average note the
    // number the line adds (display grouped, copy not).
    QList<CalcResult> shown() const;
    // The same for the lines that start in [from, to).
    QList<CalcResult> shown(qsizetype from, qsizetype to) const;
    qsizetype shownCount() const { return m_shownCount; }
    // The display texts the last pass took from shown() and those it added;
    // an entry that stayed as it was is in neither.
    const QStringList &shownRemoved() const { return m_shownRemoved; }
    const QStringList &shownAdded() const { return m_shownAdded; }

    // How many lines the last pass evaluated (the others kept their result).
    qsizetype evaluatedLines() const { return m_evaluated; }
    // Forgets everything: the next pass evaluates every line.
    void clear();

private:
    // What one line is and did in the last pass.
    struct Line {
        enum class Kind : quint8 { keyword, fenced, structural, content };
        // What the line does to the current block: clears it (a sum or an
        // average) or appends its result or number.
        enum class BlockEffect : quint8 { none, clear, append };

        qsizetype length = 0; // of the content, terminator excluded
        Kind kind = Kind::content;
        BlockEffect effect = BlockEffect::none;
        char16_t fenceBefore = 0; // the fence open before the line
        // Content lines: the task box, the result (its range is set when
        // handed out), and the last number when there is no result or a
        // time or date one (a sum note takes it then).
        std::optional<bool> task;
        std::optional<CalcResult> result;
        std::optional<double> value;
        // The display and copy texts of the number shown without a result.
        std::optional<std::pair<QString, QString>> valueTexts;
        // What the result depends on, and the variables before the line.
        CalcEngine::Detail::LineEvaluator::Footprint footprint;
        CalcEngine::Detail::Variables variablesBefore;

        // The value that `append` adds: the result, or else the last number.
        CalcValue appended() const { return result ? result->value : CalcValue(*value); }
        // What a sum or an average takes from the line.
        std::optional<double> added() const;
        const QString *shownDisplay() const;
        bool isVolatile() const
        {
            return kind == Kind::content && (footprint.readsClock || footprint.readsLines);
        }
    };

    // Adds (1) or removes (-1) the line's share of the counts.
    void count(const Line &line, int sign);
    // The current block before line `index`: the values appended since the
    // last line that cleared it.
    QList<CalcValue> blockBefore(qsizetype index) const;
    // The index of the line holding `position`.
    qsizetype lineAt(qsizetype position) const;
    CalcResult placed(const CalcResult &result, qsizetype index) const;
    std::optional<CalcResult> shownAt(qsizetype index) const;

    // The text of the last pass, kept when that pass was not told the edit.
    QString m_text;
    bool m_textKept = false;
    qsizetype m_textSize = 0;
    std::optional<CalcContext> m_context;
    Options m_options;
    std::optional<NoteKeyword> m_keyword;
    std::vector<std::unique_ptr<Line>> m_lines;
    // By line, kept apart from the lines so that an edit moves the starts
    // after it and a sum adds up without a walk over the lines: where the
    // line starts, what a sum takes from it (NaN: nothing), and the sum of
    // the lines up to it.
    QList<qsizetype> m_starts;
    QList<double> m_added;
    QList<double> m_totals;
    // The lines evaluated at every pass, by index, in order.
    QList<qsizetype> m_volatile;
    qsizetype m_contentLines = 0;
    qsizetype m_tasks = 0;
    qsizetype m_checkedTasks = 0;
    qsizetype m_addedValues = 0;
    qsizetype m_shownCount = 0;
    QStringList m_shownRemoved;
    QStringList m_shownAdded;
    qsizetype m_evaluated = 0;
};
