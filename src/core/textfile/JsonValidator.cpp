#include "core/textfile/JsonValidator.h"

#include "core/text/CharClass.h"

#include <algorithm>
#include <bit>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace JsonValidator {

namespace {

enum class Error : quint8 {
    valueExpected,
    unclosedString,
    controlCharacter,
    invalidEscape,
    invalidNumber,
    tooDeep,
    unexpectedEnd,
    nameExpected,
    colonExpected,
    commaOrBrace,
    commaOrBracket,
    trailingComma,
    contentAfterEnd,
};

QString message(Error error)
{
    switch (error) {
    case Error::valueExpected:
        return QStringLiteral("Valeur attendue");
    case Error::unclosedString:
        return QStringLiteral("Chaîne non fermée");
    case Error::controlCharacter:
        return QStringLiteral("Caractère de contrôle dans la chaîne");
    case Error::invalidEscape:
        return QStringLiteral("Échappement invalide");
    case Error::invalidNumber:
        return QStringLiteral("Nombre invalide");
    case Error::tooDeep:
        return QStringLiteral("Imbrication trop profonde");
    case Error::unexpectedEnd:
        return QStringLiteral("Fin du fichier inattendue");
    case Error::nameExpected:
        return QStringLiteral("Nom de propriété attendu");
    case Error::colonExpected:
        return QStringLiteral("Deux-points attendue");
    case Error::commaOrBrace:
        return QStringLiteral("Virgule ou } attendue");
    case Error::commaOrBracket:
        return QStringLiteral("Virgule ou ] attendue");
    case Error::trailingComma:
        return QStringLiteral("Virgule finale interdite");
    case Error::contentAfterEnd:
        return QStringLiteral("Contenu après la fin du JSON");
    }
    return {};
}

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool isHexDigit(char16_t c)
{
    return isDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f');
}

inline bool isJsonSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

class Scanner {
public:
    Scanner(const char16_t *s, qsizetype n, bool jsonc) : s(s), n(n), jsonc(jsonc) {}

    // Returns true when valid; otherwise errorAt and error say what and where.
    bool run();

    qsizetype errorAt = 0;
    Error error = Error::valueExpected;

private:
    bool fail(Error e, qsizetype at)
    {
        error = e;
        errorAt = at;
        return false;
    }

    // White space is a few units at most (a blank, a line break and an
    // indentation) between tokens; comments are rare.
    qsizetype skipTrivia(qsizetype p) const
    {
        while (p < n && isJsonSpace(s[p]))
            ++p;
        if (jsonc && p + 1 < n && s[p] == u'/') return skipComments(p);
        return p;
    }
    // p at a "/": the comments from there and the white space between them.
    qsizetype skipComments(qsizetype p) const;
    // p at the opening quote; on success p is after the closing one.
    bool string(qsizetype &p);
    // p at "-" or a digit; on success p is after the number.
    bool number(qsizetype &p);
    // An object's member up to its value: p at its name (trivia skipped);
    // on success p is after the colon.
    bool member(qsizetype &p);
    // Whether `word` is at p.
    bool literal(qsizetype p, std::u16string_view word) const;

    const char16_t *const s;
    const qsizetype n;
    const bool jsonc;
};

// The contents of strings, the longest runs of a document, are scanned
// eight units at a time.
#if defined(__SSE2__)
inline __m128i load8(const char16_t *at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// The index of the first lane set in a comparison mask.
inline qsizetype firstLane(int mask)
{
    return std::countr_zero(unsigned(mask)) / 2;
}
#endif

// The first unit of s[q, n) that ends a string's plain run (a quote, a
// backslash or a control character), or n.
inline qsizetype plainRun(const char16_t *s, qsizetype q, qsizetype n)
{
#if defined(__SSE2__)
    for (; q + 8 <= n; q += 8) {
        const __m128i v = load8(s + q);
        // Below U+0020: nothing is left when 0x1F is taken away, saturating.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'"')),
                         _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\\'))),
            _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x1F)), _mm_setzero_si128()));
        if (const int mask = _mm_movemask_epi8(special)) return q + firstLane(mask);
    }
#endif
    while (q < n) {
        const char16_t c = s[q];
        if (c == u'"' || c == u'\\' || c < 0x20) break;
        ++q;
    }
    return q;
}

qsizetype Scanner::skipComments(qsizetype p) const
{
    for (;;) {
        if (p + 1 >= n || s[p] != u'/') return p;
        if (s[p + 1] == u'/') {
            p += 2;
            while (p < n && s[p] != u'\n')
                ++p;
            if (p < n) ++p;
        } else if (s[p + 1] == u'*') {
            qsizetype q = p + 2;
            while (q + 1 < n && !(s[q] == u'*' && s[q + 1] == u'/'))
                ++q;
            p = q + 1 < n ? q + 2 : n;
        } else {
            return p;
        }
        while (p < n && isJsonSpace(s[p]))
            ++p;
    }
}

// Inlined into the one loop that reads the document, as member() is: a call
// per string costs about as much as reading it.
[[gnu::always_inline]] inline bool Scanner::string(qsizetype &p)
{
    const qsizetype open = p;
    qsizetype q = p + 1;
    for (;;) {
        // The common case: ordinary characters.
        q = plainRun(s, q, n);
        if (q >= n) return fail(Error::unclosedString, open);
        const char16_t c = s[q];
        if (c == u'"') {
            p = q + 1;
            return true;
        }
        if (c < 0x20) return fail(Error::controlCharacter, q);
        // A backslash.
        if (q + 1 >= n) return fail(Error::unclosedString, open);
        switch (s[q + 1]) {
        case u'"':
        case u'/':
        case u'\\':
        case u'b':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            q += 2;
            break;
        case u'u':
            for (qsizetype k = q + 2; k < q + 6; ++k) {
                if (k >= n || !isHexDigit(s[k])) return fail(Error::invalidEscape, std::min(k, n));
            }
            q += 6;
            break;
        default:
            return fail(Error::invalidEscape, q + 1);
        }
    }
}

bool Scanner::number(qsizetype &p)
{
    const qsizetype start = p;
    qsizetype q = p;
    if (s[q] == u'-') ++q;
    if (q >= n || !isDigit(s[q])) return fail(Error::invalidNumber, start);
    if (s[q] == u'0') {
        ++q;
    } else {
        while (q < n && isDigit(s[q]))
            ++q;
    }
    if (q < n && s[q] == u'.') {
        ++q;
        if (q >= n || !isDigit(s[q])) return fail(Error::invalidNumber, start);
        while (q < n && isDigit(s[q]))
            ++q;
    }
    if (q < n && (s[q] == u'e' || s[q] == u'E')) {
        ++q;
        if (q < n && (s[q] == u'+' || s[q] == u'-')) ++q;
        if (q >= n || !isDigit(s[q])) return fail(Error::invalidNumber, start);
        while (q < n && isDigit(s[q]))
            ++q;
    }
    p = q;
    return true;
}

[[gnu::always_inline]] inline bool Scanner::member(qsizetype &p)
{
    if (p >= n) return fail(Error::unexpectedEnd, n);
    if (s[p] != u'"') return fail(Error::nameExpected, p);
    if (!string(p)) return false;
    p = skipTrivia(p);
    if (p >= n || s[p] != u':') return fail(Error::colonExpected, p);
    ++p;
    return true;
}

bool Scanner::literal(qsizetype p, std::u16string_view word) const
{
    if (n - p < qsizetype(word.size())) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (s[p + qsizetype(i)] != word[i]) return false;
    return true;
}

// One loop reads a value, then what follows it: each kind of token has its
// own place in the code, so that the processor learns what comes next.
bool Scanner::run()
{
    enum class Container : quint8 { array, object };
    Container stack[maxDepth];
    int depth = 0;
    qsizetype p = skipTrivia(0);
    for (;;) {
        // A value at p.
        if (p >= n) return fail(Error::valueExpected, n);
        switch (s[p]) {
        case u'"':
            if (!string(p)) return false;
            break;
        case u'-':
        case u'0':
        case u'1':
        case u'2':
        case u'3':
        case u'4':
        case u'5':
        case u'6':
        case u'7':
        case u'8':
        case u'9':
            if (!number(p)) return false;
            break;
        case u'[':
        case u'{': {
            if (depth == maxDepth) return fail(Error::tooDeep, p);
            const bool isArray = s[p] == u'[';
            stack[depth++] = isArray ? Container::array : Container::object;
            p = skipTrivia(p + 1);
            if (p < n && s[p] == (isArray ? u']' : u'}')) {
                --depth;
                ++p;
                break;
            }
            if (!isArray && !member(p)) return false;
            p = skipTrivia(p);
            continue;
        }
        case u't':
            if (!literal(p, u"true")) return fail(Error::valueExpected, p);
            p += 4;
            break;
        case u'f':
            if (!literal(p, u"false")) return fail(Error::valueExpected, p);
            p += 5;
            break;
        case u'n':
            if (!literal(p, u"null")) return fail(Error::valueExpected, p);
            p += 4;
            break;
        default:
            return fail(Error::valueExpected, p);
        }
        // After a value: the containers it ends, up to a comma that asks for
        // the next value.
        for (;;) {
            p = skipTrivia(p);
            if (depth == 0) {
                if (p < n) return fail(Error::contentAfterEnd, p);
                return true;
            }
            const bool inArray = stack[depth - 1] == Container::array;
            const char16_t closer = inArray ? u']' : u'}';
            if (p >= n) return fail(inArray ? Error::commaOrBracket : Error::commaOrBrace, n);
            if (s[p] == u',') {
                p = skipTrivia(p + 1);
                if (p < n && s[p] == closer) {
                    if (!jsonc) return fail(Error::trailingComma, p);
                    --depth;
                    ++p;
                    continue;
                }
                if (!inArray && !member(p)) return false;
                break;
            }
            if (s[p] != closer)
                return fail(inArray ? Error::commaOrBracket : Error::commaOrBrace, p);
            --depth;
            ++p;
        }
        p = skipTrivia(p);
    }
}

} // namespace

std::optional<JsonValidationIssue> validate(QStringView text, bool jsonc)
{
    if (CharClass::isAllWhiteSpace(text)) return std::nullopt;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.data());
    Scanner scanner(s, text.size(), jsonc);
    if (scanner.run()) return std::nullopt;

    JsonValidationIssue issue;
    issue.offset = scanner.errorAt;
    const qsizetype lastLineFeed = QStringView(s, issue.offset).lastIndexOf(u'\n');
    issue.line = 1 + QStringView(s, issue.offset).count(u'\n');
    issue.column = issue.offset - (lastLineFeed + 1) + 1;
    issue.message = message(scanner.error);
    return issue;
}

} // namespace JsonValidator
