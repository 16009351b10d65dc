#include "core/eval/NoteEvaluation.h"

#include "core/eval/CalcEngineDetail.h"
#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordFormatter.h"
#include "core/text/CommonEnds.h"
#include "core/text/TextLines.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

bool sameInputs(const CalcContext &a, const CalcContext &b)
{
    return a.locale == b.locale && a.calendar.timeZone() == b.calendar.timeZone() &&
           a.rates == b.rates;
}

std::optional<char16_t> openFence(char16_t fence)
{
    if (fence == 0) return std::nullopt;
    return fence;
}

} // namespace

std::optional<double> NoteEvaluation::Line::added() const
{
    return KeywordCalculator::summedValue(result ? &result->value : nullptr,
                                          [this] { return value; });
}

const QString *NoteEvaluation::Line::shownDisplay() const
{
    if (result) return &result->display;
    if (valueTexts) return &valueTexts->first;
    return nullptr;
}

void NoteEvaluation::clear()
{
    *this = NoteEvaluation();
}

void NoteEvaluation::count(const Line &line, int sign)
{
    if (line.kind != Line::Kind::content) return;
    m_contentLines += sign;
    if (line.task) {
        m_tasks += sign;
        if (*line.task) m_checkedTasks += sign;
    }
    if (line.added()) m_addedValues += sign;
    if (line.shownDisplay()) m_shownCount += sign;
}

QList<CalcValue> NoteEvaluation::blockBefore(qsizetype index) const
{
    QList<CalcValue> block;
    for (qsizetype i = index - 1; i >= 0; --i) {
        const Line &line = *m_lines[size_t(i)];
        if (line.kind == Line::Kind::structural) break;
        if (line.kind != Line::Kind::content) continue;
        if (line.effect == Line::BlockEffect::clear) break;
        if (line.effect == Line::BlockEffect::append) block.append(line.appended());
    }
    std::reverse(block.begin(), block.end());
    return block;
}

qsizetype NoteEvaluation::lineAt(qsizetype position) const
{
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), position);
    return std::max<qsizetype>(0, (it - m_starts.cbegin()) - 1);
}

void NoteEvaluation::update(const QString &text, const CalcContext &context, Options options,
                            std::optional<Unchanged> unchanged)
{
    using Kind = Line::Kind;
    using Effect = Line::BlockEffect;
    using Footprint = CalcEngine::Detail::LineEvaluator::Footprint;
    const std::optional<NoteKeyword> keyword = NoteKeyword::detect(text);
    const bool valuesShown = options.lineValues && KeywordCalculator::sumsValues(keyword);
    // Which keyword does not matter to the evaluation, only whether the
    // first line is one.
    const bool reuse =
        !m_lines.empty() && m_context && sameInputs(*m_context, context) &&
        options.calculations == m_options.calculations &&
        keyword.has_value() == m_keyword.has_value() &&
        valuesShown == (m_options.lineValues && KeywordCalculator::sumsValues(m_keyword)) &&
        (unchanged || m_textKept);
    m_shownRemoved.clear();
    m_shownAdded.clear();
    m_evaluated = 0;

    // The old lines [first, resume) give way to `fresh`, the lines of the new
    // text from the start of `first` up to the first line after the edit.
    const qsizetype oldCount = qsizetype(m_lines.size());
    const qsizetype shift = text.size() - m_textSize;
    qsizetype first = 0;
    qsizetype resume = oldCount;
    qsizetype editEnd = text.size(); // in the new text
    bool edited = true;
    if (reuse) {
        const qsizetype shorter = std::min(m_textSize, text.size());
        qsizetype prefix = 0;
        qsizetype suffix = 0;
        if (unchanged) {
            prefix = std::clamp<qsizetype>(unchanged->prefix, 0, shorter);
            suffix = std::clamp<qsizetype>(unchanged->suffix, 0, shorter - prefix);
        } else {
            const CommonEnds ends = CommonEnds::of(m_text, text);
            prefix = ends.prefix;
            suffix = ends.suffix;
        }
        edited = prefix < m_textSize || prefix < text.size();
        // From the line before the edit's: a line feed typed after a CR
        // joins them into one line break.
        first = edited ? lineAt(std::max<qsizetype>(prefix - 1, 0)) : 0;
        resume = edited ? oldCount : 0;
        editEnd = text.size() - suffix;
    }
    QList<TextLines::Line> fresh;
    if (edited) {
        qsizetype pos = first < m_starts.size() ? m_starts[first] : 0;
        for (;;) {
            const TextLines::Line line = TextLines::lineStartingAt(text, pos);
            // A line that starts after the edit starts where an old line
            // started, moved by the edit, and all lines after it are the
            // old ones.
            if (reuse && line.start > editEnd) {
                const qsizetype oldStart = line.start - shift;
                const auto it =
                    std::lower_bound(m_starts.cbegin() + first + 1, m_starts.cend(), oldStart);
                if (it != m_starts.cend() && *it == oldStart) {
                    resume = it - m_starts.cbegin();
                    break;
                }
            }
            fresh.append(line);
            if (line.end >= text.size()) break;
            pos = line.end;
        }
    }

    // The state before `first`, kept by the old line there.
    CalcEngine::Detail::Variables variablesAtEdit;
    char16_t fenceAtEdit = 0;
    if (reuse && edited) {
        variablesAtEdit = m_lines[size_t(first)]->variablesBefore;
        fenceAtEdit = m_lines[size_t(first)]->fenceBefore;
    }
    CalcEngine::Detail::LineEvaluator evaluator(context);
    FenceTracker fences;
    // What the replaced lines assigned may differ after them.
    QSet<QString> replacedNames;
    for (qsizetype i = first; i < resume; ++i) {
        const Line &line = *m_lines[size_t(i)];
        count(line, -1);
        if (const QString *shown = line.shownDisplay()) m_shownRemoved.append(*shown);
        if (line.kind == Kind::content && line.footprint.assigned)
            replacedNames.insert(*line.footprint.assigned);
    }
    // Names whose value may differ from the last pass's at the line walked,
    // and whether the block may.
    QSet<QString> changedNames;
    bool blockChanged = false;

    // The lines that read the clock or lines by number, listed again as the
    // walk below reaches them.
    const QList<qsizetype> wasVolatile = std::exchange(m_volatile, {});
    qsizetype nextOld = 0;
    const qsizetype moved = first + fresh.size() - resume; // of the indexes after the edit
    auto nextVolatile = [&](qsizetype from) {
        for (; nextOld < wasVolatile.size(); ++nextOld) {
            const qsizetype old = wasVolatile[nextOld];
            if (old >= first && old < resume) continue; // replaced
            const qsizetype index = old < first ? old : old + moved;
            if (index >= from) return index;
        }
        return std::numeric_limits<qsizetype>::max();
    };

    // The new lines take the place of the old ones (the lists after them
    // move only when the number of lines changes); the starts after them
    // move by the edit.
    const qsizetype grown = fresh.size() - (resume - first);
    if (grown > 0) {
        std::vector<std::unique_ptr<Line>> room(static_cast<size_t>(grown));
        m_lines.insert(m_lines.begin() + resume, std::make_move_iterator(room.begin()),
                       std::make_move_iterator(room.end()));
        m_starts.insert(resume, grown, 0);
        m_added.insert(resume, grown, 0);
        m_totals.insert(resume, grown, 0);
    } else if (grown < 0) {
        m_lines.erase(m_lines.begin() + resume + grown, m_lines.begin() + resume);
        m_starts.remove(resume + grown, -grown);
        m_added.remove(resume + grown, -grown);
        m_totals.remove(resume + grown, -grown);
    }
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        auto line = std::make_unique<Line>();
        line->length = fresh[i].contentLength();
        m_lines[size_t(first + i)] = std::move(line);
        m_starts[first + i] = fresh[i].start;
    }
    if (shift != 0) {
        qsizetype *starts = m_starts.data();
        for (qsizetype i = first + fresh.size(); i < m_starts.size(); ++i)
            starts[i] += shift;
    }
    qsizetype totalsFrom = edited ? first : m_starts.size();
    qsizetype lastVisited = -1;
    // From here on, lines that read lines by number are evaluated again.
    qsizetype resultsChangedFrom = edited ? first : m_starts.size();

    // Lines by number and the block, read from the lines above the one
    // evaluated.
    qsizetype current = 0;
    evaluator.scope.line = [this, &current](qint64 number) -> std::optional<CalcValue> {
        if (number < 1 || number > current) return std::nullopt;
        const Line &line = *m_lines[size_t(number - 1)];
        if (!line.result) return std::nullopt;
        return line.result->value;
    };
    evaluator.scope.block = [this, &current] { return blockBefore(current); };

    // What a line does to the state after it and shows in the column: taken
    // before and after the line is visited, to compare the passes.
    struct Effects {
        Kind kind;
        bool clears;
        std::optional<CalcValue> appended;
        std::optional<QString> assigned;
        std::optional<CalcValue> value;
        std::optional<QString> shown;
    };
    auto effectsOf = [](const Line &line) {
        const bool content = line.kind == Kind::content;
        const QString *shown = line.shownDisplay();
        return Effects{
            line.kind,
            line.kind == Kind::structural || (content && line.effect == Effect::clear),
            content && line.effect == Effect::append ? std::optional<CalcValue>(line.appended())
                                                     : std::nullopt,
            content ? line.footprint.assigned : std::nullopt,
            content && line.result ? std::optional<CalcValue>(line.result->value) : std::nullopt,
            shown ? std::optional<QString>(*shown) : std::nullopt};
    };
    auto visit = [&](qsizetype i, bool isNew) {
        if (edited && i == first) changedNames.unite(replacedNames);
        Line &line = *m_lines[size_t(i)];
        const QStringView t = QStringView(text).sliced(m_starts[i], line.length);
        std::optional<Effects> before;
        if (!isNew) {
            before = effectsOf(line);
            count(line, -1);
        }

        const char16_t fence = fences.openFence.value_or(0);
        const bool sameFence = before && line.fenceBefore == fence;
        Kind kind = Kind::content;
        if (i == 0 && keyword)
            kind = Kind::keyword;
        else if (!fences.isContent(t))
            kind = Kind::fenced;
        else if (sameFence)
            kind = line.kind; // the same text after the same fence
        else if (KeywordCalculator::isStructural(t, false))
            kind = Kind::structural;
        line.fenceBefore = fence;

        const Footprint &reads = line.footprint;
        const bool reusable = sameFence && kind == Kind::content && before->kind == Kind::content &&
                              changedNames.isEmpty() && !(blockChanged && reads.readsBlock) &&
                              !reads.readsClock && !(reads.readsLines && i >= resultsChangedFrom);
        if (reusable) {
            if (line.footprint.assigned)
                evaluator.variables.insert(*line.footprint.assigned, line.result->value);
        } else {
            line.variablesBefore = evaluator.variables;
            line.kind = kind;
            line.effect = Effect::none;
            line.task.reset();
            line.result.reset();
            line.value.reset();
            line.valueTexts.reset();
            line.footprint = {};
            if (kind == Kind::content) {
                ++m_evaluated;
                const KeywordCalculator::Stripped stripped = KeywordCalculator::strip(t);
                line.task = stripped.task;
                if (options.calculations) {
                    current = i;
                    auto out = evaluator.evaluate(stripped.content);
                    line.footprint = std::move(out.footprint);
                    if (out.value) {
                        line.effect = out.usesAggregate                            ? Effect::clear
                                      : CalcEngine::Detail::joinsBlock(*out.value) ? Effect::append
                                                                                   : Effect::none;
                        CalcResult r{TextRange(), *out.value, {}, {}};
                        CalcEngine::Detail::setTexts(r, context);
                        line.result = std::move(r);
                    }
                }
                if (!line.result || line.result->value.temporal)
                    line.value = KeywordCalculator::value(stripped.content);
                if (!line.result && line.value) line.effect = Effect::append;
                if (valuesShown && !line.result) {
                    if (const auto v = line.added())
                        line.valueTexts =
                            std::pair(KeywordFormatter::format(*v, context.locale, true),
                                      KeywordFormatter::format(*v, context.locale, false));
                }
            }
        }
        count(line, 1);
        if (line.isVolatile()) m_volatile.append(i);
        const std::optional<double> adds =
            line.kind == Kind::content ? line.added() : std::optional<double>();
        m_added[i] = adds ? *adds : std::numeric_limits<double>::quiet_NaN();
        totalsFrom = std::min(totalsFrom, i);
        lastVisited = i;

        const Effects now = effectsOf(line);
        // What the column shows beside the line.
        const std::optional<QString> &shownBefore = before ? before->shown : std::nullopt;
        if (shownBefore != now.shown) {
            if (shownBefore) m_shownRemoved.append(*shownBefore);
            if (now.shown) m_shownAdded.append(*now.shown);
        }

        if (!before || !(now.value == before->value))
            resultsChangedFrom = std::min(resultsChangedFrom, i);

        // How the state now compares with the last pass's.
        if (!before) {
            if (now.assigned) changedNames.insert(*now.assigned);
            blockChanged = true;
            return;
        }
        if (!reusable) {
            const bool sameAssignment =
                now.assigned == before->assigned &&
                (!now.assigned || (now.value && before->value && *now.value == *before->value));
            if (sameAssignment) {
                if (now.assigned) changedNames.remove(*now.assigned);
            } else {
                if (now.assigned) changedNames.insert(*now.assigned);
                if (before->assigned) changedNames.insert(*before->assigned);
            }
        }
        if (now.clears && before->clears)
            blockChanged = false; // both blocks are empty after it
        else if (now.clears != before->clears ||
                 now.appended.has_value() != before->appended.has_value() ||
                 (now.appended && !(*now.appended == *before->appended)))
            blockChanged = true;
    };

    // The walk: the lines that read the clock or lines by number, the edited
    // lines, and after either the lines that follow while something they
    // depend on differs from the last pass.
    const qsizetype n = qsizetype(m_lines.size());
    const qsizetype editedEnd = first + fresh.size();
    qsizetype i = 0;
    while (i < n) {
        const bool isNew = edited && i >= first && i < editedEnd;
        if (!isNew && changedNames.isEmpty() && !blockChanged &&
            fences.openFence.value_or(0) == m_lines[size_t(i)]->fenceBefore) {
            // Nothing differs from the last pass here: on to the next line
            // to evaluate, with the state kept there.
            qsizetype next = nextVolatile(i);
            if (edited && i < first) next = std::min(next, first);
            if (next >= n) break;
            if (next != i) {
                i = next;
                const bool atEdit = edited && i == first;
                evaluator.variables =
                    atEdit ? variablesAtEdit : m_lines[size_t(i)]->variablesBefore;
                fences.openFence =
                    openFence(atEdit ? fenceAtEdit : m_lines[size_t(i)]->fenceBefore);
                continue;
            }
        }
        visit(i, isNew);
        ++i;
    }

    // The running total of a sum, from the first line that changed, until it
    // is again what it was after the last changed line.
    for (qsizetype k = totalsFrom; k < m_totals.size(); ++k) {
        const double previous = k > 0 ? m_totals[k - 1] : 0;
        const double adds = m_added[k];
        const double total = std::isnan(adds) ? previous : previous + adds;
        if (k > lastVisited && k >= first + fresh.size() && total == m_totals[k]) break;
        m_totals[k] = total;
    }

    // A caller that tells the edits has the text; kept, it would be copied
    // at the caller's next edit.
    m_text = unchanged ? QString() : text;
    m_textKept = !unchanged;
    m_textSize = text.size();
    m_context = context;
    m_options = options;
    m_keyword = keyword;
}

CalcResult NoteEvaluation::placed(const CalcResult &result, qsizetype index) const
{
    CalcResult r = result;
    r.line = TextRange{m_starts[index], m_lines[size_t(index)]->length};
    return r;
}

std::optional<CalcResult> NoteEvaluation::shownAt(qsizetype index) const
{
    const Line &line = *m_lines[size_t(index)];
    if (line.result) return placed(*line.result, index);
    if (!line.valueTexts) return std::nullopt;
    const std::optional<double> v = line.added();
    return placed(CalcResult{TextRange(), CalcValue(v.value_or(0)), line.valueTexts->first,
                             line.valueTexts->second},
                  index);
}

QList<CalcResult> NoteEvaluation::results() const
{
    QList<CalcResult> out;
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        if (const auto &result = m_lines[size_t(i)]->result) out.append(placed(*result, i));
    }
    return out;
}

QList<CalcResult> NoteEvaluation::shown() const
{
    return shown(0, std::numeric_limits<qsizetype>::max());
}

QList<CalcResult> NoteEvaluation::shown(qsizetype from, qsizetype to) const
{
    QList<CalcResult> out;
    const auto it = std::lower_bound(m_starts.cbegin(), m_starts.cend(), from);
    for (qsizetype i = it - m_starts.cbegin(); i < m_starts.size() && m_starts[i] < to; ++i) {
        if (auto entry = shownAt(i)) out.append(std::move(*entry));
    }
    return out;
}

std::optional<KeywordSummary> NoteEvaluation::summary() const
{
    if (!m_keyword) return std::nullopt;
    KeywordSummary summary;
    summary.keyword = *m_keyword;
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        const Line &line = *m_lines[size_t(i)];
        if (line.kind != Line::Kind::content) continue;
        KeywordCalculator::addToSummary(summary, TextRange{m_starts[i], line.length}, line.task,
                                        line.result ? &line.result->value : nullptr,
                                        [&] { return line.value; });
    }
    return summary;
}

std::optional<KeywordSummary::Totals> NoteEvaluation::totals() const
{
    if (!m_keyword) return std::nullopt;
    KeywordSummary::Totals totals;
    totals.keyword = *m_keyword;
    if (*m_keyword == NoteKeyword::list) {
        totals.itemCount = m_tasks;
        totals.checkedCount = m_checkedTasks;
    } else if (*m_keyword == NoteKeyword::count) {
        totals.itemCount = m_contentLines;
    }
    totals.result = KeywordSummary::resultOf(
        totals.keyword, totals.itemCount, m_totals.isEmpty() ? 0 : m_totals.last(), m_addedValues);
    return totals;
}
