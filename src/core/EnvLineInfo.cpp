#include "core/EnvLineInfo.h"

namespace {

constexpr char16_t hash = u'#';
constexpr char16_t equals = u'=';
constexpr char16_t doubleQuote = u'"';
constexpr char16_t singleQuote = u'\'';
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

// The closing double quote at or after `from`, a backslash making the next
// character ordinary; `end` when the value stays open.
qsizetype closingDoubleQuote(const char16_t *s, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i) {
        if (s[i] == backslash)
            ++i;
        else if (s[i] == doubleQuote)
            return i;
    }
    return end;
}

std::optional<TextRange> rangeOf(qsizetype from, qsizetype to)
{
    if (to <= from) return std::nullopt;
    return TextRange{from, to - from};
}

// After a closing quote at `close`: the comment, if any, then the value runs
// from `valueStart` to its last non-blank character before the comment.
void finishClosedValue(const char16_t *s, qsizetype valueStart, qsizetype close, qsizetype end,
                       EnvLineInfo &info)
{
    const qsizetype comment = commentStart(s, close + 1, end);
    info.commentRange = rangeOf(comment, end);
    info.valueRange = rangeOf(valueStart, trimEnd(s, close + 1, comment));
}

} // namespace

EnvLineInfo EnvLineInfo::parse(QStringView text, TextRange line, bool continuation)
{
    EnvLineInfo info;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype start = line.location;
    const qsizetype end = line.end();

    if (continuation) {
        // Inside a double-quoted value: everything up to its closing quote is
        // secret, whatever it looks like ("#", "=", "export").
        info.isQuoted = true;
        const qsizetype close = closingDoubleQuote(s, start, end);
        if (close == end) {
            info.continuesValue = true;
            info.valueRange = rangeOf(start, end);
        } else {
            finishClosedValue(s, start, close, end, info);
        }
        info.maskRange = info.valueRange;
        return info;
    }

    qsizetype p = start;
    while (p < end && isBlank(s[p]))
        ++p;
    if (p == end) return info;
    if (s[p] == hash) {
        info.commentRange = rangeOf(p, end);
        return info;
    }

    qsizetype keyStart = p;
    static constexpr char16_t exportWord[] = u"export";
    if (end - p >= 7 && std::equal(exportWord, exportWord + 6, s + p) && isBlank(s[p + 6])) {
        info.exportRange = TextRange{p, 6};
        keyStart = p + 7;
        while (keyStart < end && isBlank(s[keyStart]))
            ++keyStart;
    }

    // The assignment's "=" must come before any "#".
    qsizetype eq = keyStart;
    while (eq < end && s[eq] != equals && s[eq] != hash)
        ++eq;
    if (eq == end || s[eq] == hash) {
        info.commentRange = rangeOf(commentStart(s, keyStart + 1, end), end);
        return info;
    }

    info.equalsRange = TextRange{eq, 1};
    info.keyRange = rangeOf(keyStart, trimEnd(s, keyStart, eq));

    qsizetype v = eq + 1;
    while (v < end && isBlank(s[v]))
        ++v;
    if (v == end) return info;

    const char16_t quote = s[v];
    if (quote != doubleQuote && quote != singleQuote) {
        const qsizetype comment = commentStart(s, eq + 1, end);
        info.commentRange = rangeOf(comment, end);
        info.valueRange = rangeOf(v, trimEnd(s, v, comment));
        info.maskRange = info.valueRange;
        return info;
    }

    // A quoted value: a "#" inside the quotes is part of the value, and the
    // mask runs from after the opening quote to the end of the value.
    info.isQuoted = true;
    qsizetype close = end;
    if (quote == doubleQuote) {
        close = closingDoubleQuote(s, v + 1, end);
    } else {
        for (qsizetype i = v + 1; i < end; ++i) {
            if (s[i] == singleQuote) {
                close = i;
                break;
            }
        }
    }
    if (close == end) {
        info.valueRange = rangeOf(v, trimEnd(s, v, end));
        info.continuesValue = quote == doubleQuote;
    } else {
        info.innerValueRange = rangeOf(v + 1, close);
        finishClosedValue(s, v, close, end, info);
    }
    info.maskRange = rangeOf(v + 1, info.valueRange->end());
    return info;
}
