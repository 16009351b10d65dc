#pragma once

#include "core/text/TextLines.h"
#include "core/text/TextRange.h"

#include <QStringView>

#include <optional>

// The parts of one line of a .env file, shared by the value masks and the
// syntax colours so that both always agree on what the value is.
//
// A double-quoted value left open at the end of its line goes on over the
// following lines up to its closing quote (a PEM key, for instance): those
// lines are parsed with `continuation` set and are value from their first
// character.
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
    // The value opens with a double or a single quote (or continues one).
    bool isQuoted() const { return m_isQuoted; }
    // Between the quotes, when the value is closed on its own line.
    std::optional<TextRange> innerValueRange() const { return part(InnerValue); }
    // From its "#" to the end of the line.
    std::optional<TextRange> commentRange() const { return part(Comment); }
    // What must never be shown: an unquoted value whole; a quoted one from
    // just after its opening quote to the end of the value; a continuation
    // line's value whole. Absent when empty.
    std::optional<TextRange> maskRange() const { return part(Mask); }
    // The line ends inside a double-quoted value: the next line continues it.
    bool continuesValue() const { return m_continuesValue; }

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
            continuation = info.m_continuesValue;
            f(line, info);
        });
    }

    // Copies read only the parts that are set (the others hold no value).
    EnvLineInfo(const EnvLineInfo &other) { *this = other; }
    EnvLineInfo &operator=(const EnvLineInfo &other)
    {
        m_present = other.m_present;
        m_isQuoted = other.m_isQuoted;
        m_continuesValue = other.m_continuesValue;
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
    bool m_continuesValue = false;
};
