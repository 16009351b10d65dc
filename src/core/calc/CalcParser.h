#pragma once

#include "core/calc/CalcContext.h"
#include "core/calc/CalcParserWords.h"
#include "core/calc/CalcScope.h"
#include "core/calc/CalcToken.h"
#include "core/calc/CalcValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>

// The evaluating parser of one expression: a recursive descent that computes
// as it parses, with no syntax tree. Created for one expression, used for
// one call of conversion(), then dropped.
//
//     const auto tokens = CalcLexer::tokenize(text);           // none: no result
//     CalcParser parser(*tokens, variables, scope, context);
//     try {
//         const CalcValue value = parser.conversion();
//         // a result only if parser.position() == tokens->size(),
//         // std::isfinite(value.number) and (where required) parser.isComputation()
//     } catch (const CalcParser::Failure &) { /* no result */ }
//
// Every failure throws CalcParser::Failure. Nesting (parentheses, signs,
// exponents, function arguments) is limited to maxDepth levels; deeper input
// fails instead of exhausting the stack.
class CalcParser final {
public:
    // The parser's one error: no payload, the line simply has no result.
    struct Failure {};

    // Variables assigned so far in the note, keyed by their lower-cased NFC
    // name (CalcWords::lowered).
    using Variables = QHash<QString, CalcValue>;

    static constexpr int maxDepth = 256;

    CalcParser(QList<CalcToken> tokens, Variables variables, CalcScope scope, CalcContext context);

    // Parses one expression from position() and returns its value, or throws
    // Failure. Tokens after the expression are left unread.
    CalcValue conversion();

    // Index of the next unread token.
    qsizetype position() const { return m_position; }
    // Whether the expression computed anything (an operator, a conversion, a
    // function, a variable, a reference, an aggregate, ...).
    bool isComputation() const { return m_isComputation; }
    // Whether it summed or averaged the block (also when that failed).
    bool usesAggregate() const { return m_usesAggregate; }
    // Whether it read the clock or the value of a line by its number (also
    // when the expression failed afterwards): what, besides the variables
    // and the block, can make the same line give another value.
    bool readsClock() const { return m_now.has_value(); }
    bool readsLines() const { return m_readsLines; }

    // seconds as a duration in hours ("h"), shown in clock style.
    static CalcValue clockDuration(double seconds);

private:
    struct Primary {
        CalcValue value;
        bool bare; // a number, a base literal or a parenthesised expression
    };

    // Grammar levels, loosest first.
    CalcValue range();
    CalcValue additive();
    CalcValue multiplicative();
    CalcValue unary();
    CalcValue power();
    CalcValue postfix();
    Primary primary();
    CalcValue identifier(qsizetype index);

    // Token tests.
    const CalcToken *tokenAt(qsizetype index) const;
    unsigned wordFlags(qsizetype index) const;
    bool isConversionMarker(qsizetype index) const;
    std::optional<CalcUnit> unitAt(qsizetype index) const;

    // Arithmetic.
    CalcValue convert(const CalcValue &value, const CalcUnit &unit) const;
    std::optional<CalcValue> converted(const CalcValue &value, const CalcToken &word) const;
    CalcValue add(const CalcValue &a, const CalcValue &b, bool subtract) const;
    CalcValue multiply(const CalcValue &a, const CalcValue &b, char16_t op) const;
    std::optional<qint64> lineReference(const QString &lowered);
    CalcValue aggregate(bool average) const;

    // Dates and clock times.
    double now() const;
    CalcValue makeDate(qint64 day, int month, std::optional<qint64> year) const;
    std::optional<CalcValue> relativeDay(const QString &lowered) const;
    bool isPointToken(qsizetype index) const;
    static std::optional<CalcValue> asPoint(const CalcValue &value);
    CalcValue addTemporal(const CalcValue &a, const CalcValue &b, bool subtract) const;
    CalcValue shift(const CalcValue &value, double amount, const CalcUnit &unit) const;
    double instant(double base, CalcCalendar::Component component, qint64 n, bool asDay) const;
    qint64 daysBetween(double a, double b) const;
    CalcValue daysValue(qint64 days) const;
    CalcValue elapsed(const CalcValue &value, bool since) const;
    CalcValue span(const CalcValue &from, const CalcValue &to) const;

    // Functions.
    CalcValue call(const QString &name, const QList<CalcValue> &arguments) const;
    static CalcValue color(const QString &name, const QList<CalcValue> &arguments);
    static double plainNumber(const CalcValue &value);
    static double shade(const CalcValue &value);

    [[noreturn]] static void fail();

    QList<CalcToken> m_tokens;
    // The word-table entry of each ident token, looked up once.
    QVarLengthArray<const CalcParserWords::Info *, 16> m_words;
    Variables m_variables;
    CalcScope m_scope;
    CalcContext m_context;
    qsizetype m_position = 0;
    bool m_isComputation = false;
    bool m_usesAggregate = false;
    bool m_readsLines = false;
    int m_depth = 0;
    mutable std::optional<double> m_now;
};
