/*
 * Maps conversion words to presentation targets through one table that is built on first use and
 * only read after that. target lower-cases the word through CalcWords before the look-up.
 * targetForLowered looks the word up as given.
 */
#include "core/calc/CalcConvert.h"

#include "core/calc/CalcWords.h"

#include <QHash>

namespace CalcConvert {

namespace {

const QHash<QString, Target> &targets()
{
    // A function-local static is initialised once, even with several threads. Radix entries leave
    // utc false, date entries keep base 10, and only color entries set a style.
    static const QHash<QString, Target> table = [] {
        QHash<QString, Target> t;
        const auto radix = [](int base) { return Target{Target::Kind::radix, base, false, {}}; };
        const auto date = [](bool utc) { return Target{Target::Kind::date, 10, utc, {}}; };
        const auto color = [](CalcColorStyle s) {
            return Target{Target::Kind::color, 10, false, s};
        };
        for (const char *w : {"hex", "hexa", "hexadecimal"})
            t.insert(QString::fromLatin1(w), radix(16));
        for (const char *w : {"bin", "binaire", "binary"})
            t.insert(QString::fromLatin1(w), radix(2));
        for (const char *w : {"oct", "octal"})
            t.insert(QString::fromLatin1(w), radix(8));
        for (const char *w : {"dec", "decimal"})
            t.insert(QString::fromLatin1(w), radix(10));
        t.insert(QStringLiteral("date"), date(false));
        t.insert(QStringLiteral("utc"), date(true));
        t.insert(QStringLiteral("rgb"), color(CalcColorStyle::rgb));
        t.insert(QStringLiteral("hsl"), color(CalcColorStyle::hsl));
        return t;
    }();
    return table;
}

} // namespace

std::optional<Target> targetForLowered(const QString &lowered)
{
    // No lowering happens here: "HEX" misses, while target("HEX") finds radix 16.
    const auto it = targets().constFind(lowered);
    if (it == targets().constEnd()) return std::nullopt;
    return *it;
}

std::optional<Target> target(const QString &word)
{
    return targetForLowered(CalcWords::lowered(word));
}

} // namespace CalcConvert
