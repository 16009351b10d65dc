#include "core/eval/NoteEvaluation.h"

#include "core/eval/CalcEngineDetail.h"
#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/text/TextLines.h"

#include <QSet>

#include <algorithm>

namespace {

bool sameInputs(const CalcContext &a, const CalcContext &b)
{
    return a.locale == b.locale && a.calendar.timeZone() == b.calendar.timeZone() &&
           a.rates == b.rates;
}

} // namespace

void NoteEvaluation::clear()
{
    m_text.clear();
    m_context.reset();
    m_keyword.reset();
    m_lines.clear();
    m_results.clear();
}

void NoteEvaluation::update(const QString &text, const CalcContext &context, bool calculations)
{
    const std::optional<NoteKeyword> keyword = NoteKeyword::detect(text);
    // Which keyword does not matter to the evaluation, only whether the
    // first line is one.
    const bool reuse = m_context && sameInputs(*m_context, context) &&
                       calculations == m_calculations &&
                       keyword.has_value() == m_keyword.has_value();

    // The part of the text that changed: [prefix, newEnd) in the new text,
    // [prefix, oldEnd) in the old one.
    const QString &old = m_text;
    const qsizetype shorter = std::min(old.size(), text.size());
    qsizetype prefix = 0;
    if (reuse) {
        while (prefix < shorter && old[prefix] == text[prefix])
            ++prefix;
    }
    qsizetype suffix = 0;
    if (reuse) {
        while (suffix < shorter - prefix &&
               old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
            ++suffix;
    }
    const qsizetype newEnd = text.size() - suffix;
    const qsizetype shift = text.size() - old.size();

    QList<Line> lines;
    lines.reserve(m_lines.size() + 8);
    CalcEngine::Detail::LineEvaluator evaluator(context);
    CalcScope &scope = evaluator.scope;
    scope.lines.reserve(m_lines.size() + 8);
    FenceTracker fences;
    m_evaluated = 0;
    // Names whose value may differ from the previous pass's at this point,
    // and whether the block may.
    QSet<QString> changedNames;
    bool blockChanged = false;
    // The old line that matches the current one after the change, and how
    // far the old lines were walked before it.
    qsizetype oldAfter = -1;
    qsizetype oldWalked = 0;
    qint64 number = 0;

    TextLines::forEach(text, [&](const TextLines::Line &at) {
        ++number;
        Line line;
        line.start = at.start;
        line.length = at.contentLength();
        const QStringView t = at.content(text);

        // The same line in the previous pass, when its text is unchanged.
        const Line *before = nullptr;
        if (reuse) {
            const qsizetype index = number - 1;
            if (at.contentEnd < prefix) {
                if (index < m_lines.size()) before = &m_lines[index];
                oldWalked = index + 1;
            } else if (at.start > newEnd) {
                if (oldAfter < 0) {
                    const qsizetype oldStart = at.start - shift;
                    const auto it =
                        std::lower_bound(m_lines.cbegin(), m_lines.cend(), oldStart,
                                         [](const Line &l, qsizetype s) { return l.start < s; });
                    oldAfter = it - m_lines.cbegin();
                    // The old lines between are gone or changed: whatever
                    // they assigned may differ now, and so may the block.
                    for (qsizetype i = oldWalked; i < std::min(oldAfter, m_lines.size()); ++i) {
                        if (const auto &name = m_lines[i].footprint.assigned)
                            changedNames.insert(*name);
                    }
                    blockChanged = true;
                } else {
                    ++oldAfter;
                }
                if (oldAfter < m_lines.size() && m_lines[oldAfter].start == at.start - shift &&
                    m_lines[oldAfter].length == line.length)
                    before = &m_lines[oldAfter];
            }
        }

        line.fenceBefore = fences.openFence.value_or(0);
        if (number == 1 && keyword) {
            line.kind = Line::Kind::keyword;
        } else if (!fences.isContent(t)) {
            line.kind = Line::Kind::fenced;
        } else if (KeywordCalculator::isStructural(t, false)) {
            line.kind = Line::Kind::structural;
            scope.block.clear();
            // Both passes have an empty block after this line.
            if (before && before->kind == Line::Kind::structural) blockChanged = false;
        }
        if (line.kind != Line::Kind::content) {
            if (!before) blockChanged = true;
            lines.append(std::move(line));
            return;
        }

        const bool reusable = before && before->kind == Line::Kind::content &&
                              before->fenceBefore == line.fenceBefore && changedNames.isEmpty() &&
                              !(blockChanged && before->footprint.readsBlock) &&
                              !before->footprint.readsClockOrLines;
        if (reusable) {
            const qsizetype start = line.start;
            line = *before;
            line.start = start;
            if (line.result) line.result->line.location = start;
        } else {
            ++m_evaluated;
            const KeywordCalculator::Stripped stripped = KeywordCalculator::strip(t);
            line.task = stripped.task;
            if (calculations) {
                auto out = evaluator.evaluate(stripped.content);
                line.footprint = std::move(out.footprint);
                if (out.value) {
                    line.effect = out.usesAggregate ? Line::BlockEffect::clear
                                  : CalcEngine::Detail::joinsBlock(*out.value)
                                      ? Line::BlockEffect::append
                                      : Line::BlockEffect::none;
                    CalcResult r{TextRange{line.start, line.length}, *out.value, {}, {}};
                    CalcEngine::Detail::setTexts(r, context);
                    line.result = std::move(r);
                }
            }
            if (!line.result || line.result->value.temporal)
                line.value = KeywordCalculator::value(stripped.content);
            if (!line.result && line.value) line.effect = Line::BlockEffect::append;
        }

        // The line's effects on the state.
        const std::optional<QString> &assigned = line.footprint.assigned;
        if (line.result) {
            scope.lines.insert(number, line.result->value);
            if (assigned && reusable) evaluator.variables.insert(*assigned, line.result->value);
        }
        if (line.effect == Line::BlockEffect::clear)
            scope.block.clear();
        else if (line.effect == Line::BlockEffect::append)
            scope.block.append(line.appended());

        // How the state now compares with the previous pass's.
        if (!before) {
            if (assigned) changedNames.insert(*assigned);
            blockChanged = true;
        } else if (!reusable) {
            const std::optional<QString> &assignedBefore = before->footprint.assigned;
            const bool sameAssignment =
                assigned == assignedBefore &&
                (!assigned ||
                 (line.result && before->result && line.result->value == before->result->value));
            if (sameAssignment) {
                if (assigned) changedNames.remove(*assigned);
            } else {
                if (assigned) changedNames.insert(*assigned);
                if (assignedBefore) changedNames.insert(*assignedBefore);
            }
            if (line.effect == Line::BlockEffect::clear &&
                before->effect == Line::BlockEffect::clear) {
                blockChanged = false;
            } else if (line.effect != before->effect ||
                       (line.effect == Line::BlockEffect::append &&
                        !(scope.block.last() == before->appended()))) {
                blockChanged = true;
            }
        } else if (line.effect == Line::BlockEffect::clear) {
            blockChanged = false;
        }
        lines.append(std::move(line));
    });

    m_results.clear();
    for (const Line &line : std::as_const(lines)) {
        if (line.result) m_results.append(*line.result);
    }
    m_lines = std::move(lines);
    m_text = text;
    m_context = context;
    m_calculations = calculations;
    m_keyword = keyword;
}

std::optional<KeywordSummary> NoteEvaluation::summary() const
{
    if (!m_keyword) return std::nullopt;
    KeywordSummary summary;
    summary.keyword = *m_keyword;
    for (const Line &line : m_lines) {
        if (line.kind != Line::Kind::content) continue;
        KeywordCalculator::addToSummary(summary, TextRange{line.start, line.length}, line.task,
                                        line.result ? &line.result->value : nullptr,
                                        [&] { return line.value; });
    }
    return summary;
}
