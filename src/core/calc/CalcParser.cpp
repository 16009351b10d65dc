/*
 * Evaluates a token list while it parses it, by recursive descent, without building a tree. The
 * levels run from conversion through range, additive, multiplicative, unary, power and postfix
 * down to primary. Primary returns to conversion for parentheses and function arguments. Each
 * level moves the shared cursor m_position and returns a CalcValue, and any error throws Failure
 * through fail(). On the way, m_isComputation, m_readsLines and m_usesAggregate record whether the
 * expression computed something, read other lines or used an aggregate. The constructor looks up
 * every identifier once in CalcParserWords, so wordFlags reads a table that runs parallel to the
 * tokens.
 */
#include "core/calc/CalcParser.h"

#include "core/calc/CalcConvert.h"
#include "core/calc/CalcMath.h"
#include "core/calc/CalcRadix.h"

#include <cmath>

using namespace CalcParserWords;

namespace {

// Counts nesting for the check in unary. The destructor also runs when fail() throws, so the count
// stays balanced.
struct DepthGuard {
    int &depth;
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

// A plain quantity is neither a date nor a clock and has a plain presentation, unlike a colour, a
// radix or a date text.
bool isPlainQuantity(const CalcValue &v)
{
    return !v.temporal && v.presentation.isPlain();
}

const QString &variableX()
{
    static const QString x = QStringLiteral("x");
    return x;
}

} // namespace

CalcParser::CalcParser(QList<CalcToken> tokens, Variables variables, CalcScope scope,
                       CalcContext context)
    : m_tokens(std::move(tokens)), m_variables(std::move(variables)), m_scope(std::move(scope)),
      m_context(std::move(context))
{
    // Each index matches the token index; the entry is null for non-identifiers and for words that
    // CalcParserWords does not know.
    m_words.resize(m_tokens.size());
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const CalcToken &t = m_tokens.at(i);
        m_words[i] = t.isIdent() ? CalcParserWords::find(t.lowered) : nullptr;
    }
}

// Never returns, and callers rely on that: primary() ends with fail() and has no return after it.
void CalcParser::fail()
{
    throw Failure{};
}

const CalcToken *CalcParser::tokenAt(qsizetype index) const
{
    // Null outside the list, so lookahead needs no bounds check.
    return index >= 0 && index < m_tokens.size() ? m_tokens.constData() + index : nullptr;
}

unsigned CalcParser::wordFlags(qsizetype index) const
{
    if (index < 0 || index >= m_words.size() || !m_words[index]) return 0;
    return m_words[index]->flags;
}

bool CalcParser::isConversionMarker(qsizetype index) const
{
    const CalcToken *t = tokenAt(index);
    return t && ((wordFlags(index) & Conversion) || t->isArrow());
}

std::optional<CalcUnit> CalcParser::unitAt(qsizetype index) const
{
    const CalcToken *t = tokenAt(index);
    if (!t || !t->isIdent()) return std::nullopt;
    // A unit is looked up from the original, normalized and lowered texts together.
    return CalcUnit::named(t->text, t->normalized, t->lowered);
}

// conversion: range [ marker word ]
CalcValue CalcParser::conversion()
{
    CalcValue value = range();
    if (isConversionMarker(m_position)) {
        const CalcToken *word = tokenAt(m_position + 1);
        if (word && word->isIdent()) {
            // A unit comes first, then converted() for targets such as a base, "unix" or a colour
            // style. When neither matches, the marker and the word stay unread for the caller.
            if (const auto unit = unitAt(m_position + 1)) {
                m_position += 2;
                value = convert(value, *unit);
                m_isComputation = true;
            } else if (auto result = converted(value, *word)) {
                m_position += 2;
                value = std::move(*result);
                m_isComputation = true;
            }
        }
    }
    return value;
}

// range: [ time-unit word ] until-or-since-word additive
//      | [ opener ] additive [ range-word-or-"->" additive ]
CalcValue CalcParser::range()
{
    std::optional<CalcUnit> prefix;
    // A time unit just before an until/since word, as in "jours depuis 12/3", converts the elapsed
    // time into that unit.
    if (wordFlags(m_position + 1) & (Until | Since)) {
        if (auto unit = unitAt(m_position);
            unit && unit->dimension() == CalcUnit::Dimension::time) {
            prefix = std::move(unit);
            ++m_position;
        }
    }
    if (const unsigned flags = wordFlags(m_position); flags & (Until | Since)) {
        ++m_position;
        const CalcValue value = additive();
        m_isComputation = true;
        CalcValue result = elapsed(value, (flags & Since) != 0);
        if (prefix) result = convert(result, *prefix);
        return result;
    }
    // An opener word is skipped only when the next token is a point, as judged by isPointToken.
    if ((wordFlags(m_position) & Opener) && isPointToken(m_position + 1)) ++m_position;
    CalcValue value = additive();
    const auto start = asPoint(value);
    // Only a point can start a span; any other value is returned as it is.
    if (!start) return value;
    const CalcToken *t = tokenAt(m_position);
    if (t && ((wordFlags(m_position) & Range) || t->isArrow())) {
        // "12:30 to min" is a conversion, read by the conversion level.
        if (unitAt(m_position + 1)) return value;
        ++m_position;
        const CalcValue end = additive();
        const auto stop = asPoint(end);
        // The value after the range word must be a point as well.
        if (!stop) fail();
        m_isComputation = true;
        return span(*start, *stop);
    }
    return value;
}

// additive: multiplicative { ("+" or "-") multiplicative }
CalcValue CalcParser::additive()
{
    CalcValue value = multiplicative();
    for (;;) {
        const CalcToken *t = tokenAt(m_position);
        if (!t || !(t->isSymbol(u'+') || t->isSymbol(u'-'))) return value;
        const bool subtract = t->isSymbol(u'-');
        ++m_position;
        const CalcValue rhs = multiplicative();
        m_isComputation = true;
        // add() converts between units and applies percentages.
        value = add(value, rhs, subtract);
    }
}

// multiplicative: unary { ("*" or "/" or x or mod) unary }
CalcValue CalcParser::multiplicative()
{
    CalcValue value = unary();
    for (;;) {
        const CalcToken *t = tokenAt(m_position);
        if (!t) return value;
        char16_t op = 0;
        if (t->isIdent()) {
            // Only a lower-case "x", and only when no variable is called x.
            if (t->text == variableX() && !m_variables.contains(variableX()))
                op = u'*';
            else if (t->lowered == u"mod")
                op = u'm';
        } else if (t->isSymbol(u'*') || t->isSymbol(u'/')) {
            // '*' or '/'; 'm' stands for mod.
            op = t->text.front().unicode();
        }
        if (!op) return value;
        ++m_position;
        const CalcValue rhs = unary();
        m_isComputation = true;
        value = multiply(value, rhs, op);
    }
}

// unary: ("-" or "+") unary | power
CalcValue CalcParser::unary()
{
    const DepthGuard guard(m_depth);
    // Every nesting, whether a parenthesis, a sign or an exponent, goes through unary, so this one
    // check bounds the recursion.
    if (m_depth > maxDepth) fail();
    const CalcToken *t = tokenAt(m_position);
    if (t && (t->isSymbol(u'-') || t->isSymbol(u'+'))) {
        const bool negate = t->isSymbol(u'-');
        ++m_position;
        CalcValue value = unary();
        if (negate) {
            // A date or a clock cannot be negated, while '+' leaves any value unchanged.
            if (value.temporal) fail();
            value.number = -value.number;
        }
        return value;
    }
    return power();
}

// power: postfix [ "^" unary ]
CalcValue CalcParser::power()
{
    const CalcValue base = postfix();
    const CalcToken *t = tokenAt(m_position);
    if (!t || !t->isSymbol(u'^')) return base;
    ++m_position;
    // The exponent is read through unary, so "^" groups to the right: 2^3^2 is 2^9 = 512. "2^-1"
    // works as well. Since a sign is applied above power, -2^2 is -(2^2) = -4.
    const CalcValue exponent = unary();
    m_isComputation = true;
    // Units, dates, clocks and non-plain presentations are all refused on either side.
    if (base.unit || exponent.unit || !isPlainQuantity(base) || !isPlainQuantity(exponent)) fail();
    return CalcValue(std::pow(base.number, exponent.number));
}

// postfix: primary [ month [ year ] or unit word ] [ "%" [ percentage word unary ] ]
CalcValue CalcParser::postfix()
{
    Primary p = primary();
    CalcValue value = std::move(p.value);
    // Only a bare quantity takes a month or a unit (a date or a colour in
    // parentheses never carries a unit).
    if (p.bare && !value.unit && isPlainQuantity(value) && tokenAt(m_position) &&
        tokenAt(m_position)->isIdent()) {
        const Info *info = m_words[m_position];
        // "12 mars 2025" becomes a date. The year is taken only from a whole number token between
        // 1000 and 9999; otherwise it is left unset.
        if (info && (info->flags & Month) && CalcMath::isWhole(value.number)) {
            ++m_position;
            std::optional<qint64> year;
            const CalcToken *y = tokenAt(m_position);
            if (y && y->kind == CalcToken::Kind::number && CalcMath::isWhole(y->value) &&
                y->value >= 1000 && y->value < 10000) {
                year = qint64(y->value);
                ++m_position;
            }
            // Guards the conversion of a very large whole number.
            const auto day = CalcMath::toInt64(value.number);
            if (!day) fail();
            value = makeDate(*day, info->month, year);
        } else if (auto unit = unitAt(m_position)) {
            // "5 in" is five inches, but in "5 in cm" the word is the
            // conversion marker.
            bool attach = true;
            // The word is both a unit and a conversion marker, and its normalized text equals its
            // lowered text. It is detached when a unit, a conversion target or "unix" follows it.
            if (wordFlags(m_position) & Conversion &&
                tokenAt(m_position)->normalized == tokenAt(m_position)->lowered) {
                const CalcToken *next = tokenAt(m_position + 1);
                if (next && next->isIdent() &&
                    (unitAt(m_position + 1) || CalcConvert::targetForLowered(next->lowered) ||
                     next->lowered == u"unix"))
                    attach = false;
            }
            if (attach) {
                value.unit = std::move(unit);
                ++m_position;
            }
        }
    }
    const CalcToken *t = tokenAt(m_position);
    if (!t || !t->isSymbol(u'%')) return value;
    ++m_position;
    if (value.unit || !isPlainQuantity(value)) fail();
    // "5%" gives 0.05, marked as a percent so that add() treats it as relative.
    CalcValue percent(value.number / 100);
    percent.isPercent = true;
    // After a Percent word, the percentage scales the value that follows it: "20 % of 50" gives 50
    // * 0.2 = 10, which is no longer a percent.
    if (!(wordFlags(m_position) & Percent)) return percent;
    ++m_position;
    CalcValue rhs = unary();
    if (rhs.temporal) fail();
    m_isComputation = true;
    rhs.number *= percent.number;
    rhs.isPercent = false;
    return rhs;
}

CalcParser::Primary CalcParser::primary()
{
    const CalcToken *t = tokenAt(m_position);
    if (!t) fail();
    // The index is kept from before the increment; identifier() receives it while m_position
    // already points past the word.
    const qsizetype index = m_position++;
    switch (t->kind) {
    case CalcToken::Kind::number:
        return {CalcValue(t->value), true};
    case CalcToken::Kind::radixNumber:
        m_isComputation = true; // a base literal is a conversion from that base
        return {CalcValue(t->value), true};
    case CalcToken::Kind::color:
        // A colour is not bare, so no unit or month can attach to it.
        return {CalcValue(0, std::nullopt, CalcPresentation::color(t->rgba, CalcColorStyle::hex)),
                false};
    case CalcToken::Kind::clock: {
        CalcValue clock(t->value);
        clock.temporal = CalcValue::Temporal::clock;
        return {clock, false};
    }
    case CalcToken::Kind::date:
        return {makeDate(t->day, t->month, t->year), false};
    case CalcToken::Kind::symbol: {
        if (!t->isSymbol(u'(')) fail();
        CalcValue inner = conversion();
        const CalcToken *close = tokenAt(m_position);
        if (!close || !close->isSymbol(u')')) fail();
        ++m_position;
        // A parenthesised value is bare, so "(2+3) km" takes the unit.
        return {std::move(inner), true};
    }
    case CalcToken::Kind::ident:
        return {identifier(index), false};
    }
    fail();
}

CalcValue CalcParser::identifier(qsizetype index)
{
    const CalcToken &token = *tokenAt(index);
    const QString &word = token.lowered;
    const unsigned flags = wordFlags(index);
    const CalcToken *next = tokenAt(m_position);

    // A function name is a call only when "(" follows it. Arguments are separated by ";" or ",",
    // although the lexer reads "1,2" as one decimal number.
    if ((flags & FunctionName) && next && next->isSymbol(u'(')) {
        ++m_position;
        QList<CalcValue> arguments;
        arguments.append(conversion());
        for (;;) {
            const CalcToken *separator = tokenAt(m_position);
            if (!separator || !(separator->isSymbol(u';') || separator->isSymbol(u','))) break;
            ++m_position;
            arguments.append(conversion());
        }
        const CalcToken *close = tokenAt(m_position);
        if (!close || !close->isSymbol(u')')) fail();
        ++m_position;
        CalcValue result = call(word, arguments);
        // rgb(255, 0, 0) alone is a colour literal, not a computation.
        if (!result.presentation.isColor()) m_isComputation = true;
        return result;
    }
    // Variables are checked before line references, aggregates and constants, so a variable named
    // "e" hides the constant.
    if (const auto it = m_variables.constFind(word); it != m_variables.constEnd()) {
        m_isComputation = true;
        return *it;
    }
    if (next && next->kind == CalcToken::Kind::number) {
        // A currency sign before a number, as in "€ 5", gives 5 in that currency.
        if (auto unit = unitAt(index); unit && unit->dimension() == CalcUnit::Dimension::currency) {
            ++m_position;
            return CalcValue(next->value, std::move(unit));
        }
    }
    if (const auto line = lineReference(word)) {
        m_isComputation = true;
        m_readsLines = true;
        // A null line callback fails the same way as a missing line.
        std::optional<CalcValue> value = m_scope.line ? m_scope.line(*line) : std::nullopt;
        if (!value) fail();
        return std::move(*value);
    }
    if (flags & (Sum | Average)) {
        m_isComputation = true;
        m_usesAggregate = true;
        return aggregate((flags & Average) != 0);
    }
    if (auto day = relativeDay(word)) return std::move(*day);
    if (word == u"pi" || word == u"\u03C0") {
        m_isComputation = true;
        return CalcValue(3.141592653589793);
    }
    if (word == u"e") {
        m_isComputation = true;
        return CalcValue(2.718281828459045);
    }
    fail();
}

std::optional<qint64> CalcParser::lineReference(const QString &word)
{
    for (const QLatin1String prefix : {QLatin1String("ligne"), QLatin1String("line")}) {
        if (!word.startsWith(prefix)) continue;
        if (word.size() == prefix.size()) {
            const CalcToken *n = tokenAt(m_position);
            // When the separate number is missing, is not whole or is below 1, the result is none
            // rather than a failure, so the word can still be tried further down.
            if (!n || n->kind != CalcToken::Kind::number || !CalcMath::isWhole(n->value) ||
                n->value < 1)
                return std::nullopt;
            const auto line = CalcMath::toInt64(n->value);
            if (!line) fail();
            ++m_position;
            return line;
        }
        qint64 line = 0;
        bool digits = true;
        bool overflow = false;
        for (qsizetype i = prefix.size(); i < word.size(); ++i) {
            const char16_t c = word[i].unicode();
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            if (line > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
                overflow = true;
            else
                line = line * 10 + (c - u'0');
        }
        // A word such as "lineup" is no reference; the next prefix is tried, and the result is
        // none in the end. A glued "line0" gives 0.
        if (!digits) continue;
        if (overflow) fail();
        return line;
    }
    return std::nullopt;
}

CalcValue CalcParser::aggregate(bool average) const
{
    const QList<CalcValue> block = m_scope.block ? m_scope.block() : QList<CalcValue>();
    if (block.isEmpty()) fail();
    // The sum goes through add(), so later values are converted into the first value's unit. The
    // average then divides through multiply() by the count, as in 3 values summing to 12 giving 4.
    CalcValue sum = block.front();
    for (qsizetype i = 1; i < block.size(); ++i)
        sum = add(sum, block.at(i), false);
    if (!average) return sum;
    return multiply(sum, CalcValue(double(block.size())), u'/');
}

CalcValue CalcParser::convert(const CalcValue &value, const CalcUnit &unit) const
{
    // A clock is first turned into a duration, so a time of day can be converted to minutes.
    const CalcValue v =
        value.temporal == CalcValue::Temporal::clock ? clockDuration(value.number) : value;
    if (v.temporal || !v.presentation.isPlain() || !v.unit) fail();
    // The rates come from the context and serve currency conversions.
    const auto number = v.unit->convert(v.number, unit, m_context.rates);
    if (!number) fail();
    return CalcValue(*number, unit);
}

std::optional<CalcValue> CalcParser::converted(const CalcValue &value, const CalcToken &token) const
{
    const QString &word = token.lowered;
    if (value.presentation.isColor()) {
        std::optional<CalcColorStyle> style;
        if (word == u"rgb")
            style = CalcColorStyle::rgb;
        else if (word == u"hsl")
            style = CalcColorStyle::hsl;
        else if (word == u"hex" || word == u"hexa" || word == u"hexadecimal")
            style = CalcColorStyle::hex;
        if (style)
            return CalcValue(0, std::nullopt,
                             CalcPresentation::color(value.presentation.rgba(), *style));
    }
    // A date or date-time number is shifted by referenceToUnix to give Unix seconds, then rounded.
    if (word == u"unix" && (value.temporal == CalcValue::Temporal::date ||
                            value.temporal == CalcValue::Temporal::dateTime))
        return CalcValue(CalcMath::roundHalfAway(value.number + CalcCalendar::referenceToUnix));
    const auto target = CalcConvert::targetForLowered(word);
    if (!target) return std::nullopt;
    if (!value.presentation.isPlain() || value.unit || value.temporal) fail();
    switch (target->kind) {
    case CalcConvert::Target::Kind::radix:
        // Base 10 simply drops any radix presentation.
        if (target->base == 10) return CalcValue(value.number);
        // Refused when CalcRadix::text gives no text for the value in that base.
        if (!CalcRadix::text(value.number, target->base)) fail();
        return CalcValue(value.number, std::nullopt, CalcPresentation::radix(target->base));
    case CalcConvert::Target::Kind::date: {
        // Magnitudes from 1e12 on are taken as milliseconds.
        const double seconds = std::fabs(value.number) >= 1e12 ? value.number / 1000 : value.number;
        return CalcValue(seconds, std::nullopt, CalcPresentation::date(target->utc));
    }
    // A colour target here reaches fail(): colour values return earlier only for the rgb, hsl and
    // hex words.
    case CalcConvert::Target::Kind::color:
        break;
    }
    fail();
}

CalcValue CalcParser::add(const CalcValue &a, const CalcValue &b, bool subtract) const
{
    if (a.temporal || b.temporal) return addTemporal(a, b, subtract);
    if (!a.presentation.isPlain() || !b.presentation.isPlain()) fail();
    const double s = subtract ? -1 : 1;
    // "200 + 10%" gives 200 * (1 + 0.1) = 220, and "200 - 10%" gives 180; the left value keeps its
    // unit.
    if (b.isPercent) {
        CalcValue result = a;
        result.number = a.number * (1 + s * b.number);
        result.isPercent = false;
        return result;
    }
    CalcValue result;
    if (a.unit && b.unit) {
        // The right value is converted into the left value's unit, so "1 km + 500 m" gives 1.5 km.
        const auto converted = b.unit->convert(b.number, *a.unit, m_context.rates);
        if (!converted) fail();
        result = CalcValue(a.number + s * *converted, a.unit);
    } else if (a.unit) {
        result = CalcValue(a.number + s * b.number, a.unit);
    } else {
        // A unitless left value takes the right value's unit: "5 + 3 km" gives 8 km.
        result = CalcValue(a.number + s * b.number, b.unit);
    }
    result.clockStyle = a.clockStyle || b.clockStyle;
    return result;
}

CalcValue CalcParser::multiply(const CalcValue &a, const CalcValue &b, char16_t op) const
{
    // Clocks become durations, so "14:30 * 2" multiplies a length of time.
    const CalcValue x = a.temporal == CalcValue::Temporal::clock ? clockDuration(a.number) : a;
    const CalcValue y = b.temporal == CalcValue::Temporal::clock ? clockDuration(b.number) : b;
    if (!isPlainQuantity(x) || !isPlainQuantity(y)) fail();
    CalcValue result;
    switch (op) {
    case u'*':
        // Two units cannot be multiplied; there are no compound units.
        if (x.unit && y.unit) fail();
        result = CalcValue(x.number * y.number, x.unit ? x.unit : y.unit);
        break;
    case u'/':
        if (y.number == 0) fail();
        // A unit over a unit gives a plain ratio: "1 km / 500 m" converts 500 m to 0.5 km and
        // gives 2. Temperatures are refused.
        if (y.unit) {
            if (!x.unit || x.unit->dimension() == CalcUnit::Dimension::temperature) fail();
            const auto divisor = y.unit->convert(y.number, *x.unit, m_context.rates);
            if (!divisor || *divisor == 0) fail();
            result = CalcValue(x.number / *divisor);
        } else {
            result = CalcValue(x.number / y.number, x.unit);
        }
        break;
    default: // mod
        if (y.unit || y.number == 0) fail();
        // std::fmod keeps the sign of the dividend: -7 mod 3 gives -1.
        result = CalcValue(std::fmod(x.number, y.number), x.unit);
        break;
    }
    // The clock style survives only when the result still has a time unit.
    result.clockStyle = (x.clockStyle || y.clockStyle) && result.unit &&
                        result.unit->dimension() == CalcUnit::Dimension::time;
    return result;
}
