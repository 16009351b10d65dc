/*
 * Builds JSON text in a byte array through chained calls. A stack of open containers counts the
 * values written at each depth, so beforeValue() knows when a comma and a line break are due.
 * key() sets a flag so that the next value follows its colon directly. Callers pair every begin
 * with an end and follow each key() with exactly one value or container. The options set the
 * indentation, the space before colons and whether "/" is escaped.
 */
#include "core/JsonWriter.h"

#include "core/Utf8.h"

#include <charconv>
#include <cmath>

void JsonWriter::appendString(QByteArray &out, QStringView s, bool escapeSolidus)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    qsizetype runStart = 0;
    const qsizetype n = s.size();
    auto flush = [&](qsizetype upTo) {
        if (upTo > runStart)
            Utf8::append(out, s.sliced(runStart, upTo - runStart));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !(escapeSolidus && c == u'/'))
            continue;
        flush(i);
        // The run restarts after the escaped character, so that character is never copied raw.
        runStart = i + 1;
        switch (c) {
        case u'"': out.append("\\\""); break;
        case u'\\': out.append("\\\\"); break;
        case u'/': out.append("\\/"); break;
        case u'\b': out.append("\\b"); break;
        case u'\f': out.append("\\f"); break;
        case u'\n': out.append("\\n"); break;
        case u'\r': out.append("\\r"); break;
        case u'\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    flush(n);
    out.append('"');
}

void JsonWriter::appendNumber(QByteArray &out, double d)
{
    // JSON has no NaN or infinity, so these are written as null.
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    char buf[64];
    // to_chars writes the shortest text that reads back as the same double, and 64 bytes hold any
    // such form.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr - buf);
}

void JsonWriter::newline(int depth)
{
    // An indent of zero or less means compact output, with no line breaks at all.
    if (m_options.indent <= 0)
        return;
    m_out.append('\n');
    m_out.append(QByteArray(qsizetype(depth) * m_options.indent, ' '));
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_stack.empty()) {
        Level &level = m_stack.back();
        // The post-increment means the first value of a container gets no comma.
        if (level.count++ > 0)
            m_out.append(',');
        // Items are indented one step deeper than their brackets; a container's depth is the stack
        // size once it is open.
        newline(int(m_stack.size()));
    }
}

JsonWriter &JsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    m_stack.push_back({true, 0});
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    // An empty container closes on the same line as "{}" or "[]". An open level is required here,
    // since back() on an empty stack is undefined.
    const bool empty = m_stack.back().count == 0;
    m_stack.pop_back();
    if (!empty)
        newline(int(m_stack.size()));
    m_out.append('}');
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
    m_stack.push_back({false, 0});
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    const bool empty = m_stack.back().count == 0;
    m_stack.pop_back();
    if (!empty)
        newline(int(m_stack.size()));
    m_out.append(']');
    return *this;
}

JsonWriter &JsonWriter::key(QStringView name)
{
    beforeValue();
    appendString(m_out, name, m_options.escapeSolidus);
    m_out.append(m_options.spaceBeforeColon ? " :" : ":");
    // A space follows the colon only when indenting, which gives "key": value, or "key":value when
    // compact.
    if (m_options.indent > 0)
        m_out.append(' ');
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::value(QStringView s)
{
    beforeValue();
    appendString(m_out, s, m_options.escapeSolidus);
    return *this;
}

JsonWriter &JsonWriter::value(double d)
{
    beforeValue();
    appendNumber(m_out, d);
    return *this;
}

JsonWriter &JsonWriter::value(qint64 i)
{
    beforeValue();
    m_out.append(QByteArray::number(i));
    return *this;
}

JsonWriter &JsonWriter::value(bool b)
{
    beforeValue();
    m_out.append(b ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::null()
{
    beforeValue();
    m_out.append("null");
    return *this;
}

// Writes a range as the two-element array [location, length].
JsonWriter &JsonWriter::range(qsizetype location, qsizetype length)
{
    beginArray();
    value(qint64(location));
    value(qint64(length));
    return endArray();
}
