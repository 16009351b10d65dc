#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;

// The nine note commands with their French titles and key equivalents.
// Modifiers: Command is Ctrl, Option is Alt, Control is Meta.
class NoteCommand {
    Q_GADGET
public:
    enum Kind { Older, Newer, NewNote, Newest, Delete, Restore, Search, Clipboard, CaptureText };
    Q_ENUM(Kind)

    constexpr NoteCommand(Kind kind) : m_kind(kind) {}
    constexpr Kind kind() const { return m_kind; }
    constexpr operator Kind() const { return m_kind; }

    // Every command, in declaration order.
    static QList<NoteCommand> all();

    QString title() const;
    QKeyCombination shortcut() const;

    // The command whose key equivalent the event carries, with exact
    // modifiers. Keys come from key(), never text(): under Ctrl, X11 gives
    // control characters as text. Caps Lock and the keypad flag are ignored.
    static std::optional<NoteCommand> matching(const QKeyEvent &event);

private:
    Kind m_kind;
};

inline size_t qHash(NoteCommand command, size_t seed = 0) noexcept
{
    return qHash(int(command.kind()), seed);
}
