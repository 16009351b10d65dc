/*
 * Appends JSON text to m_out as the caller opens containers and writes keys and values.
 * beforeValue is the one place that writes commas and line breaks: it counts the items of each
 * open level on m_stack. Right after a key it writes nothing. Each end call needs a matching open
 * level, because it reads m_stack.back(). Strings go through Utf8::appendEscaped, with escapeAscii
 * writing the units that need escaping.
 */
#include "core/json/JsonWriter.h"

#include "core/text/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The JSON form of an ASCII unit that is not written as itself: a quote, a
// backslash, a control character or (when asked) a solidus.
char *escapeAscii(char *d, char16_t c)
{
    static const char hex[] = "0123456789abcdef";
    *d++ = '\\';
    switch (c) {
    case u'"':
        *d++ = '"';
        break;
    case u'\\':
        *d++ = '\\';
        break;
    case u'/':
        *d++ = '/';
        break;
    case u'\b':
        *d++ = 'b';
        break;
    case u'\f':
        *d++ = 'f';
        break;
    case u'\n':
        *d++ = 'n';
        break;
    case u'\r':
        *d++ = 'r';
        break;
    case u'\t':
        *d++ = 't';
        break;
    default:
        *d++ = 'u';
        *d++ = '0';
        *d++ = '0';
        *d++ = hex[c >> 4];
        *d++ = hex[c & 0xF];
    }
    return d;
}

} // namespace

void JsonWriter::appendString(QByteArray &out, QStringView s, bool escapeSolidus)
{
    out.append('"');
    // \u00xx is the longest form: 6 bytes.
    Utf8::appendEscaped<6>(out, s, {true, u'"', u'\\', escapeSolidus ? u'/' : char16_t(0xFFFF)},
                           escapeAscii);
    out.append('"');
}

void JsonWriter::appendNumber(QByteArray &out, double d)
{
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    char buf[64];
    // to_chars with no format gives the shortest text that reads back to the same double: 0.1
    // gives "0.1" and 1e21 gives "1e+21".
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr - buf);
}

void JsonWriter::newline(int depth)
{
    // Compact output has no line breaks at all. Otherwise each item starts on its own line,
    // indented by depth times indent spaces.
    if (m_options.indent <= 0) return;
    m_out.append('\n');
    m_out.append(qsizetype(depth) * m_options.indent, ' ');
}

void JsonWriter::beforeValue()
{
    // A value right after its key stays on the key's line, with no comma before it.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_stack.empty()) {
        Level &level = m_stack.back();
        // A comma goes before every item of a level except the first. The item then starts on a
        // new line, one level deeper than its container.
        if (level.count++ > 0) m_out.append(',');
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
    // An empty container closes on the same line, as {} or []. A filled one puts its closing
    // bracket on its own line at the container's depth.
    const bool empty = m_stack.back().count == 0;
    m_stack.pop_back();
    if (!empty) newline(int(m_stack.size()));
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
    if (!empty) newline(int(m_stack.size()));
    m_out.append(']');
    return *this;
}

JsonWriter &JsonWriter::key(QStringView name)
{
    beforeValue();
    appendString(m_out, name, m_options.escapeSolidus);
    // With an indent, the colon is followed by one space, giving "a": 1.
    m_out.append(m_options.spaceBeforeColon ? " :" : ":");
    if (m_options.indent > 0) m_out.append(' ');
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

// With an indent, the range spreads over four lines like any other array.
JsonWriter &JsonWriter::range(qsizetype location, qsizetype length)
{
    beginArray();
    value(qint64(location));
    value(qint64(length));
    return endArray();
}
