#include "core/textfile/EnvLineInfo.h"

namespace {

constexpr char16_t hash = u'#';
constexpr char16_t equals = u'=';
constexpr char16_t doubleQuote = u'"';
constexpr char16_t singleQuote = u'\'';
constexpr char16_t backquote = u'`';
constexpr char16_t backslash = u'\\';

inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// First "#" at or after `from` that directly follows a blank (from > 0).
qsizetype commentStart(const char16_t *s, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i) {
        if (s[i] == hash && isBlank(s[i - 1])) return i;
    }
    return end;
}

// End of the text before `end` once trailing blanks are dropped (>= floor).
qsizetype trimEnd(const char16_t *s, qsizetype floor, qsizetype end)
{
    while (end > floor && isBlank(s[end - 1]))
        --end;
    return end;
}

inline bool isQuote(char16_t c)
{
    return c == doubleQuote || c == singleQuote || c == backquote;
}

// The closing `quote` at or after `from`; `end` when the value stays open.
// Inside double quotes and backquotes a backslash makes the next character
// ordinary; inside single quotes there is no escape.
qsizetype closingQuote(const char16_t *s, char16_t quote, qsizetype from, qsizetype end)
{
    const bool escapes = quote != singleQuote;
    for (qsizetype i = from; i < end; ++i) {
        if (escapes && s[i] == backslash)
            ++i;
        else if (s[i] == quote)
            return i;
    }
    return end;
}

} // namespace

struct EnvLineParser {
    using Part = EnvLineInfo::Part;

    // After a closing quote at `close`: the comment, if any, then the value
    // runs from `valueStart` to its last non-blank character before it.
    static void finishClosedValue(const char16_t *s, qsizetype valueStart, qsizetype close,
                                  qsizetype end, EnvLineInfo &info)
    {
        const qsizetype comment = commentStart(s, close + 1, end);
        info.set(Part::Comment, comment, end);
        info.set(Part::Value, valueStart, trimEnd(s, close + 1, comment));
    }

    static EnvLineInfo parse(const char16_t *s, qsizetype start, qsizetype end, char16_t openQuote)
    {
        EnvLineInfo info;
        if (isQuote(openQuote)) {
            // Inside a quoted value: everything up to its closing quote is
            // secret, whatever it looks like ("#", "=", "export").
            info.m_isQuoted = true;
            const qsizetype close = closingQuote(s, openQuote, start, end);
            if (close == end) {
                info.m_openQuote = openQuote;
                info.set(Part::Value, start, end);
                info.set(Part::Mask, start, end);
            } else {
                finishClosedValue(s, start, close, end, info);
                info.set(Part::Mask, start, info.end(Part::Value));
            }
            return info;
        }

        qsizetype p = start;
        while (p < end && isBlank(s[p]))
            ++p;
        if (p == end) return info;
        if (s[p] == hash) {
            info.set(Part::Comment, p, end);
            return info;
        }

        qsizetype keyStart = p;
        static constexpr char16_t exportWord[] = u"export";
        if (end - p >= 7 && std::equal(exportWord, exportWord + 6, s + p) && isBlank(s[p + 6])) {
            info.set(Part::Export, p, p + 6);
            keyStart = p + 7;
            while (keyStart < end && isBlank(s[keyStart]))
                ++keyStart;
        }

        // The assignment's "=" must come before any "#".
        qsizetype eq = keyStart;
        while (eq < end && s[eq] != equals && s[eq] != hash)
            ++eq;
        if (eq == end || s[eq] == hash) {
            info.set(Part::Comment, commentStart(s, keyStart + 1, end), end);
            return info;
        }

        info.set(Part::Equals, eq, eq + 1);
        info.set(Part::Key, keyStart, trimEnd(s, keyStart, eq));

        qsizetype v = eq + 1;
        while (v < end && isBlank(s[v]))
            ++v;
        if (v == end) return info;

        const char16_t quote = s[v];
        if (!isQuote(quote)) {
            const qsizetype comment = commentStart(s, eq + 1, end);
            const qsizetype valueEnd = trimEnd(s, v, comment);
            info.set(Part::Comment, comment, end);
            info.set(Part::Value, v, valueEnd);
            info.set(Part::Mask, v, valueEnd);
            return info;
        }

        // A quoted value: a "#" inside the quotes is part of the value, and
        // the mask runs from after the opening quote to the end of the value.
        info.m_isQuoted = true;
        const qsizetype close = closingQuote(s, quote, v + 1, end);
        if (close == end) {
            info.set(Part::Value, v, trimEnd(s, v, end));
            info.m_openQuote = quote;
        } else {
            info.set(Part::InnerValue, v + 1, close);
            finishClosedValue(s, v, close, end, info);
        }
        info.set(Part::Mask, v + 1, info.end(Part::Value));
        return info;
    }
};

EnvLineInfo EnvLineInfo::parse(QStringView text, TextRange line, char16_t openQuote)
{
    return EnvLineParser::parse(reinterpret_cast<const char16_t *>(text.data()), line.location,
                                line.end(), openQuote);
}
