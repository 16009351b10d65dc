#include "core/textfile/JsonValidator.h"

#include "core/text/CharClass.h"

#include <algorithm>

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

    qsizetype skipTrivia(qsizetype p) const;
    // p at the opening quote; on success p is after the closing one.
    bool string(qsizetype &p);
    // p at "-" or a digit; on success p is after the number.
    bool number(qsizetype &p);

    const char16_t *const s;
    const qsizetype n;
    const bool jsonc;
};

inline bool isJsonSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

qsizetype Scanner::skipTrivia(qsizetype p) const
{
    for (;;) {
        while (p < n && isJsonSpace(s[p]))
            ++p;
        if (!jsonc || p + 1 >= n || s[p] != u'/') return p;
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
    }
}

bool Scanner::string(qsizetype &p)
{
    const qsizetype open = p;
    qsizetype q = p + 1;
    for (;;) {
        // The common case: ordinary characters.
        while (q < n) {
            const char16_t c = s[q];
            if (c == u'"' || c == u'\\' || c < 0x20) break;
            ++q;
        }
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

bool Scanner::run()
{
    enum class Container : quint8 { array, object };
    Container stack[maxDepth];
    int depth = 0;
    enum class Step : quint8 { value, member, afterValue };
    Step step = Step::value;
    qsizetype p = 0;

    auto matches = [&](qsizetype at, std::u16string_view word) {
        return n - at >= qsizetype(word.size()) && std::equal(word.begin(), word.end(), s + at);
    };

    for (;;) {
        switch (step) {
        case Step::value: {
            p = skipTrivia(p);
            if (p >= n) return fail(Error::valueExpected, n);
            const char16_t c = s[p];
            if (c == u'"') {
                if (!string(p)) return false;
            } else if (c == u'-' || isDigit(c)) {
                if (!number(p)) return false;
            } else if (c == u'[' || c == u'{') {
                if (depth == maxDepth) return fail(Error::tooDeep, p);
                const bool isArray = c == u'[';
                stack[depth++] = isArray ? Container::array : Container::object;
                p = skipTrivia(p + 1);
                if (p < n && s[p] == (isArray ? u']' : u'}')) {
                    --depth;
                    ++p;
                } else {
                    step = isArray ? Step::value : Step::member;
                    continue;
                }
            } else if (c == u't' && matches(p, u"true")) {
                p += 4;
            } else if (c == u'f' && matches(p, u"false")) {
                p += 5;
            } else if (c == u'n' && matches(p, u"null")) {
                p += 4;
            } else {
                return fail(Error::valueExpected, p);
            }
            step = Step::afterValue;
            break;
        }
        case Step::member:
            // Trivia already skipped.
            if (p >= n) return fail(Error::unexpectedEnd, n);
            if (s[p] != u'"') return fail(Error::nameExpected, p);
            if (!string(p)) return false;
            p = skipTrivia(p);
            if (p >= n || s[p] != u':') return fail(Error::colonExpected, p);
            ++p;
            step = Step::value;
            break;
        case Step::afterValue: {
            if (depth == 0) {
                p = skipTrivia(p);
                if (p < n) return fail(Error::contentAfterEnd, p);
                return true;
            }
            const bool inArray = stack[depth - 1] == Container::array;
            const char16_t closer = inArray ? u']' : u'}';
            const Error expected = inArray ? Error::commaOrBracket : Error::commaOrBrace;
            p = skipTrivia(p);
            if (p >= n) return fail(expected, n);
            if (s[p] == u',') {
                p = skipTrivia(p + 1);
                if (p < n && s[p] == closer) {
                    if (!jsonc) return fail(Error::trailingComma, p);
                    --depth;
                    ++p;
                } else {
                    step = inArray ? Step::value : Step::member;
                }
            } else if (s[p] == closer) {
                --depth;
                ++p;
            } else {
                return fail(expected, p);
            }
            break;
        }
        }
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
