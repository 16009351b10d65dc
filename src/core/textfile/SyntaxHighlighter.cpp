/*
 * Turns a text into styled ranges (SyntaxSpan) for one language, and returns none for texts over
 * the size limit or languages that are not code. spans picks a scanner: JSON and the three code
 * rule sets are read in one pass over the whole text, YAML and INI one line at a time through
 * TextLines, and .env through EnvLineInfo, the parser the masks also use. Every scanner appends
 * through SpanList, which drops empty ranges, so a scanner can pass a range that may be empty
 * without checking it. The code rule tables are built once, on first use, by makeRules and are
 * only read after that.
 */
#include "core/textfile/SyntaxHighlighter.h"

#include "core/text/CharClass.h"
#include "core/text/GraphemeCursor.h"
#include "core/text/TextLines.h"
#include "core/text/Utf8.h"
#include "core/textfile/EnvLineInfo.h"

#include <unicode/uchar.h>

#include <array>

namespace SyntaxHighlighter {

namespace {

// Upper bound on keyword length: makeRules asserts it, and isKeyword uses it both to turn longer
// words away early and to size its lowercase buffer.
constexpr std::size_t longestKeyword = 16;

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
// ASCII only: OR-ing 0x20 maps 'A'..'Z' onto 'a'..'z', while '[' (0x5B) becomes '{' (0x7B), which
// is above 'z' and so is left out.
inline bool isLetter(char16_t c)
{
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}
inline bool isWordChar(char16_t c)
{
    return isLetter(c) || isDigit(c) || c == u'_';
}
inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The keyword set holds views into `keywords` and not copies, so that string must live as long as
// the rules. Every caller passes a literal.
CodeRules makeRules(std::u16string_view lineComment, bool blockComments, bool afterBlankOnly,
                    std::u16string_view punctuation, std::u16string_view keywords)
{
    CodeRules rules;
    rules.lineComment = lineComment;
    rules.blockComments = blockComments;
    rules.commentAfterBlankOnly = afterBlankOnly;
    for (char16_t c : punctuation)
        rules.punctuation.set(c);
    // keywords: one string of words separated by single spaces, kept static.
    std::size_t begin = 0;
    // Each pass takes the word up to the next space, or to the end. For "if else": the first pass
    // stores [0, 2) "if", begin becomes 3, the second pass stores [3, 7) "else", begin becomes 8
    // and the loop stops.
    while (begin < keywords.size()) {
        std::size_t end = keywords.find(u' ', begin);
        if (end == std::u16string_view::npos) end = keywords.size();
        Q_ASSERT(end - begin <= longestKeyword);
        rules.keywords.insert(keywords.substr(begin, end - begin));
        begin = end + 1;
    }
    return rules;
}

// Turns the end positions used by the scanners into location plus length, and skips empty or
// reversed ranges. It holds a reference, so the list must outlive it.
class SpanList {
public:
    explicit SpanList(QList<SyntaxSpan> &out) : m_out(out) {}
    void add(SyntaxStyle style, qsizetype from, qsizetype to)
    {
        if (to > from) m_out.append(SyntaxSpan{style, TextRange{from, to - from}});
    }

private:
    QList<SyntaxSpan> &m_out;
};

// Past an exponent at q ("e" or "E", optional sign, at least one digit), or q
// itself when there is none.
qsizetype skipExponent(const char16_t *s, qsizetype n, qsizetype q)
{
    // The exponent is taken only when a digit follows, so in "2e+" q stays on the "e" and the
    // number span stops before it, while "2e+5" is read to its end.
    if (q < n && (s[q] == u'e' || s[q] == u'E')) {
        qsizetype r = q + 1;
        if (r < n && (s[r] == u'+' || s[r] == u'-')) ++r;
        if (r < n && isDigit(s[r])) {
            while (r < n && isDigit(s[r]))
                ++r;
            return r;
        }
    }
    return q;
}

// Digits from q, then "." and digits (the "." taken even alone), then an exponent.
qsizetype skipNumberTail(const char16_t *s, qsizetype n, qsizetype q)
{
    while (q < n && isDigit(s[q]))
        ++q;
    // A dot with no digits after it is still taken, so "3." is coloured as a whole number.
    if (q < n && s[q] == u'.') {
        ++q;
        while (q < n && isDigit(s[q]))
            ++q;
    }
    return skipExponent(s, n, q);
}

// Only the units before the line feed are counted, so a line comment never covers the line's
// terminator.
qsizetype findLineFeed(const char16_t *s, qsizetype n, qsizetype from)
{
    const QStringView rest(s + from, n - from);
    const qsizetype i = rest.indexOf(u'\n');
    return i < 0 ? n : from + i;
}

// End of a block comment whose "*/" is searched from `from`: after it, or n.
qsizetype blockCommentEnd(const char16_t *s, qsizetype n, qsizetype from)
{
    for (qsizetype i = from; i + 1 < n; ++i) {
        if (s[i] == u'*' && s[i + 1] == u'/') return i + 2;
    }
    return n;
}

void jsonSpans(const char16_t *s, qsizetype n, SpanList &out)
{
    static constexpr std::u16string_view literals[] = {u"true", u"false", u"null"};
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = s[p];
        if (c == u'/' && p + 1 < n && s[p + 1] == u'/') {
            const qsizetype q = findLineFeed(s, n, p + 2);
            out.add(SyntaxStyle::comment, p, q);
            p = q;
        } else if (c == u'/' && p + 1 < n && s[p + 1] == u'*') {
            const qsizetype q = blockCommentEnd(s, n, p + 2);
            out.add(SyntaxStyle::comment, p, q);
            p = q;
        } else if (c == u'"') {
            qsizetype q = p + 1;
            while (q < n) {
                // The unit after a backslash is skipped, so \" does not close the string. Strings
                // may cross line feeds, and an unclosed one runs to the end.
                if (s[q] == u'\\') {
                    q += 2;
                } else if (s[q] == u'"') {
                    ++q;
                    break;
                } else {
                    ++q;
                }
            }
            // A backslash as the last unit moves q two units on, to n + 1, and this brings q back
            // to n.
            q = std::min(q, n);
            qsizetype r = q;
            // A string followed by a colon, after any JSON white space, is a property name: both
            // "a" : 1 and "a" with the colon on the next line count as keys.
            while (r < n && (s[r] == u' ' || s[r] == u'\t' || s[r] == u'\n' || s[r] == u'\r'))
                ++r;
            out.add(r < n && s[r] == u':' ? SyntaxStyle::key : SyntaxStyle::string, p, q);
            p = q;
        } else if (c == u'-' || isDigit(c)) {
            const qsizetype digits = c == u'-' ? p + 1 : p;
            // A "-" with no digit after it gets one punctuation unit. Signs and leading zeros are
            // not checked, so "-012" becomes a single number span.
            if (digits >= n || !isDigit(s[digits])) {
                out.add(SyntaxStyle::punctuation, p, p + 1);
                ++p;
            } else {
                const qsizetype q = skipNumberTail(s, n, digits);
                out.add(SyntaxStyle::number, p, q);
                p = q;
            }
        } else if (c == u't' || c == u'f' || c == u'n') {
            // When no literal matches with a word boundary after it, only one unit is skipped.
            // "nullx" fails the boundary test, and its remaining letters match nothing either.
            qsizetype q = p + 1;
            for (std::u16string_view word : literals) {
                const auto len = qsizetype(word.size());
                if (n - p >= len && std::u16string_view(s + p, word.size()) == word &&
                    (p + len == n || !isWordChar(s[p + len]))) {
                    out.add(SyntaxStyle::keyword, p, p + len);
                    q = p + len;
                    break;
                }
            }
            p = q;
        } else {
            // Any other unit, white space included, gets no span.
            if (c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u',' || c == u':')
                out.add(SyntaxStyle::punctuation, p, p + 1);
            ++p;
        }
    }
}

// A single scanner serves all three rule sets. lineComment must be non-empty, and at most its
// first two units are compared.
void codeSpans(const char16_t *s, qsizetype n, const CodeRules &rules, SpanList &out)
{
    const char16_t marker0 = rules.lineComment[0];
    const bool twoUnitMarker = rules.lineComment.size() == 2;
    const char16_t marker1 = twoUnitMarker ? rules.lineComment[1] : 0;
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = s[p];
        // With commentAfterBlankOnly, which the shell rules set, the marker starts a comment only
        // at the start of the text or after a space, a tab or a line feed. So the "#" in "$#" or
        // "a#b" stays code.
        if (c == marker0 && (!twoUnitMarker || (p + 1 < n && s[p + 1] == marker1)) &&
            (!rules.commentAfterBlankOnly || p == 0 || s[p - 1] == u' ' || s[p - 1] == u'\t' ||
             s[p - 1] == u'\n')) {
            const qsizetype q = findLineFeed(s, n, p);
            out.add(SyntaxStyle::comment, p, q);
            p = q;
        } else if (rules.blockComments && c == u'/' && p + 1 < n && s[p + 1] == u'*') {
            const qsizetype q = blockCommentEnd(s, n, p + 2);
            out.add(SyntaxStyle::comment, p, q);
            p = q;
        } else if (c == u'"' || c == u'\'' || (rules.blockComments && c == u'`')) {
            // A backslash skips the next unit. An unescaped line feed ends a '…' or "…" string
            // without taking it in, while a backtick string may cross lines. Because comments are
            // tested first, quotes inside a comment never start a string.
            qsizetype q = p + 1;
            while (q < n) {
                const char16_t d = s[q];
                if (d == u'\\') {
                    q += 2;
                } else if (d == c) {
                    ++q;
                    break;
                } else if (d == u'\n' && c != u'`') {
                    break;
                } else {
                    ++q;
                }
            }
            q = std::min(q, n);
            out.add(SyntaxStyle::string, p, q);
            p = q;
        } else if (isLetter(c) || c == u'_') {
            qsizetype q = p + 1;
            while (q < n && isWordChar(s[q]))
                ++q;
            if (rules.isKeyword(QStringView(s + p, q - p))) out.add(SyntaxStyle::keyword, p, q);
            p = q;
        } else if (isDigit(c)) {
            // Numbers start only with a digit, so ".5" leaves the dot unstyled under the C-like
            // rules, whose punctuation has no dot, and colours only "5".
            const qsizetype q = skipNumberTail(s, n, p);
            out.add(SyntaxStyle::number, p, q);
            p = q;
        } else {
            if (rules.isPunctuation(c)) out.add(SyntaxStyle::punctuation, p, p + 1);
            ++p;
        }
    }
}

// Only the value is folded to lowercase, and ASCII only, so `lower` must already be lowercase:
// "YES" matches "yes".
bool equalsLowerAscii(QStringView value, std::u16string_view lower)
{
    if (qsizetype(lower.size()) != value.size()) return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        char16_t c = value[i].unicode();
        if (c >= u'A' && c <= u'Z') c += 0x20;
        if (c != lower[i]) return false;
    }
    return true;
}

bool isNumberSign(char32_t c)
{
    return c == U'.' || c == U'-' || c == U'+' || c == U'_' || c == U'e' || c == U'E';
}

// Every character is numeric (any Unicode numeric type) or one of . - + _ e E,
// with at least one numeric character. A character is a grapheme cluster,
// numeric by its first code point.
bool isNumericValue(QStringView value)
{
    // An ASCII-only value is decided in this first loop without ICU: "1_000" and "-2.5e3" are
    // numeric, while "e" and "-" have no digit and are not. The first unit at or above 0x80 sends
    // the value to the grapheme loop.
    bool numeric = false;
    bool ascii = true;
    for (QChar ch : value) {
        const char16_t c = ch.unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (isDigit(c))
            numeric = true;
        else if (!isNumberSign(c))
            return false;
    }
    if (ascii) return numeric;
    numeric = false;
    GraphemeCursor graphemes(value);
    for (qsizetype pos = 0; pos < value.size();) {
        const qsizetype next = graphemes.next(pos);
        int units = 1;
        const char32_t cp = CharClass::codePointAt(value, pos, &units);
        // A sign counts only when it is a whole cluster by itself. A "-" carrying a combining mark
        // is tested for its numeric type, which it lacks, and so makes the value non-numeric.
        if (units == next - pos && isNumberSign(cp)) {
            // an ordinary sign character
        } else if (u_getIntPropertyValue(UChar32(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            numeric = true;
        } else {
            return false;
        }
        pos = next;
    }
    return numeric;
}

SyntaxStyle scalarStyle(QStringView value)
{
    // The value must not be empty; addScalar never calls this with an empty range. Being quoted is
    // judged by the first unit only.
    const char16_t first = value[0].unicode();
    if (first == u'"' || first == u'\'') return SyntaxStyle::string;
    static constexpr std::u16string_view words[] = {u"true", u"false", u"yes", u"no",
                                                    u"null", u"nil",   u"on",  u"off"};
    for (std::u16string_view w : words) {
        if (equalsLowerAscii(value, w)) return SyntaxStyle::keyword;
    }
    return isNumericValue(value) ? SyntaxStyle::number : SyntaxStyle::string;
}

qsizetype trimStart(const char16_t *s, qsizetype from, qsizetype end)
{
    while (from < end && isBlank(s[from]))
        ++from;
    return from;
}

qsizetype trimEnd(const char16_t *s, qsizetype floor, qsizetype end)
{
    // Never goes below floor, so a range that is all blanks trims to empty instead of crossing its
    // start.
    while (end > floor && isBlank(s[end - 1]))
        --end;
    return end;
}

void addScalar(const char16_t *s, qsizetype from, qsizetype to, SpanList &out)
{
    // Blanks are only spaces and tabs. If nothing is left after trimming, no span is added.
    from = trimStart(s, from, to);
    to = trimEnd(s, from, to);
    if (to > from) out.add(scalarStyle(QStringView(s + from, to - from)), from, to);
}

// [a, b) is the line without its terminator. A "#" starts a comment only at the line's start or
// after a blank, so "a#b" stays content.
void yamlLine(const char16_t *s, qsizetype a, qsizetype b, SpanList &out)
{
    qsizetype comment = b;
    for (qsizetype i = a; i < b; ++i) {
        if (s[i] == u'#' && (i == a || isBlank(s[i - 1]))) {
            comment = i;
            break;
        }
    }
    qsizetype c0 = trimStart(s, a, comment);
    const qsizetype c1 = trimEnd(s, c0, comment);
    if (c1 > c0) {
        const std::u16string_view content(s + c0, std::size_t(c1 - c0));
        // A document marker, "---" or "...", is styled whole as a section.
        if (content == u"---" || content == u"...") {
            out.add(SyntaxStyle::section, c0, c1);
        } else {
            // A sequence dash must be followed by a blank or end the content, so "-1" stays a
            // scalar. After the dash the content begins at its first non-blank.
            if (s[c0] == u'-' && (c0 + 1 == c1 || isBlank(s[c0 + 1]))) {
                out.add(SyntaxStyle::punctuation, c0, c0 + 1);
                c0 = trimStart(s, c0 + 1, c1);
            }
            for (qsizetype i = c0; i < c1; ++i) {
                if (s[i] == u':' && (i + 1 == c1 || isBlank(s[i + 1]))) {
                    out.add(SyntaxStyle::key, c0, trimEnd(s, c0, i));
                    out.add(SyntaxStyle::punctuation, i, i + 1);
                    addScalar(s, i + 1, c1, out);
                    break;
                }
            }
        }
    }
    // Empty when there is no comment, in which case SpanList drops it.
    out.add(SyntaxStyle::comment, comment, b);
}

void iniLine(const char16_t *s, qsizetype a, qsizetype b, SpanList &out)
{
    const QStringView line(s + a, b - a);
    // Any "#" on the line wins over an earlier ";". In "a=1 ; x # y" the comment starts at "#",
    // and "1 ; x" becomes the scalar.
    qsizetype comment = line.indexOf(u'#');
    if (comment < 0) comment = line.indexOf(u';');
    comment = comment < 0 ? b : a + comment;
    const qsizetype c0 = trimStart(s, a, comment);
    const qsizetype c1 = trimEnd(s, c0, comment);
    if (c1 > c0 && s[c0] == u'[') {
        // Brackets are matched by depth, so "[a[b]]" closes at its last "]". Every bracket up to
        // there becomes punctuation, the inside becomes a section, and an unmatched "[a" gets
        // nothing.
        qsizetype depth = 0;
        qsizetype close = -1;
        for (qsizetype i = c0; i < c1; ++i) {
            if (s[i] == u'[') {
                ++depth;
            } else if (s[i] == u']' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close >= 0) {
            for (qsizetype i = c0; i <= close; ++i) {
                if (s[i] == u'[' || s[i] == u']') out.add(SyntaxStyle::punctuation, i, i + 1);
            }
            out.add(SyntaxStyle::section, c0 + 1, close);
        }
    } else if (c1 > c0) {
        for (qsizetype i = c0; i < c1; ++i) {
            if (s[i] == u'=' || (s[i] == u':' && (i + 1 == c1 || isBlank(s[i + 1])))) {
                out.add(SyntaxStyle::key, c0, trimEnd(s, c0, i));
                out.add(SyntaxStyle::punctuation, i, i + 1);
                addScalar(s, i + 1, c1, out);
                break;
            }
        }
    }
    out.add(SyntaxStyle::comment, comment, b);
}

void envSpans(QStringView text, QList<SyntaxSpan> &out)
{
    EnvLineInfo::forEachLine(
        text, [&](const TextLines::Line &, const EnvLineInfo &info) { appendEnvSpans(info, out); });
}

} // namespace

void appendEnvSpans(const EnvLineInfo &info, QList<SyntaxSpan> &out)
{
    SpanList list(out);
    // Each range is optional, and one that is missing adds nothing.
    auto add = [&](SyntaxStyle style, const std::optional<TextRange> &r) {
        if (r) list.add(style, r->location, r->end());
    };
    add(SyntaxStyle::keyword, info.exportRange());
    add(SyntaxStyle::key, info.keyRange());
    add(SyntaxStyle::punctuation, info.equalsRange());
    // A quoted value is coloured as a string; an unquoted one uses envValue.
    add(info.isQuoted() ? SyntaxStyle::string : SyntaxStyle::envValue, info.valueRange());
    add(SyntaxStyle::comment, info.commentRange());
}

bool tooLarge(QStringView text)
{
    // Each UTF-16 unit takes at least one UTF-8 byte, so more units than maxBytes is too large
    // without counting.
    if (text.size() > maxBytes) return true;
    // A unit takes at most three bytes, since a surrogate pair takes four bytes for two units. So
    // size × 3 within the limit fits, and only sizes between the two bounds are counted.
    if (text.size() * 3 <= maxBytes) return false;
    return Utf8::byteLength(text) > maxBytes;
}

bool CodeRules::isKeyword(QStringView word) const
{
    // This also keeps the lowercase copy within its fixed buffer.
    if (qsizetype(word.size()) > qsizetype(longestKeyword)) return false;
    const std::u16string_view view(reinterpret_cast<const char16_t *>(word.data()),
                                   std::size_t(word.size()));
    // Exact match first, so mixed-case entries such as "None" or "True" in the hash rules are
    // found as written.
    if (keywords.contains(view)) return true;
    std::array<char16_t, longestKeyword> lower;
    bool changed = false;
    for (std::size_t i = 0; i < view.size(); ++i) {
        char16_t c = view[i];
        if (c >= u'A' && c <= u'Z') {
            c += 0x20;
            changed = true;
        }
        lower[i] = c;
    }
    // The set is searched again only when some letter was folded, so "IF" matches "if" while an
    // all-lowercase miss is not searched twice.
    return changed && keywords.contains(std::u16string_view(lower.data(), view.size()));
}

const CodeRules &cLikeRules()
{
    // Built on the first call, with thread-safe initialisation of the local static. The literal
    // keyword string outlives the views the set keeps.
    static const CodeRules rules = makeRules(
        u"//", true, false, u"{}()[];,",
        u"func function let var const return if else elif for while do switch case default "
        u"break continue class struct enum interface protocol extension import export from as "
        u"new this self super true false null nil undefined void int float double bool string "
        u"char byte public private protected static final abstract async await yield try catch "
        u"finally throw throws guard defer in is where type using namespace package match impl "
        u"fn pub use mut mod def end print println go chan range sealed override readonly lazy "
        u"init deinit operator associatedtype some any");
    return rules;
}

const CodeRules &hashRules()
{
    static const CodeRules rules = makeRules(
        u"#", false, false, u"()[]{}:,=",
        u"def class return if else elif elsif elseif for while in import from as try except "
        u"finally raise with lambda yield global nonlocal pass break continue and or not is None "
        u"True False self end do then begin rescue ensure module require puts print next redo "
        u"retry defined package sub my our local use attr nil unless case when");
    return rules;
}

const CodeRules &shellRules()
{
    // The last-but-one argument, true, makes "#" start a comment only after a blank, a line feed
    // or at the start of the text.
    static const CodeRules rules =
        makeRules(u"#", false, true, u"=|;&(){}[]$<>",
                  u"if then else elif fi for while until do done case esac function in return "
                  u"exit export local readonly declare unset set shift source eval exec trap echo "
                  u"cd printf test break continue true false");
    return rules;
}

QList<SyntaxSpan> spans(QStringView text, SyntaxLanguage language)
{
    QList<SyntaxSpan> result;
    // Non-code languages and texts over the limit get an empty list. Masks are computed
    // separately, so even a large .env text still hides its values.
    if (!language.isCode() || tooLarge(text)) return result;
    SpanList out(result);
    const char16_t *s = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    switch (language) {
    case SyntaxLanguage::env:
        envSpans(text, result);
        break;
    case SyntaxLanguage::json:
        jsonSpans(s, n, out);
        break;
    case SyntaxLanguage::yaml:
        // Line scanners get contentEnd, so terminators stay outside every span.
        TextLines::forEach(
            text, [&](const TextLines::Line &l) { yamlLine(s, l.start, l.contentEnd, out); });
        break;
    case SyntaxLanguage::ini:
        TextLines::forEach(
            text, [&](const TextLines::Line &l) { iniLine(s, l.start, l.contentEnd, out); });
        break;
    case SyntaxLanguage::shell:
        codeSpans(s, n, shellRules(), out);
        break;
    case SyntaxLanguage::cLike:
        codeSpans(s, n, cLikeRules(), out);
        break;
    case SyntaxLanguage::hash:
        codeSpans(s, n, hashRules(), out);
        break;
    case SyntaxLanguage::markdown:
    case SyntaxLanguage::plain:
        break;
    }
    return result;
}

} // namespace SyntaxHighlighter
