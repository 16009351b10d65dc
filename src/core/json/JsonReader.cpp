/*
 * Pulls JSON tokens straight from a UTF-8 byte range through one cursor, m_p. peek skips
 * whitespace and classifies the next value by its first byte, and each read function checks and
 * consumes one value. beginObject and beginArray push a level onto m_first; nextKey and
 * nextElement walk the commas and pop that level at the closing bracket. Every error goes through
 * fail, which keeps the first position; peek then reports None. Strings are located by their
 * closing quote first, then decoded in one pass into a buffer sized by their byte count.
 */
#include "core/json/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The number of containers that may be open at once; enter refuses the 1025th.
constexpr std::size_t maxDepth = 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of one hex digit in either case, or -1: 'B' gives 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True for a UTF-8 continuation byte, 10xxxxxx (0x80 to 0xBF).
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

JsonReader::JsonReader(QByteArrayView json)
    : m_begin(json.data()), m_p(json.data()), m_end(json.data() + json.size())
{
    // A leading UTF-8 byte-order mark is stepped over. m_begin stays on the first byte, so error
    // offsets include it.
    if (json.size() >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) m_p += 3;
}

bool JsonReader::fail(const char *at)
{
    // Only the first error's position is kept; later failures follow from it and leave it as it
    // is.
    if (!m_failed) {
        m_failed = true;
        m_errorAt = at;
    }
    return false;
}

void JsonReader::skipWhitespace()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
        ++m_p;
}

JsonReader::Kind JsonReader::peek()
{
    if (m_failed) return Kind::None;
    skipWhitespace();
    if (m_p == m_end) return Kind::None;
    // The first byte only hints at the kind: 't' counts as Bool before "true" is checked, so "tru"
    // fails later in literal.
    switch (*m_p) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
        return Kind::Bool;
    case 'n':
        return Kind::Null;
    default:
        return *m_p == '-' || isDigit(*m_p) ? Kind::Number : Kind::None;
    }
}

bool JsonReader::enter(Kind kind)
{
    // Fails on a kind mismatch or when 1024 containers are already open; m_p stays on the bracket,
    // which gives the error offset.
    if (peek() != kind || m_first.size() >= maxDepth) return fail(m_p);
    ++m_p;
    m_first.push_back(true);
    return true;
}

bool JsonReader::beginObject()
{
    return enter(Kind::Object);
}

bool JsonReader::beginArray()
{
    return enter(Kind::Array);
}

bool JsonReader::nextItem(char close)
{
    // Being called with no open container, for example after the outermost closing bracket, is an
    // error.
    if (m_failed || m_first.empty()) return fail(m_p);
    skipWhitespace();
    if (m_p == m_end) return fail(m_p);
    // The closing bracket pops the level and returns false, which ends the caller's loop without
    // counting as an error.
    if (*m_p == close) {
        ++m_p;
        m_first.pop_back();
        return false;
    }
    // Every item after the first needs a comma: "[1 2]" fails at the 2.
    if (!m_first.back()) {
        if (*m_p != ',') return fail(m_p);
        ++m_p;
        skipWhitespace();
        // A trailing comma: the item's read fails on the bracket.
    }
    m_first.back() = false;
    return true;
}

bool JsonReader::nextKey(QString &key)
{
    if (!nextItem('}')) return false;
    // A key must be a string, then optional whitespace and a colon. Whitespace before the value is
    // left for the value's own peek.
    if (m_p == m_end || *m_p != '"' || !parseString(&key)) return fail(m_p);
    skipWhitespace();
    if (m_p == m_end || *m_p != ':') return fail(m_p);
    ++m_p;
    return true;
}

bool JsonReader::nextElement()
{
    return nextItem(']');
}

bool JsonReader::readString(QString &out)
{
    if (peek() != Kind::String) return fail(m_p);
    return parseString(&out);
}

// At the opening quote. Validates UTF-8 and escapes; writes the UTF-16 text
// into *out when given.
bool JsonReader::parseString(QString *out)
{
    const char *start = ++m_p;
    // Find the closing quote first: the text has at most as many UTF-16
    // units as the bytes between the quotes.
    const char *q = start;
    // When no unescaped quote remains, the string is unterminated and the error points at the end
    // of the input.
    for (;;) {
        const char *hit = static_cast<const char *>(std::memchr(q, '"', size_t(m_end - q)));
        if (!hit) return fail(m_end);
        // Escaped when preceded by an odd run of backslashes.
        qsizetype backslashes = 0;
        // Counting stops at start, so a backslash before the opening quote is never counted.
        while (hit - backslashes > start && hit[-backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0) {
            q = hit;
            break;
        }
        q = hit + 1;
    }
    const char *const stop = q;

    char16_t *d = nullptr;
    if (out) {
        out->resize(stop - start);
        d = reinterpret_cast<char16_t *>(out->data());
    }
    char16_t *const dBegin = d;
    const char *p = start;
    while (p < stop) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Printable ASCII other than the backslash is copied as is. No quote can occur here,
        // because stop is the first unescaped one.
        if (c >= 0x20 && c < 0x80 && c != '\\') {
            if (d) *d++ = c;
            ++p;
            continue;
        }
        // Raw control characters below 0x20 are refused; inside a string they must be escaped.
        if (c < 0x20) return fail(p);
        if (c == '\\') {
            if (stop - p < 2) return fail(p);
            char16_t unit;
            switch (p[1]) {
            case '"':
                unit = u'"';
                break;
            case '\\':
                unit = u'\\';
                break;
            case '/':
                unit = u'/';
                break;
            case 'b':
                unit = u'\b';
                break;
            case 'f':
                unit = u'\f';
                break;
            case 'n':
                unit = u'\n';
                break;
            case 'r':
                unit = u'\r';
                break;
            case 't':
                unit = u'\t';
                break;
            case 'u': {
                if (stop - p < 6) return fail(p);
                int v = 0;
                for (int i = 2; i < 6; ++i) {
                    const int h = hexValue(p[i]);
                    if (h < 0) return fail(p);
                    v = v * 16 + h;
                }
                unit = char16_t(v);
                // Together with the p += 2 below, this steps over all six bytes.
                p += 4;
                break;
            }
            default:
                return fail(p);
            }
            if (d) *d++ = unit;
            p += 2;
            continue;
        }
        // Multi-byte UTF-8: no overlong forms, no surrogates, nothing above
        // U+10FFFF.
        const auto b = [&](int i) { return static_cast<unsigned char>(p[i]); };
        // Lead bytes C0 and C1 could only give overlong two-byte forms, so the range starts at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            if (stop - p < 2 || !isContinuation(b(1))) return fail(p);
            if (d) *d++ = char16_t(((c & 0x1F) << 6) | (b(1) & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 the second byte must be at least A0, or the form is overlong. After ED it
            // must be at most 9F, or the result is a surrogate.
            if (stop - p < 3 || !isContinuation(b(1)) || !isContinuation(b(2)) ||
                (c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F))
                return fail(p);
            if (d) *d++ = char16_t(((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would
            // go past U+10FFFF. Lead bytes F5 and up reach the error branch.
            if (stop - p < 4 || !isContinuation(b(1)) || !isContinuation(b(2)) ||
                !isContinuation(b(3)) || (c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F))
                return fail(p);
            const char32_t cp =
                ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
            if (d) {
                *d++ = QChar::highSurrogate(cp);
                *d++ = QChar::lowSurrogate(cp);
            }
            p += 4;
        } else {
            return fail(p);
        }
    }
    // Shrinks to the units written: "é" is two bytes but one unit.
    if (out) out->resize(d - dBegin);
    // The cursor moves past the closing quote only on success.
    m_p = stop + 1;
    return true;
}

bool JsonReader::readNumber(double &out)
{
    if (peek() != Kind::Number) return fail(m_p);
    const char *const start = m_p;
    const char *p = m_p;
    if (*p == '-') ++p;
    if (p == m_end || !isDigit(*p)) return fail(p);
    // A leading zero stands alone. In "[012]" the number ends after the 0, and nextElement then
    // fails on the 1 because it finds no comma.
    if (*p == '0')
        ++p;
    else
        while (p < m_end && isDigit(*p))
            ++p;
    if (p < m_end && *p == '.') {
        ++p;
        if (p == m_end || !isDigit(*p)) return fail(p);
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-')) ++p;
        if (p == m_end || !isDigit(*p)) return fail(p);
        while (p < m_end && isDigit(*p))
            ++p;
    }
    // Out of the double range either way (1e400, 1e-400) is refused.
    const auto result = std::from_chars(start, p, out);
    // from_chars must consume exactly the scanned text. Any conversion error or a non-finite
    // result fails at the number's start.
    if (result.ec != std::errc() || result.ptr != p || !std::isfinite(out)) return fail(start);
    m_p = p;
    return true;
}

bool JsonReader::literal(const char *word, qsizetype length)
{
    if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0) return fail(m_p);
    m_p += length;
    return true;
}

bool JsonReader::readBool(bool &out)
{
    if (peek() != Kind::Bool) return fail(m_p);
    // The first letter picks which word to check, so "tree" or "fals" fail in literal.
    out = *m_p == 't';
    return out ? literal("true", 4) : literal("false", 5);
}

bool JsonReader::readNull()
{
    if (peek() != Kind::Null) return fail(m_p);
    return literal("null", 4);
}

bool JsonReader::skipValue()
{
    // Recursion is bounded by the nesting limit of beginObject and beginArray.
    switch (peek()) {
    case Kind::Object: {
        if (!beginObject()) return false;
        QString key;
        // Each member's value is skipped in turn. A failure inside also makes nextKey return
        // false, so m_failed gives the outcome.
        while (nextKey(key))
            skipValue();
        return !m_failed;
    }
    case Kind::Array:
        if (!beginArray()) return false;
        while (nextElement())
            skipValue();
        return !m_failed;
    case Kind::String:
        return parseString(nullptr);
    case Kind::Number: {
        double d;
        return readNumber(d);
    }
    case Kind::Bool: {
        bool b;
        return readBool(b);
    }
    case Kind::Null:
        return readNull();
    case Kind::None:
        break;
    }
    return fail(m_p);
}

bool JsonReader::atEnd()
{
    if (m_failed) return false;
    skipWhitespace();
    // Trailing non-whitespace is an error, so "{} x" fails at the x.
    if (m_p != m_end) return fail(m_p);
    return true;
}
