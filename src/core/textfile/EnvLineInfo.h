#pragma once

#include "core/text/TextLines.h"
#include "core/text/TextRange.h"

#include <QStringView>

#include <optional>

// The parts of one line of a .env file, shared by the value masks and the
// syntax colours so that both always agree on what the value is.
//
// A quoted value left open at the end of its line goes on over the following
// lines up to its closing quote (a PEM key, for instance), whatever the quote:
// the common dotenv readers accept double and single quotes over several
// lines, and Node's also backquotes. Those lines are parsed with the open
// quote and are value from their first character.
class EnvLineInfo {
public:
    // "export" before the key.
    std::optional<TextRange> exportRange() const { return part(Export); }
    // The key, without surrounding blanks.
    std::optional<TextRange> keyRange() const { return part(Key); }
    // The first "=" of the assignment.
    std::optional<TextRange> equalsRange() const { return part(Equals); }
    // The value without surrounding blanks, quotes included.
    std::optional<TextRange> valueRange() const { return part(Value); }
    // The value opens with a double quote, a single quote or a backquote (or
    // continues one).
    bool isQuoted() const { return m_isQuoted; }
    // Between the quotes, when the value is closed on its own line.
    std::optional<TextRange> innerValueRange() const { return part(InnerValue); }
    // From its "#" to the end of the line.
    std::optional<TextRange> commentRange() const { return part(Comment); }
    // What must never be shown: an unquoted value whole; a quoted one from
    // just after its opening quote to the end of the value; a continuation
    // line's value whole. Absent when empty.
    std::optional<TextRange> maskRange() const { return part(Mask); }
    // The line ends inside a quoted value: the next line continues it.
    bool continuesValue() const { return m_openQuote != 0; }
    // The quote left open at the end of the line, or 0.
    char16_t openQuote() const { return m_openQuote; }

    // Parses the contents `line` (without terminator) of `text`, reading
    // nothing outside it. `openQuote` is the quote an earlier line left open,
    // or 0.
    static EnvLineInfo parse(QStringView text, TextRange line, char16_t openQuote = 0);

    // Calls f(const TextLines::Line &, const EnvLineInfo &) for every line of
    // the text, carrying open quoted values from line to line.
    template <class F> static void forEachLine(QStringView text, F &&f)
    {
        char16_t openQuote = 0;
        TextLines::forEach(text, [&](const TextLines::Line &line) {
            const EnvLineInfo info =
                parse(text, TextRange{line.start, line.contentLength()}, openQuote);
            openQuote = info.m_openQuote;
            f(line, info);
        });
    }

    // Copies read only the parts that are set (the others hold no value).
    EnvLineInfo(const EnvLineInfo &other) { *this = other; }
    EnvLineInfo &operator=(const EnvLineInfo &other)
    {
        m_present = other.m_present;
        m_isQuoted = other.m_isQuoted;
        m_openQuote = other.m_openQuote;
        for (int p = 0; p < PartCount; ++p) {
            if (m_present & (1u << p)) {
                m_start[p] = other.m_start[p];
                m_end[p] = other.m_end[p];
            }
        }
        return *this;
    }

private:
    enum Part : quint8 { Export, Key, Equals, Value, InnerValue, Comment, Mask, PartCount };

    EnvLineInfo() = default;

    std::optional<TextRange> part(Part p) const
    {
        if (!(m_present & (1u << p))) return std::nullopt;
        return TextRange{m_start[p], m_end[p] - m_start[p]};
    }
    // Sets the part when [from, to) is not empty.
    void set(Part p, qsizetype from, qsizetype to)
    {
        if (to > from) {
            m_start[p] = from;
            m_end[p] = to;
            m_present |= quint8(1u << p);
        }
    }
    qsizetype end(Part p) const { return m_end[p]; }

    friend struct EnvLineParser;

    // Parsing runs once per line on every restyle: the parts are kept as
    // bare offsets, only the presence bits are initialised.
    qsizetype m_start[PartCount];
    qsizetype m_end[PartCount];
    quint8 m_present = 0;
    bool m_isQuoted = false;
    char16_t m_openQuote = 0;
};
