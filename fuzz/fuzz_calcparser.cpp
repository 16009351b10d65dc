// Lexes and parses one calculator line with a fixed context, variables and
// scope, then writes the value's presentation texts, as the note evaluation
// would. Any input must end in a value or a refusal, never a crash or a hang.
#include "core/calc/CalcColor.h"
#include "core/calc/CalcDate.h"
#include "core/calc/CalcLexer.h"
#include "core/calc/CalcParser.h"
#include "core/calc/CalcRadix.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const CalcContext &context()
{
    static const CalcContext c = [] {
        const QTimeZone paris("Europe/Paris");
        CalcContext ctx(QDateTime(QDate(2025, 3, 30), QTime(12, 0), paris), CalcCalendar(paris),
                        QStringLiteral("fr_FR"));
        ctx.rates = CurrencyRates(QStringLiteral("2025-03-28"),
                                  QDateTime(QDate(2025, 3, 28), QTime(16, 0), Qt::UTC),
                                  {{QStringLiteral("USD"), 1.08},
                                   {QStringLiteral("JPY"), 161.5},
                                   {QStringLiteral("GBP"), 0.0}});
        return ctx;
    }();
    return c;
}

const CalcParser::Variables &variables()
{
    static const CalcParser::Variables v = [] {
        // Built in place: copying a value without unit makes GCC -O3 warn
        // (falsely) about the empty optional's storage.
        CalcParser::Variables vars;
        vars.emplace(QStringLiteral("loyer"), 800.0, CalcUnit::named(QStringLiteral("EUR")));
        vars.emplace(QStringLiteral("taux"), 0.2)->isPercent = true;
        vars.emplace(QStringLiteral("jour"), 762000000.0)->temporal = CalcValue::Temporal::date;
        return vars;
    }();
    return v;
}

const CalcScope &scope()
{
    static const CalcScope s = [] {
        return CalcScope::fixed(
            {{1, CalcValue(12)}, {2, CalcValue(3, CalcUnit::named(QStringLiteral("km")))}},
            {CalcValue(10), CalcValue(250, CalcUnit::named(QStringLiteral("m"))),
             CalcValue(0.5, CalcUnit::named(QStringLiteral("km")))});
    }();
    return s;
}

void present(const CalcValue &value)
{
    const CalcPresentation &p = value.presentation;
    switch (p.kind()) {
    case CalcPresentation::Kind::radix:
        (void)CalcRadix::text(value.number, p.base());
        break;
    case CalcPresentation::Kind::date:
        (void)CalcDate::text(value.number, p.utc(), context().calendar.timeZone());
        break;
    case CalcPresentation::Kind::color:
        (void)CalcColor::hexText(p.rgba());
        (void)CalcColor::rgbText(p.rgba());
        (void)CalcColor::hslText(p.rgba());
        break;
    case CalcPresentation::Kind::plain:
        break;
    }
    if (value.temporal) (void)context().calendar.local(value.number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)CalcDate::unixExpression(line, context().calendar.timeZone());
    (void)CalcColor::parse(line);
    const auto tokens = CalcLexer::tokenize(line);
    if (!tokens || tokens->isEmpty()) return 0;
    CalcParser parser(*tokens, variables(), scope(), context());
    try {
        present(parser.conversion());
    } catch (const CalcParser::Failure &) {
    }
    return 0;
}
