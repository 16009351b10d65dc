/*
 * Builds presentations through factories that start from the default plain value and set only the
 * kind and that kind's fields. Equality and the debugging text both switch on the kind and read
 * just the fields that kind uses.
 */
#include "core/calc/CalcPresentation.h"

#include "core/calc/CalcColor.h"

CalcPresentation CalcPresentation::radix(int base)
{
    CalcPresentation p;
    p.m_kind = Kind::radix;
    p.m_base = base;
    return p;
}

CalcPresentation CalcPresentation::date(bool utc)
{
    CalcPresentation p;
    p.m_kind = Kind::date;
    p.m_utc = utc;
    return p;
}

CalcPresentation CalcPresentation::color(const CalcRgba &rgba, CalcColorStyle style)
{
    CalcPresentation p;
    p.m_kind = Kind::color;
    p.m_rgba = rgba;
    p.m_style = style;
    return p;
}

bool operator==(const CalcPresentation &a, const CalcPresentation &b)
{
    if (a.m_kind != b.m_kind) return false;
    // Only the fields the kind uses count: two date presentations are equal when their utc flags
    // match, whatever their base or colour holds.
    switch (a.m_kind) {
    case CalcPresentation::Kind::radix:
        return a.m_base == b.m_base;
    case CalcPresentation::Kind::date:
        return a.m_utc == b.m_utc;
    case CalcPresentation::Kind::color:
        return a.m_style == b.m_style && a.m_rgba == b.m_rgba;
    case CalcPresentation::Kind::plain:
        return true;
    }
    return true;
}

QString CalcPresentation::debugText() const
{
    switch (m_kind) {
    case Kind::radix:
        return QStringLiteral("radix(%1)").arg(m_base);
    case Kind::date:
        return m_utc ? QStringLiteral("date(utc)") : QStringLiteral("date(local)");
    case Kind::color: {
        // Indexed by the style's enum value, so this order must follow hex, rgb, hsl.
        static const char *const styles[] = {"hex", "rgb", "hsl"};
        return QStringLiteral("color(%1, %2)")
            .arg(CalcColor::rgbText(m_rgba), QLatin1String(styles[int(m_style)]));
    }
    case Kind::plain:
        break;
    }
    return QStringLiteral("plain");
}
