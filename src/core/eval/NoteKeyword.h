#pragma once

#include <QLatin1StringView>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The keyword alone on a note's first line that turns the note into a task
// list ("list") or a sum, average or count sheet.
class NoteKeyword {
public:
    enum Value : std::uint8_t { list, sum, avg, count };

    constexpr NoteKeyword(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // In case order: list, sum, avg, count.
    static constexpr std::array<NoteKeyword, 4> allCases() { return {list, sum, avg, count}; }

    // "list", "sum", "avg", "count".
    QLatin1StringView rawValue() const;
    // Only the four raw values.
    static std::optional<NoteKeyword> fromRawValue(QStringView raw);

    // The words a line may spell, in order ("sum", "somme").
    QStringList aliases() const;
    // French title and description, for the keyword palette.
    QString title() const;
    QString summary() const;

    // The keyword of the note's first line, or none (also for the empty text).
    static std::optional<NoteKeyword> detect(QStringView text);
    // The keyword that one line spells: trimmed of horizontal whitespace,
    // lower-cased, equal to one alias.
    static std::optional<NoteKeyword> named(QStringView line);

private:
    Value m_value;
};
