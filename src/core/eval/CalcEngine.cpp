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

struct LineValue {
    CalcValue value;
    bool usesAggregate = false;
};

// Whether the last blank-separated word is "unix" in any case: the only texts
// for which the unix-time reading can succeed (it needs that word last).
bool mayBeUnixExpression(QStringView t)
{
    qsizetype end = t.size();
    while (end > 0 && (t[end - 1] == u' ' || t[end - 1] == u'\t'))
        --end;
    if (end < 4 || (end > 4 && t[end - 5] != u' ' && t[end - 5] != u'\t')) return false;
    const QStringView word = t.sliced(end - 4, 4);
    return word.compare(u"unix", Qt::CaseInsensitive) == 0;
}

class Evaluation {
public:
    Evaluation(const CalcContext &context, const Detail::Options &options)
        : m_context(context), m_options(options)
    {}

    QList<CalcResult> run(QStringView text, bool withTexts)
    {
        QList<CalcResult> results;
        // Room for the line values from the start, as a hash grows by
        // rehashing; results grow cheaply (they are relocatable).
        m_scope.lines.reserve(text.count(u'\n') + 1);
        FenceTracker fences;
        const bool hasKeyword = NoteKeyword::detect(text).has_value();
        qint64 number = 0;
        TextLines::forEach(text, [&](const TextLines::Line &line) {
            ++number;
            if (number == 1 && hasKeyword) return;
            const QStringView t = line.content(text);
            if (!fences.isContent(t)) return;
            if (KeywordCalculator::isStructural(t, false)) {
                m_scope.block.clear();
                return;
            }
            const QStringView s = KeywordCalculator::strip(t).content;
            const auto result = evaluateLine(s);
            if (!result) {
                if (const auto v = KeywordCalculator::value(s)) m_scope.block.append(CalcValue(*v));
                return;
            }
            const CalcValue &v = result->value;
            m_scope.lines.insert(number, v);
            if (result->usesAggregate)
                m_scope.block.clear();
            else if (!v.temporal && (v.presentation.isPlain() ||
                                     v.presentation.kind() == CalcPresentation::Kind::radix))
                m_scope.block.append(v);
            CalcResult r{TextRange{line.start, line.contentLength()}, v, {}, {}};
            if (withTexts) {
                const QString &locale = m_context.locale;
                r.display = format(v, locale, m_context.calendar);
                r.copyText = (!v.temporal && !v.clockStyle && v.presentation.isPlain())
                                 ? KeywordFormatter::format(v.number, locale, false)
                                 : r.display;
            }
            results.append(std::move(r));
        });
        return results;
    }

private:
    std::optional<LineValue> evaluateLine(QStringView s)
    {
        if (const auto m = CalcLineForms::matchAssignment(s)) {
            const auto result =
                expression(s.sliced(m->exprStart, m->exprEnd - m->exprStart), false);
            if (result)
                m_variables.insert(
                    CalcWords::lowered(
                        s.sliced(m->nameStart, m->nameEnd - m->nameStart).toString()),
                    result->value);
            return result;
        }
        if (const auto m = CalcLineForms::matchLabel(s)) {
            if (hasLetter(s.sliced(0, m->nameEnd))) {
                if (auto result =
                        expression(s.sliced(m->exprStart, m->exprEnd - m->exprStart), true))
                    return result;
            }
        }
        return expression(s, true);
    }

    // A label counts when one of its characters (grapheme clusters) starts
    // with an alphabetic code point.
    static bool hasLetter(QStringView label)
    {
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
        for (qsizetype i = 0; i < label.size(); i = cursor.next(i))
            if (CharClass::isAlphabetic(CharClass::codePointAt(label, i))) return true;
        return false;
    }

    std::optional<LineValue> expression(QStringView x, bool requireComputation)
    {
        const QStringView t = CharClass::trimmedHorizontal(x);
        if (mayBeUnixExpression(t)) {
            if (const auto unix = CalcDate::unixExpression(t, m_context.calendar.timeZone()))
                return LineValue{CalcValue(*unix), false};
        }
        if (KeywordCalculator::looksLikeDate(t)) return std::nullopt;
        if (m_options.precheck && Detail::certainlyFails(t, m_variables)) return std::nullopt;
        auto tokens = CalcLexer::tokenize(t);
        if (!tokens || tokens->isEmpty()) return std::nullopt;
        const qsizetype count = tokens->size();
        try {
            CalcParser parser(std::move(*tokens), m_variables, m_scope, m_context);
            const CalcValue value = parser.conversion();
            if (parser.position() != count || !std::isfinite(value.number)) return std::nullopt;
            if (requireComputation && !parser.isComputation()) return std::nullopt;
            return LineValue{value, parser.usesAggregate()};
        } catch (const CalcParser::Failure &) {
            return std::nullopt;
        }
    }

    const CalcContext &m_context;
    const Detail::Options &m_options;
    CalcParser::Variables m_variables;
    CalcScope m_scope;
};

} // namespace

namespace Detail {

QList<CalcResult> evaluate(QStringView text, const CalcContext &context, bool withTexts,
                           const Options &options)
{
    return Evaluation(context, options).run(text, withTexts);
}

} // namespace Detail

QList<CalcResult> evaluate(QStringView text, const QString &locale,
                           const std::optional<CalcContext> &context)
{
    if (context) return Detail::evaluate(text, *context, true);
    return Detail::evaluate(text, CalcContext::live(locale), true);
}

QList<CalcResult> evaluate(QStringView text, const QString &locale, const QTimeZone &timeZone)
{
    CalcContext context = CalcContext::live(locale);
    context.calendar = CalcCalendar(timeZone);
    return Detail::evaluate(text, context, true);
}

} // namespace CalcEngine
