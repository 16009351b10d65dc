/*
 * Cuts a text into calculator tokens in two passes. Scanner first splits the text into
 * user-perceived characters, using a compile-time ASCII table until the first non-ASCII code unit
 * and a grapheme cursor after it, and records for each character its code-unit range, classes and
 * hexadecimal value. tokenize then walks those characters and tries, in a fixed order, a colour
 * literal, a base literal, a date or clock literal, a decimal number, a word, a currency sign, the
 * typed arrow and a one-character symbol. Each reader returns its value with the character index
 * just past it, where the loop resumes. A character that no reader takes makes the whole text
 * fail. The last token built is passed to the date reader, so "12/3" reads as a date only after a
 * word such as "depuis".
 */
#include "core/calc/CalcLexer.h"

#include "core/calc/CalcColor.h"
#include "core/text/CharClass.h"
#include "core/text/GraphemeCursor.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <unicode/uchar.h>

namespace CalcLexer {

namespace {

// One user-perceived character: its range in the text, its first code point
// and its classes (taken from the first code point, except the ASCII digit
// and hexadecimal digit, which must be a single code point).
struct Char {
    // Code-unit offsets into the scanned text, end exclusive; a cluster such as "e" plus a
    // combining accent spans two units.
    qsizetype start;
    qsizetype end;
    char32_t cp;
    // A mask of the flags below.
    unsigned char classes;
    signed char hex; // value of a hexadecimal digit, -1 otherwise
};

// The flags combine: an ASCII digit carries Numeric as well, and AsciiDigit and the hexadecimal
// value are set only when the digit is a single code point, so a digit carrying a combining mark
// stops every number reader.
enum : unsigned char {
    Space = 1,      // White_Space
    AsciiDigit = 2, // "0" to "9", alone
    Letter = 4,     // Alphabetic
    Numeric = 8,    // any Numeric_Type
    Single = 16,    // one code point
    // Set only on single code points, so that colorLiteral still takes the digit while
    // radixLiteral refuses a literal that contains one.
    WideHex = 32,   // full-width hexadecimal digit: a digit, but no number reads it
};

using Chars = QVarLengthArray<Char, 64>;

// Classifies a cluster from its first code point. For "e" plus U+0301, end - start is 2 but the
// code point takes 1 unit, so Single stays clear: the cluster is still a Letter for words, but
// is() never matches it and it gets no hexadecimal value.
Char classify(QStringView text, qsizetype start, qsizetype end)
{
    int units = 1;
    const char32_t cp = CharClass::codePointAt(text, start, &units);
    Char c{start, end, cp, 0, -1};
    const bool single = end - start == units;
    if (single) c.classes |= Single;
    if (cp < 0x80) {
        if (CharClass::isWhiteSpace(cp)) c.classes |= Space;
        if (cp >= '0' && cp <= '9') {
            c.classes |= Numeric;
            if (single) {
                c.classes |= AsciiDigit;
                c.hex = char(cp - '0');
            }
        } else if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') {
            c.classes |= Letter;
            if (single && (cp | 0x20) <= 'f') c.hex = char((cp | 0x20) - 'a' + 10);
        }
        return c;
    }
    if (CharClass::isWhiteSpace(cp)) c.classes |= Space;
    if (CharClass::isAlphabetic(cp)) c.classes |= Letter;
    // Any Unicode numeric value counts, such as other scripts' digits or vulgar fractions, so
    // isWordChar keeps them inside a word. They are never read as numbers, which need AsciiDigit.
    if (u_getIntPropertyValue(UChar32(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE) c.classes |= Numeric;
    if (single) {
        // The full-width digits and the full-width letters A to F in both cases. For example,
        // U+FF21 gives 0xFF21 - 0xFF21 + 10 = 10.
        if (cp >= 0xFF10 && cp <= 0xFF19)
            c.hex = char(cp - 0xFF10);
        else if (cp >= 0xFF21 && cp <= 0xFF26)
            c.hex = char(cp - 0xFF21 + 10);
        else if (cp >= 0xFF41 && cp <= 0xFF46)
            c.hex = char(cp - 0xFF41 + 10);
        if (c.hex >= 0) c.classes |= WideHex;
    }
    return c;
}

// Classes of the ASCII characters, for the fast path.
struct AsciiClasses {
    unsigned char classes[128];
    signed char hex[128];
};

// Applies the ASCII rules of classify to every single ASCII code point at compile time. Whitespace
// here is the space and the controls from tab to carriage return.
constexpr AsciiClasses makeAsciiClasses()
{
    AsciiClasses t{};
    for (int c = 0; c < 128; ++c) {
        unsigned char cls = Single;
        signed char hex = -1;
        if (c == ' ' || (c >= '\t' && c <= '\r')) cls |= Space;
        if (c >= '0' && c <= '9') {
            cls |= Numeric | AsciiDigit;
            hex = static_cast<signed char>(c - '0');
        } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            cls |= Letter;
            if ((c | 0x20) <= 'f') hex = static_cast<signed char>((c | 0x20) - 'a' + 10);
        }
        t.classes[c] = cls;
        t.hex[c] = hex;
    }
    return t;
}

constexpr AsciiClasses asciiClasses = makeAsciiClasses();

class Scanner {
public:
    // Builds one Char per user-perceived character. The index of a Char is the character position
    // used by every reader below.
    explicit Scanner(QStringView text) : m_text(text)
    {
        const qsizetype n = text.size();
        m_chars.reserve(n);
        qsizetype i = 0;
        // ASCII followed by ASCII is a character of its own (CR LF is one):
        // no grapheme cursor needed until the first non-ASCII code unit.
        while (i < n) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80 || (i + 1 < n && text[i + 1].unicode() >= 0x80)) break;
            // CR LF becomes one Space character without Single, so is() never sees it as '\r'.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                m_chars.append(Char{i, i + 2, c, Space, -1});
                i += 2;
                continue;
            }
            // c < 0x80 holds here, so the table lookup stays in bounds.
            m_chars.append(Char{i, i + 1, c, asciiClasses.classes[c], asciiClasses.hex[c]});
            ++i;
        }
        if (i < n) {
            GraphemeCursor cursor(text);
            while (i < n) {
                // From i on, clusters follow GraphemeCursor's next boundary, and each one is
                // classified on its own.
                const qsizetype next = cursor.next(i);
                m_chars.append(classify(text, i, next));
                i = next;
            }
        }
    }

    qsizetype size() const { return m_chars.size(); }
    const Char &at(qsizetype i) const { return m_chars[i]; }
    // Matches only single code points, so a letter with an accent never equals the bare letter. An
    // index outside the text gives false, which lets the readers look ahead without bounds checks.
    bool is(qsizetype i, char32_t c) const
    {
        return i >= 0 && i < size() && (m_chars[i].classes & Single) && m_chars[i].cp == c;
    }
    bool has(qsizetype i, unsigned char cls) const
    {
        return i >= 0 && i < size() && (m_chars[i].classes & cls);
    }
    bool isDigit(qsizetype i) const { return has(i, AsciiDigit); }
    bool isWordChar(qsizetype i) const { return has(i, Letter | Numeric) || is(i, U'_'); }
    // Meaningful only where isDigit holds; the code point is then the ASCII digit itself.
    char digit(qsizetype i) const { return char(m_chars[i].cp); }
    // Maps the character range [from, to) to its code units; this needs from < to.
    QStringView slice(qsizetype from, qsizetype to) const
    {
        return m_text.sliced(m_chars[from].start, m_chars[to - 1].end - m_chars[from].start);
    }

private:
    QStringView m_text;
    Chars m_chars;
};

// The lower-cased words after which a day/month with no year reads as a date. Word turns a
// typographic apostrophe into "'", so only the straight forms need listing.
const QSet<QString> &dateContextWords()
{
    static const QSet<QString> words = {
        QStringLiteral("jusqu'au"), QString::fromUtf16(u"jusqu'\u00E0"),
        QStringLiteral("jusqu'a"),  QStringLiteral("until"),
        QStringLiteral("till"),     QStringLiteral("depuis"),
        QStringLiteral("since"),    QStringLiteral("du"),
        QStringLiteral("au"),       QStringLiteral("from")};
    return words;
}

// A space, a no-break space or a narrow no-break space, as they separate thousands in "1 000 000".
bool isGroupSpace(const Scanner &s, qsizetype i)
{
    return s.is(i, U' ') || s.is(i, U'\u00A0') || s.is(i, U'\u202F');
}

bool isCurrencySymbol(const Scanner &s, qsizetype i)
{
    return s.is(i, U'\u20AC') || s.is(i, U'$') || s.is(i, U'\u00A3') || s.is(i, U'\u00A5');
}

// The text of the symbol that a character stands for, or null. The tokens
// share these texts.
const QString *symbolText(char32_t c)
{
    struct Symbol {
        char32_t character;
        QString text;
    };
    // The minus, multiplication and division signs map to the ASCII texts, so the parser compares
    // only one text per operator. The arrow maps to "->". The array is static, so the returned
    // pointer stays valid.
    static const Symbol symbols[] = {
        {U'+', QStringLiteral("+")},      {U'-', QStringLiteral("-")},
        {U'\u2212', QStringLiteral("-")}, {U'*', QStringLiteral("*")},
        {U'\u00D7', QStringLiteral("*")}, {U'/', QStringLiteral("/")},
        {U'\u00F7', QStringLiteral("/")}, {U'^', QStringLiteral("^")},
        {U'(', QStringLiteral("(")},      {U')', QStringLiteral(")")},
        {U'%', QStringLiteral("%")},      {U';', QStringLiteral(";")},
        {U',', QStringLiteral(",")},      {U'\u2192', QStringLiteral("->")},
    };
    for (const Symbol &symbol : symbols)
        if (symbol.character == c) return &symbol.text;
    return nullptr;
}

struct Literal {
    double value;
    qsizetype end;
};

// A base literal from `from`: underscores skipped, digits below the base
// taken; refused without digits, with a full-width digit or on overflow.
std::optional<Literal> radixLiteral(const Scanner &s, qsizetype from, int radix)
{
    quint64 value = 0;
    bool any = false;
    bool wide = false;
    bool overflow = false;
    qsizetype i = from;
    for (; i < s.size(); ++i) {
        // An underscore is skipped anywhere in the literal, so "0xFF_FF" gives 65535.
        if (s.is(i, U'_')) continue;
        const Char &c = s.at(i);
        // The first character that is not a digit of the base ends the literal. In "0b102" the
        // literal is "0b10" and the "2" is read afterwards as another number.
        if (c.hex < 0 || c.hex >= radix) break;
        any = true;
        wide |= (c.classes & WideHex) != 0;
        // value * radix + digit fits exactly when value <= (max - digit) / radix. After an
        // overflow the loop still runs to the end of the digits.
        if (value > (std::numeric_limits<quint64>::max() - quint64(c.hex)) / quint64(radix))
            overflow = true;
        else
            value = value * quint64(radix) + quint64(c.hex);
    }
    if (!any || wide || overflow) return std::nullopt;
    // The 64-bit value becomes a double and is rounded once it goes past 2^53.
    return Literal{double(value), i};
}

struct ColorLiteral {
    CalcRgba rgba;
    qsizetype end;
};

// A colour literal at the "#" at `hash`: the run of hexadecimal digits after
// it, read by CalcColor::parse.
std::optional<ColorLiteral> colorLiteral(const Scanner &s, qsizetype hash)
{
    // Full-width hexadecimal digits join the run too. CalcColor::parse alone decides which lengths
    // are valid, and tokenize fails the text when it refuses one.
    qsizetype i = hash + 1;
    while (i < s.size() && s.at(i).hex >= 0)
        ++i;
    const auto rgba = CalcColor::parse(s.slice(hash, i));
    if (!rgba) return std::nullopt;
    return ColorLiteral{*rgba, i};
}

struct Run {
    qint64 value;
    qsizetype count;
    qsizetype end;
};

// The ASCII digits from i, or none when there is none or the value overflows.
std::optional<Run> run(const Scanner &s, qsizetype i)
{
    qint64 value = 0;
    qsizetype j = i;
    bool overflow = false;
    for (; s.isDigit(j); ++j) {
        const int d = s.digit(j) - '0';
        // The same fit test as in radixLiteral, in base 10 and signed.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            overflow = true;
        else
            value = value * 10 + d;
    }
    if (j == i || overflow) return std::nullopt;
    // count includes leading zeros, so "0930" has a count of 4 and a value of 930; the date and
    // clock shapes rely on that count.
    return Run{value, j - i, j};
}

struct TemporalLiteral {
    CalcToken token;
    qsizetype end;
};

// Tries, in order: an ISO date "yyyy-mm-dd", "14h30", "hh:mm" with optional ":ss", "dd/mm/yyyy" or
// "dd.mm.yyyy", and "dd/mm" after a date-context word. When nothing matches it returns none, and
// decimalNumber reads the same digits instead.
std::optional<TemporalLiteral> temporalLiteral(const Scanner &s, qsizetype at,
                                               const CalcToken *previous)
{
    const auto r1 = run(s, at);
    if (!r1) return std::nullopt;
    const qsizetype c = r1->end;
    // "2025-03-12" gives date(12, 3, 2025). Only the ranges 1 to 12 and 1 to 31 are checked here,
    // and a letter or digit right after the day refuses the shape.
    if (r1->count == 4 && s.is(c, U'-')) {
        const auto r2 = run(s, c + 1);
        if (r2 && r2->count <= 2 && s.is(r2->end, U'-')) {
            const auto r3 = run(s, r2->end + 1);
            if (r3 && r3->count <= 2 && !s.isWordChar(r3->end) && r3->value >= 1 &&
                r3->value <= 31 && r2->value >= 1 && r2->value <= 12)
                return TemporalLiteral{
                    CalcToken::date(int(r3->value), int(r2->value), int(r1->value)), r3->end};
        }
    }
    // The remaining shapes need a first run of one or two digits.
    if (r1->count > 2) return std::nullopt;
    // "14h30" gives 14 * 3600 + 30 * 60 = 52200 seconds. The minutes must be exactly two digits
    // with no word character after them, so in "14h30m" the digits 14 are read as a number and
    // "h30m" as a word.
    if (s.is(c, U'h') || s.is(c, U'H')) {
        const auto r2 = run(s, c + 1);
        if (r2 && r2->count == 2 && !s.isWordChar(r2->end) && r1->value <= 23 && r2->value <= 59)
            return TemporalLiteral{CalcToken::clock(double(r1->value * 3600 + r2->value * 60)),
                                   r2->end};
    }
    if (s.is(c, U':')) {
        const auto r2 = run(s, c + 1);
        if (r2 && r2->count == 2) {
            qint64 seconds = 0;
            qsizetype end = r2->end;
            // When ":ss" is malformed, the seconds stay 0 and the literal ends after the minutes,
            // leaving the second ':' to the main loop. "9:05:07" gives 32400 + 300 + 7 = 32707.
            if (s.is(end, U':')) {
                const auto r3 = run(s, end + 1);
                if (r3 && r3->count == 2) {
                    seconds = r3->value;
                    end = r3->end;
                }
            }
            if (r1->value <= 23 && r2->value <= 59 && seconds <= 59)
                return TemporalLiteral{
                    CalcToken::clock(double(r1->value * 3600 + r2->value * 60 + seconds)), end};
        }
    }
    // The same separator must come twice and the year must have four digits. "1.5" has no second
    // '.', so it goes on to decimalNumber.
    if (s.is(c, U'/') || s.is(c, U'.')) {
        const char32_t separator = s.at(c).cp;
        const auto r2 = run(s, c + 1);
        if (r2 && r2->count <= 2 && s.is(r2->end, separator)) {
            const auto r3 = run(s, r2->end + 1);
            if (r3 && r3->count == 4 && !s.isWordChar(r3->end) && r1->value >= 1 &&
                r1->value <= 31 && r2->value >= 1 && r2->value <= 12)
                return TemporalLiteral{
                    CalcToken::date(int(r1->value), int(r2->value), int(r3->value)), r3->end};
        }
    }
    // With no year, the previous token must be a context word and no further '/' may follow. So
    // "depuis 12/3" is 12 March, while a bare "12/3" stays a division.
    if (s.is(c, U'/') && previous && previous->isIdent() &&
        dateContextWords().contains(previous->lowered)) {
        const auto r2 = run(s, c + 1);
        if (r2 && r2->count <= 2 && !s.isWordChar(r2->end) && !s.is(r2->end, U'/') &&
            r1->value >= 1 && r1->value <= 31 && r2->value >= 1 && r2->value <= 12)
            return TemporalLiteral{CalcToken::date(int(r1->value), int(r2->value), std::nullopt),
                                   r2->end};
    }
    return std::nullopt;
}

// Converts a decimal text without consulting the C locale. A value beyond
// the double range reads as infinity, one below it as zero.
std::optional<double> toDouble(const std::string &text, qsizetype integerDigits,
                               qsizetype leadingZeros, qint64 exponent, bool allZero)
{
    double value = 0;
    // std::from_chars parses without any locale. When the result is out of range, the value it
    // leaves is not used.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        if (allZero) return 0.0;
        // Decimal magnitude of the first significant digit.
        const qint64 magnitude = (integerDigits > 0 ? integerDigits : -leadingZeros) + exponent;
        return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    // The whole text must be consumed.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

struct Number {
    double value;
    qsizetype end;
};

std::optional<Number> decimalNumber(const Scanner &s, qsizetype at)
{
    std::string text;
    qsizetype i = at;
    qsizetype firstRun = 0;
    while (s.isDigit(i)) {
        text += s.digit(i++);
        ++firstRun;
    }
    // Grouping applies only after one to three leading digits, and each group has exactly three
    // digits with no fourth after it. "1 000 000" gives "1000000", while in "1234 567" and "12
    // 3456" the digits after the space are read as a separate number.
    if (firstRun <= 3) {
        while (isGroupSpace(s, i) && s.isDigit(i + 1) && s.isDigit(i + 2) && s.isDigit(i + 3) &&
               !s.isDigit(i + 4)) {
            text += s.digit(i + 1);
            text += s.digit(i + 2);
            text += s.digit(i + 3);
            i += 4;
        }
    }
    // Digits before the first significant one, for the magnitude of values
    // beyond the double range.
    qsizetype integerDigits = qsizetype(text.size());
    // Strips leading zeros from the count: "007" leaves 1, and an all-zero integer part leaves 0,
    // which starts allZero as true.
    for (const char ch : text) {
        if (ch != '0') break;
        --integerDigits;
    }
    qsizetype leadingZeros = 0;
    bool allZero = integerDigits == 0;
    // Either '.' or ',' is a decimal point when a digit follows it, so "1,5" is 1.5 and even
    // "max(1,2)" holds the single number 1.2. Only "1, 2" keeps the comma for the parser.
    if ((s.is(i, U'.') || s.is(i, U',')) && s.isDigit(i + 1)) {
        text += '.';
        ++i;
        bool significant = !allZero;
        while (s.isDigit(i)) {
            const char d = s.digit(i++);
            text += d;
            // Zeros are counted only while nothing significant has been seen: "0.0012" gives
            // leadingZeros 2, and "10.05" counts none.
            if (!significant && d == '0')
                ++leadingZeros;
            else
                significant = true;
        }
        allZero = !significant;
    }
    qint64 exponent = 0;
    // An 'e' is an exponent only when a digit, or a sign and then a digit, follows it. In "2em"
    // the 2 is a number and "em" a word.
    if ((s.is(i, U'e') || s.is(i, U'E')) &&
        (s.isDigit(i + 1) || ((s.is(i + 1, U'+') || s.is(i + 1, U'-')) && s.isDigit(i + 2)))) {
        text += 'e';
        ++i;
        bool negative = false;
        if (!s.isDigit(i)) {
            negative = s.is(i, U'-');
            text += negative ? '-' : '+';
            ++i;
        }
        while (s.isDigit(i)) {
            const int d = s.digit(i++) - '0';
            text += char('0' + d);
            // The exponent saturates near 1e9. It only feeds the magnitude estimate, and the text
            // keeps every digit.
            if (exponent < 1000000000) exponent = exponent * 10 + d;
        }
        if (negative) exponent = -exponent;
    }
    const auto value = toDouble(text, integerDigits, leadingZeros, exponent, allZero);
    if (!value) return std::nullopt;
    return Number{*value, i};
}

struct Word {
    QString text;
    qsizetype end;
};

// The first character has already been accepted as a word start, so the scan begins at the next
// one.
Word word(const Scanner &s, qsizetype at)
{
    qsizetype i = at + 1;
    bool apostrophe = false;
    for (;;) {
        if (s.isWordChar(i)) {
            ++i;
        } else if ((s.is(i, U'\'') || s.is(i, U'\u2019')) && s.has(i + 1, Letter)) {
            apostrophe = true;
            i += 2;
        } else {
            break;
        }
    }
    QString text = s.slice(at, i).toString();
    if (apostrophe) text.replace(u'\u2019', u'\'');
    return {std::move(text), i};
}

} // namespace

std::optional<QList<CalcToken>> tokenize(QStringView text)
{
    const Scanner s(text);
    QList<CalcToken> tokens;
    // Reserves room for at most 16 tokens.
    tokens.reserve(std::min<qsizetype>(s.size(), 16));
    qsizetype i = 0;
    while (i < s.size()) {
        const Char &c = s.at(i);
        if (c.classes & Space) {
            ++i;
            continue;
        }
        // A '#' always starts a colour, so a refused colour fails the whole text.
        if (s.is(i, U'#')) {
            const auto color = colorLiteral(s, i);
            if (!color) return std::nullopt;
            tokens.append(CalcToken::color(color->rgba));
            i = color->end;
            continue;
        }
        if (c.classes & AsciiDigit) {
            // A "0x", "0b" or "0o" prefix. When radixLiteral refuses, as with no digits or a
            // full-width digit, the '0' falls through and is read as a plain number, and the
            // letter is read as a word.
            if (c.cp == U'0' && i + 1 < s.size()) {
                int radix = 0;
                if (s.is(i + 1, U'x') || s.is(i + 1, U'X'))
                    radix = 16;
                else if (s.is(i + 1, U'b') || s.is(i + 1, U'B'))
                    radix = 2;
                else if (s.is(i + 1, U'o') || s.is(i + 1, U'O'))
                    radix = 8;
                if (radix) {
                    if (const auto literal = radixLiteral(s, i + 2, radix)) {
                        tokens.append(CalcToken::radixNumber(literal->value));
                        i = literal->end;
                        continue;
                    }
                }
            }
            // The date and clock shapes come before decimals, so "14h30" never splits into 14 and
            // "h30".
            if (const auto temporal =
                    temporalLiteral(s, i, tokens.isEmpty() ? nullptr : &tokens.constLast())) {
                tokens.append(temporal->token);
                i = temporal->end;
                continue;
            }
            const auto number = decimalNumber(s, i);
            if (!number) return std::nullopt;
            tokens.append(CalcToken::number(number->value));
            i = number->end;
            continue;
        }
        // A degree sign may start a word, so "°C" is one identifier.
        if ((c.classes & Letter) || s.is(i, U'_') || s.is(i, U'\u00B0')) {
            Word w = word(s, i);
            if (w.end == i + 1 && s.is(i, U'\u00B0'))
                return std::nullopt; // a degree sign alone names nothing
            tokens.append(CalcToken::ident(std::move(w.text)));
            i = w.end;
            continue;
        }
        // A currency sign is a one-character identifier, so "€5" becomes an identifier and then a
        // number.
        if (isCurrencySymbol(s, i)) {
            tokens.append(CalcToken::ident(s.slice(i, i + 1).toString()));
            ++i;
            continue;
        }
        // This check runs before the symbol table, so the '-' of "->" is never taken on its own.
        if (s.is(i, U'-') && s.is(i + 1, U'>')) {
            // The arrow, typed as two characters.
            tokens.append(CalcToken::symbol(*symbolText(U'\u2192')));
            i += 2;
            continue;
        }
        // Only single code points are looked up, so a symbol carrying a combining mark matches
        // nothing and fails the text.
        if (const QString *symbol = (c.classes & Single) ? symbolText(c.cp) : nullptr) {
            tokens.append(CalcToken::symbol(*symbol));
            ++i;
            continue;
        }
        return std::nullopt;
    }
    return tokens;
}

} // namespace CalcLexer
