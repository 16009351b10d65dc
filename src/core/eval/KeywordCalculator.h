#pragma once

#include "core/calc/CalcContext.h"
#include "core/eval/CalcResult.h"
#include "core/eval/KeywordSummary.h"

#include <QLocale>
#include <QStringView>
#include <QTimeZone>

#include <optional>
#include <utility>

// The line classification shared by keyword notes and the note evaluation:
// structural lines, the stripping of quote, list and task prefixes, and the
// last number of a line. Pure; every function looks at the text it is given.
namespace KeywordCalculator {

// A blank line, a heading or a thematic break; with includingQuotes, also a
// quote line.
bool isStructural(QStringView line, bool includingQuotes);

struct Stripped {
    QStringView content;        // the line without quote prefix, list marker and task box
    std::optional<bool> task;   // none without a box; false for "[ ]", true for "[x]"/"[X]"
    qsizetype contentStart = 0; // where content starts in the line
};
Stripped strip(QStringView line);

// The last number of a line's content ("1 234,5", "−3", "12 €"), or none for
// a colour, a colour function, a date-like text or a line without number.
std::optional<double> value(QStringView content);

// Whether the text, trimmed of horizontal whitespace, is three or more digit
// runs joined by one repeated "-", "/" or "." (a date typed without context).
bool looksLikeDate(QStringView text);

// The summary of a keyword note, or none when its first line is no keyword.
// With calculations on, a sum or average note is evaluated first so that a
// line that computes counts with its computed value; the live context is
// used, in the given time zone.
std::optional<KeywordSummary> summarize(QStringView text, bool calculations,
                                        const QTimeZone &timeZone,
                                        const QString &locale = QLocale().name());
// The same with a given calculation context.
std::optional<KeywordSummary> summarize(QStringView text, bool calculations,
                                        const CalcContext &context);
// The same with the text's evaluation already done (CalcEngine::evaluate of
// the same text; empty with calculations off), so a caller that shows the
// results does not evaluate the note twice.
std::optional<KeywordSummary> summarize(QStringView text, const QList<CalcResult> &evaluated);

// Whether a note with this keyword sums or averages its lines' numbers.
inline bool sumsValues(const std::optional<NoteKeyword> &keyword)
{
    return keyword && (*keyword == NoteKeyword::sum || *keyword == NoteKeyword::avg);
}

// The number a sum or an average takes from a line: the line's computed
// value (`computed`, with calculations on), none for a computed date or
// colour, and the line's last number (`lastNumber()`, asked only then) for
// another computed time or date and for a line without value.
template <typename LastNumber>
std::optional<double> summedValue(const CalcValue *computed, LastNumber &&lastNumber)
{
    if (computed && (computed->presentation.kind() == CalcPresentation::Kind::date ||
                     computed->presentation.isColor()))
        return std::nullopt;
    if (computed && !computed->temporal) return computed->number;
    return lastNumber();
}

// Adds one content line of a keyword note (neither the first line nor a
// fenced or structural one) to its summary: a list counts its task box, a
// count the line, a sum or an average takes its summedValue().
template <typename LastNumber>
void addToSummary(KeywordSummary &summary, TextRange line, std::optional<bool> task,
                  const CalcValue *computed, LastNumber &&lastNumber)
{
    switch (summary.keyword) {
    case NoteKeyword::list:
        if (task) {
            ++summary.itemCount;
            if (*task) ++summary.checkedCount;
        }
        return;
    case NoteKeyword::count:
        ++summary.itemCount;
        return;
    case NoteKeyword::sum:
    case NoteKeyword::avg:
        break;
    }
    if (const std::optional<double> v = summedValue(computed, std::forward<LastNumber>(lastNumber)))
        summary.values.append(LineValue{line, *v});
}

} // namespace KeywordCalculator
