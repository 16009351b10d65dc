// The note evaluation: the walk over a note's lines and one line's value.
#include "core/eval/CalcEngine.h"

#include "core/calc/CalcDate.h"
#include "core/calc/CalcLexer.h"
#include "core/calc/CalcParser.h"
#include "core/calc/CalcWords.h"
#include "core/eval/CalcEngineDetail.h"
#include "core/eval/CalcLineForms.h"
#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordFormatter.h"
#include "core/eval/NoteKeyword.h"
#include "core/text/CharClass.h"
#include "core/text/GraphemeCursor.h"
#include "core/text/TextLines.h"

#include <cmath>

namespace CalcEngine {

namespace {

// Whether the last blank-separated word is "unix" in any case: the only texts
// for which the unix-time reading can succeed (it needs that word last).
bool mayBeUnixExpression(QStringView t)
{
    // Trailing blanks are skipped first. The four letters must then be the whole text or follow a
    // blank, so "5unix" is refused.
    qsizetype end = t.size();
    while (end > 0 && (t[end - 1] == u' ' || t[end - 1] == u'\t'))
        --end;
    if (end < 4 || (end > 4 && t[end - 5] != u' ' && t[end - 5] != u'\t')) return false;
    const QStringView word = t.sliced(end - 4, 4);
    return word.compare(u"unix", Qt::CaseInsensitive) == 0;
}

// A label counts when one of its characters (grapheme clusters) starts with
// an alphabetic code point.
bool hasLetter(QStringView label)
{
    // ASCII text is settled one code unit at a time. The first non-ASCII unit switches to the
    // cluster walk, which starts again from the beginning.
    bool ascii = true;
    for (QChar c : label) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        if (CharClass::isAlphabetic(c.unicode())) return true;
    }
    if (ascii) return false;
    GraphemeCursor cursor(label);
    // Only the first code point of each cluster is tested, so a mark attached to a digit does not
    // make a letter.
    for (qsizetype i = 0; i < label.size(); i = cursor.next(i))
        if (CharClass::isAlphabetic(CharClass::codePointAt(label, i))) return true;
    return false;
}

} // namespace

namespace Detail {

bool joinsBlock(const CalcValue &v)
{
    // Temporal values never join, and neither do date or colour presentations.
    return !v.temporal &&
           (v.presentation.isPlain() || v.presentation.kind() == CalcPresentation::Kind::radix);
}

void setTexts(CalcResult &r, const CalcContext &context)
{
    const CalcValue &v = r.value;
    r.display = format(v, context.locale, context.calendar);
    // Only plain values, not temporal and not clock style, copy as the ungrouped number. Every
    // other value copies its display text.
    r.copyText = (!v.temporal && !v.clockStyle && v.presentation.isPlain())
                     ? KeywordFormatter::format(v.number, context.locale, false)
                     : r.display;
}

LineEvaluator::LineEvaluator(const CalcContext &context, const Options &options)
    : m_context(context), m_options(options)
{}

LineEvaluator::Outcome LineEvaluator::evaluate(QStringView s)
{
    Outcome out;
    // An assignment is tried first, and its expression need not be a computation, so "x = 5"
    // stores 5. A failed assignment returns with no value, without trying the other readings.
    if (const auto m = CalcLineForms::matchAssignment(s)) {
        out.value = expression(s.sliced(m->exprStart, m->exprEnd - m->exprStart), false, out);
        if (out.value) {
            // Names are stored lower-cased, so later uses match them in any case.
            QString name =
                CalcWords::lowered(s.sliced(m->nameStart, m->nameEnd - m->nameStart).toString());
            variables.insert(name, *out.value);
            out.footprint.assigned = std::move(name);
        }
        return out;
    }
    if (const auto m = CalcLineForms::matchLabel(s)) {
        // A label needs a letter in its name part. When the expression after it yields nothing,
        // the whole line is read instead.
        if (hasLetter(s.sliced(0, m->nameEnd))) {
            out.value = expression(s.sliced(m->exprStart, m->exprEnd - m->exprStart), true, out);
            if (out.value) return out;
        }
    }
    // Both the label and the whole-line readings require a computation, as the parser judges it.
    out.value = expression(s, true, out);
    return out;
}

std::optional<CalcValue> LineEvaluator::expression(QStringView x, bool requireComputation,
                                                   Outcome &out)
{
    // This is reset for each attempt, so a failed label attempt leaves no aggregate flag behind.
    // The footprint flags instead accumulate over all attempts.
    out.usesAggregate = false;
    const QStringView t = CharClass::trimmedHorizontal(x);
    if (mayBeUnixExpression(t)) {
        if (const auto unix = CalcDate::unixExpression(t, m_context.calendar.timeZone()))
            return CalcValue(*unix);
    }
    // Text shaped like a date gives no value at all. The unix reading above is tried before this
    // refusal.
    if (KeywordCalculator::looksLikeDate(t)) return std::nullopt;
    if (m_options.precheck && certainlyFails(t, variables)) return std::nullopt;
    auto tokens = CalcLexer::tokenize(t);
    // A lexer failure or an empty token list gives no value.
    if (!tokens || tokens->isEmpty()) return std::nullopt;
    const qsizetype count = tokens->size();
    CalcParser parser(std::move(*tokens), variables, scope, m_context);
    std::optional<CalcValue> value;
    try {
        const CalcValue v = parser.conversion();
        // A value counts only when every token was consumed and the number is finite. A parser
        // Failure is swallowed as no value.
        if (parser.position() == count && std::isfinite(v.number) &&
            (!requireComputation || parser.isComputation()))
            value = v;
    } catch (const CalcParser::Failure &) {
    }
    // These read flags are kept even when the attempt failed, because a change in the block, the
    // clock or earlier lines could change the outcome.
    out.footprint.readsBlock |= parser.usesAggregate();
    out.footprint.readsClock |= parser.readsClock();
    out.footprint.readsLines |= parser.readsLines();
    if (value) out.usesAggregate = parser.usesAggregate();
    return value;
}

QList<CalcResult> evaluate(QStringView text, const CalcContext &context, bool withTexts,
                           const Options &options)
{
    LineEvaluator evaluator(context, options);
    // The values of the lines so far, by number, and the current block.
    QHash<qint64, CalcValue> lines;
    QList<CalcValue> block;
    // A reference sees only values stored so far, so a later line, or a line without a value,
    // gives none.
    evaluator.scope.line = [&lines](qint64 number) -> std::optional<CalcValue> {
        const auto it = lines.constFind(number);
        if (it == lines.constEnd()) return std::nullopt;
        return *it;
    };
    // The lambda returns the block by value, as it stands at the moment of the call.
    evaluator.scope.block = [&block] { return block; };
    QList<CalcResult> results;
    // Room for the line values from the start, as a hash grows by rehashing;
    // results grow cheaply (they are relocatable).
    lines.reserve(text.count(u'\n') + 1);
    FenceTracker fences;
    const bool hasKeyword = NoteKeyword::detect(text).has_value();
    qint64 number = 0;
    TextLines::forEach(text, [&](const TextLines::Line &line) {
        ++number;
        // The keyword line is skipped but still counted, so line numbers match the note.
        if (number == 1 && hasKeyword) return;
        const QStringView t = line.content(text);
        // Lines that are not content, as the fence tracker judges them, are skipped but still
        // numbered.
        if (!fences.isContent(t)) return;
        // A structural line ends the current block and gives no result.
        if (KeywordCalculator::isStructural(t, false)) {
            block.clear();
            return;
        }
        // The line's prefixes are stripped before evaluation.
        const QStringView s = KeywordCalculator::strip(t).content;
        const LineEvaluator::Outcome result = evaluator.evaluate(s);
        if (!result.value) {
            // Built in place: GCC 12 at -O3 takes the empty unit of a moved
            // temporary for uninitialised memory.
            if (const auto v = KeywordCalculator::value(s)) block.emplaceBack().number = *v;
            return;
        }
        const CalcValue &v = *result.value;
        // Only lines with values are stored, under their 1-based number counted over every line.
        lines.insert(number, v);
        if (result.usesAggregate)
            block.clear();
        else if (joinsBlock(v))
            block.append(v);
        // The range runs from the line start over its content length.
        CalcResult r{TextRange{line.start, line.contentLength()}, v, {}, {}};
        if (withTexts) setTexts(r, context);
        results.append(std::move(r));
    });
    return results;
}

} // namespace Detail

QList<CalcResult> evaluate(QStringView text, const QString &locale,
                           const std::optional<CalcContext> &context)
{
    // Without a context, the live context for the locale is built on each call.
    if (context) return Detail::evaluate(text, *context, true);
    return Detail::evaluate(text, CalcContext::live(locale), true);
}

QList<CalcResult> evaluate(QStringView text, const QString &locale, const QTimeZone &timeZone)
{
    CalcContext context = CalcContext::live(locale);
    // Only the calendar is replaced; the rest of the live context is kept.
    context.calendar = CalcCalendar(timeZone);
    return Detail::evaluate(text, context, true);
}

} // namespace CalcEngine
