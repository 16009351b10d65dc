/*
 * Checks a JSON text, or a JSONC text when jsonc is set, by recursive descent and turns the first
 * error into a line, column and message. Descent moves one cursor p over the text. document reads
 * trivia, one value, then trivia again. value dispatches on the first character to string, number
 * or container, and container recurses through value for each element. Each rule returns the first
 * Failure it meets and stops there, so only that one error is reported. depth counts the open
 * containers across the recursion and goes back down as each one closes.
 */
#include "reference/JsonDescent.h"

#include "core/text/CharClass.h"
#include "core/textfile/JsonValidator.h"

namespace JsonDescent {

namespace {

// An error: the position and the message.
struct Failure {
    // Code-unit offset into the text; validate turns it into a line and column.
    qsizetype at;
    const char16_t *message;
};

class Descent {
public:
    // The view is kept, not copied, so the text must outlive the Descent.
    Descent(QStringView text, bool jsonc) : t(text), jsonc(jsonc) {}

    // Any character left after the value fails at its own offset, including a second value as in
    // "1 2".
    std::optional<Failure> document()
    {
        skipTrivia();
        if (auto failure = value()) return failure;
        skipTrivia();
        if (p < t.size()) return Failure{p, u"Contenu après la fin du JSON"};
        return std::nullopt;
    }

private:
    bool at(char16_t c) const { return p < t.size() && t[p] == c; }

    // Consumes spaces, tabs, line feeds and carriage returns, and in JSONC also line and block
    // comments, repeating until none starts at p.
    void skipTrivia()
    {
        for (;;) {
            if (at(u' ') || at(u'\t') || at(u'\n') || at(u'\r')) {
                ++p;
            } else if (jsonc && at(u'/') && p + 1 < t.size() && t[p + 1] == u'/') {
                p += 2;
                while (p < t.size() && t[p] != u'\n')
                    ++p;
                // The line feed that ends a line comment is consumed too; at the end of the text p
                // stays at the end.
                if (p < t.size()) ++p;
            } else if (jsonc && at(u'/') && p + 1 < t.size() && t[p + 1] == u'*') {
                // The closing "*/" is searched from the character after the
                // opening's "*".
                qsizetype q = p + 2;
                while (q + 1 < t.size() && !(t[q] == u'*' && t[q + 1] == u'/'))
                    ++q;
                // A block comment with no closing pair runs to the end of the text.
                p = q + 1 < t.size() ? q + 2 : t.size();
            } else {
                return;
            }
        }
    }

    std::optional<Failure> value()
    {
        skipTrivia();
        // Reported at the end of the text, so in JSONC a document holding only a comment fails
        // there.
        if (p >= t.size()) return Failure{t.size(), u"Valeur attendue"};
        const char16_t c = t[p].unicode();
        if (c == u'"') return string();
        if (c == u'-' || (c >= u'0' && c <= u'9')) return number();
        if (c == u'[') return container(u']', u"Virgule ou ] attendue");
        if (c == u'{') return container(u'}', u"Virgule ou } attendue");
        // Keywords are matched as prefixes with no check of what follows, so "truex" consumes
        // "true" and the caller then meets the "x".
        for (const QStringView word : {u"true", u"false", u"null"}) {
            if (t.sliced(p).startsWith(word)) {
                p += word.size();
                return std::nullopt;
            }
        }
        return Failure{p, u"Valeur attendue"};
    }

    std::optional<Failure> string()
    {
        // open keeps the opening quote's offset, which is where an unterminated string is
        // reported.
        const qsizetype open = p++;
        for (;;) {
            if (p >= t.size()) return Failure{open, u"Chaîne non fermée"};
            const char16_t c = t[p].unicode();
            if (c == u'"') {
                ++p;
                return std::nullopt;
            }
            // Raw code units below 0x20 fail; every other unit except the quote and backslash
            // passes as is.
            if (c < 0x20) return Failure{p, u"Caractère de contrôle dans la chaîne"};
            if (c != u'\\') {
                ++p;
                continue;
            }
            if (p + 1 >= t.size()) return Failure{open, u"Chaîne non fermée"};
            const char16_t e = t[p + 1].unicode();
            if (QStringView(u"\"/\\bfnrt").contains(QChar(e))) {
                p += 2;
            } else if (e == u'u') {
                for (qsizetype k = p + 2; k < p + 6; ++k) {
                    if (k >= t.size()) return Failure{t.size(), u"Échappement invalide"};
                    const char16_t h = t[k].unicode();
                    const bool hex = (h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') ||
                                     (h >= u'A' && h <= u'F');
                    if (!hex) return Failure{k, u"Échappement invalide"};
                }
                p += 6;
            } else {
                return Failure{p + 1, u"Échappement invalide"};
            }
        }
    }

    std::optional<Failure> number()
    {
        // Follows the JSON grammar: an optional minus, then a single 0 or digits that don't start
        // with 0, then an optional fraction and exponent, each needing at least one digit. A
        // leading zero ends the integer part, so in "01" only "0" is read and the "1" fails in the
        // caller. Every failure here points at the number's start.
        const qsizetype start = p;
        auto digit = [this] { return p < t.size() && t[p] >= u'0' && t[p] <= u'9'; };
        const Failure invalid{start, u"Nombre invalide"};
        if (at(u'-')) ++p;
        if (!digit()) return invalid;
        if (at(u'0')) {
            ++p;
        } else {
            while (digit())
                ++p;
        }
        if (at(u'.')) {
            ++p;
            if (!digit()) return invalid;
            while (digit())
                ++p;
        }
        if (at(u'e') || at(u'E')) {
            ++p;
            if (at(u'+') || at(u'-')) ++p;
            if (!digit()) return invalid;
            while (digit())
                ++p;
        }
        return std::nullopt;
    }

    // An array or an object, p at its opening bracket.
    std::optional<Failure> container(char16_t closer, const char16_t *expected)
    {
        // Refuses to open one more level once maxDepth containers are open, before depth changes,
        // so the count stays balanced.
        if (depth == JsonValidator::maxDepth) return Failure{p, u"Imbrication trop profonde"};
        ++depth;
        ++p;
        skipTrivia();
        // A bracket that closes at once gives an empty container, even with trivia inside as in "[
        // ]".
        if (at(closer)) {
            ++p;
            --depth;
            return std::nullopt;
        }
        for (;;) {
            // Objects read a quoted name and a colon before each value; arrays go straight to the
            // value, which skips its own leading trivia.
            if (closer == u'}') {
                if (p >= t.size()) return Failure{t.size(), u"Fin du fichier inattendue"};
                if (!at(u'"')) return Failure{p, u"Nom de propriété attendu"};
                if (auto failure = string()) return failure;
                skipTrivia();
                if (!at(u':')) return Failure{p, u"Deux-points attendue"};
                ++p;
            }
            if (auto failure = value()) return failure;
            skipTrivia();
            if (p >= t.size()) return Failure{t.size(), expected};
            if (at(u',')) {
                ++p;
                skipTrivia();
                if (!at(closer)) continue;
                // A comma directly followed by the closer is a trailing comma. It is allowed only
                // in JSONC, where the closer is then consumed below.
                if (!jsonc) return Failure{p, u"Virgule finale interdite"};
            } else if (!at(closer)) {
                return Failure{p, expected};
            }
            // Leaves p past the closer and restores depth for the enclosing container.
            ++p;
            --depth;
            return std::nullopt;
        }
    }

    QStringView t;
    bool jsonc;
    qsizetype p = 0;
    int depth = 0;
};

} // namespace

std::optional<JsonValidationIssue> validate(QStringView text, bool jsonc)
{
    // Whitespace-only text, including the empty text, passes without running the descent.
    if (CharClass::isAllWhiteSpace(text)) return std::nullopt;
    const std::optional<Failure> failure = Descent(text, jsonc).document();
    if (!failure) return std::nullopt;
    JsonValidationIssue issue;
    issue.offset = failure->at;
    const QStringView before = text.first(failure->at);
    issue.line = 1 + before.count(u'\n');
    issue.column = failure->at - (before.lastIndexOf(u'\n') + 1) + 1;
    issue.message = QString::fromUtf16(failure->message);
    return issue;
}

} // namespace JsonDescent
