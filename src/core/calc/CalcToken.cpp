/*
 * Builds tokens through factories that set the kind and only that kind's payload, then compares
 * and prints them by kind. An ident token keeps three forms of its word: as typed, its NFC form,
 * and that form lower-cased. The lower-cased form is derived from the NFC one, so both lookups see
 * the same canonical text.
 */
#include "core/calc/CalcToken.h"

#include "core/calc/CalcColor.h"
#include "core/calc/CalcWords.h"

CalcToken CalcToken::number(double value)
{
    CalcToken t;
    t.kind = Kind::number;
    t.value = value;
    return t;
}

CalcToken CalcToken::radixNumber(double value)
{
    CalcToken t;
    t.kind = Kind::radixNumber;
    t.value = value;
    return t;
}

CalcToken CalcToken::color(const CalcRgba &rgba)
{
    CalcToken t;
    t.kind = Kind::color;
    t.rgba = rgba;
    return t;
}

CalcToken CalcToken::ident(QString word)
{
    CalcToken t;
    t.kind = Kind::ident;
    // Both forms are taken before word is moved into text; moving first would leave word in a
    // moved-from state.
    t.normalized = CalcWords::normalized(word);
    t.lowered = CalcWords::lowered(t.normalized);
    t.text = std::move(word);
    return t;
}

CalcToken CalcToken::symbol(QString text)
{
    CalcToken t;
    t.kind = Kind::symbol;
    t.text = std::move(text);
    return t;
}

CalcToken CalcToken::clock(double seconds)
{
    CalcToken t;
    t.kind = Kind::clock;
    t.value = seconds;
    return t;
}

CalcToken CalcToken::date(int day, int month, std::optional<int> year)
{
    CalcToken t;
    t.kind = Kind::date;
    t.day = day;
    t.month = month;
    t.year = year;
    return t;
}

bool operator==(const CalcToken &a, const CalcToken &b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case CalcToken::Kind::number:
    case CalcToken::Kind::radixNumber:
    case CalcToken::Kind::clock:
        return a.value == b.value;
    case CalcToken::Kind::color:
        return a.rgba == b.rgba;
    // Idents compare by the text as typed, so a composed and a decomposed spelling of one word are
    // different tokens although their normalized forms match.
    case CalcToken::Kind::ident:
    case CalcToken::Kind::symbol:
        return a.text == b.text;
    case CalcToken::Kind::date:
        return a.day == b.day && a.month == b.month && a.year == b.year;
    }
    return false;
}

QString CalcToken::debugText() const
{
    switch (kind) {
    case Kind::number:
        // Seventeen significant digits are enough to tell any two doubles apart.
        return QLatin1String("number ") + QString::number(value, 'g', 17);
    case Kind::radixNumber:
        return QLatin1String("radixNumber ") + QString::number(value, 'g', 17);
    case Kind::color:
        return QLatin1String("color ") + CalcColor::rgbText(rgba);
    case Kind::ident:
        return QLatin1String("ident ") + text;
    case Kind::symbol:
        return QLatin1String("symbol ") + text;
    case Kind::clock:
        return QLatin1String("clock ") + QString::number(value, 'g', 17);
    case Kind::date:
        return QStringLiteral("date %1/%2/%3")
            .arg(day)
            .arg(month)
            .arg(year ? QString::number(*year) : QStringLiteral("-"));
    }
    return {};
}
