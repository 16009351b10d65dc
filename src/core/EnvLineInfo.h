#pragma once

#include "core/TextLines.h"
#include "core/TextRange.h"

#include <QStringView>

#include <optional>

// The parts of one line of a .env file, shared by the value masks and the
// syntax colours so that both always agree on what the value is.
//
// A double-quoted value left open at the end of its line goes on over the
// following lines up to its closing quote (a PEM key, for instance): those
// lines are parsed with `continuation` set and are value from their first
// character.
struct EnvLineInfo {
    std::optional<TextRange> exportRange;     // "export" before the key
    std::optional<TextRange> keyRange;        // without surrounding blanks
    std::optional<TextRange> equalsRange;     // the first "=" of the assignment
    std::optional<TextRange> valueRange;      // without surrounding blanks, quotes included
    bool isQuoted = false;                    // the value opens with " or '
    std::optional<TextRange> innerValueRange; // between the quotes, when closed on this line
    std::optional<TextRange> commentRange;    // from its "#" to the end of the line
    // What must never be shown: an unquoted value whole; a quoted one from
    // just after its opening quote to the end of the value; a continuation
    // line's value whole. Absent when empty.
    std::optional<TextRange> maskRange;
    // The line ends inside a double-quoted value: the next line continues it.
    bool continuesValue = false;

    // Parses the contents `line` (without terminator) of `text`, reading
    // nothing outside it.
    static EnvLineInfo parse(QStringView text, TextRange line, bool continuation = false);

    // Calls f(const TextLines::Line &, const EnvLineInfo &) for every line of
    // the text, carrying open double-quoted values from line to line.
    template <class F> static void forEachLine(QStringView text, F &&f)
    {
        bool continuation = false;
        TextLines::forEach(text, [&](const TextLines::Line &line) {
            const EnvLineInfo info =
                parse(text, TextRange{line.start, line.contentLength()}, continuation);
            continuation = info.continuesValue;
            f(line, info);
        });
    }
};
