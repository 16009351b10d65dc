/*
 * Gives each of the four keywords its raw spelling, the English and French words a line may use,
 * and French texts for the palette, and finds the keyword a note opens with. detect hands the
 * text's first line to named, which trims horizontal whitespace, lower-cases it and compares it
 * with every alias of each case in allCases order. fromRawValue takes only the exact raw
 * spellings.
 */
#include "core/eval/NoteKeyword.h"

#include "core/text/CharClass.h"
#include "core/text/TextLines.h"

QLatin1StringView NoteKeyword::rawValue() const
{
    switch (m_value) {
    case list:
        return QLatin1StringView("list");
    case sum:
        return QLatin1StringView("sum");
    case avg:
        return QLatin1StringView("avg");
    case count:
        return QLatin1StringView("count");
    }
    // Reached only by a value outside the four enumerators.
    return QLatin1StringView("list");
}

std::optional<NoteKeyword> NoteKeyword::fromRawValue(QStringView raw)
{
    // Exact and case-sensitive: "Sum" or " sum" gives none, unlike named.
    for (NoteKeyword k : allCases())
        if (raw == k.rawValue()) return k;
    return std::nullopt;
}

QStringList NoteKeyword::aliases() const
{
    switch (m_value) {
    case list:
        return {QStringLiteral("list"), QStringLiteral("liste")};
    case sum:
        return {QStringLiteral("sum"), QStringLiteral("somme")};
    case avg:
        return {QStringLiteral("avg"), QStringLiteral("moyenne")};
    case count:
        return {QStringLiteral("count"), QStringLiteral("compte")};
    }
    return {};
}

QString NoteKeyword::title() const
{
    switch (m_value) {
    case list:
        return QStringLiteral("Liste de tâches");
    case sum:
        return QStringLiteral("Somme");
    case avg:
        return QStringLiteral("Moyenne");
    case count:
        return QStringLiteral("Compte");
    }
    return {};
}

QString NoteKeyword::summary() const
{
    switch (m_value) {
    case list:
        return QStringLiteral("Chaque ligne devient une case ; les cochées descendent");
    case sum:
        return QStringLiteral("Additionne le dernier nombre de chaque ligne");
    case avg:
        return QStringLiteral("Moyenne du dernier nombre de chaque ligne");
    case count:
        return QStringLiteral("Compte les lignes non vides");
    }
    return {};
}

std::optional<NoteKeyword> NoteKeyword::detect(QStringView text)
{
    if (text.isEmpty()) return std::nullopt;
    // Only the first line counts: "  Somme " trims to "Somme", lower-cases to "somme" and gives
    // sum.
    return named(TextLines::lineStartingAt(text, 0).content(text));
}

std::optional<NoteKeyword> NoteKeyword::named(QStringView line)
{
    const QStringView trimmed = CharClass::trimmedHorizontal(line);
    if (trimmed.isEmpty()) return std::nullopt;
    // Compared in lower case, so "MOYENNE" matches avg's alias "moyenne".
    const QString lower = trimmed.toString().toLower();
    for (NoteKeyword k : allCases())
        for (const QString &alias : k.aliases())
            if (lower == alias) return k;
    return std::nullopt;
}
