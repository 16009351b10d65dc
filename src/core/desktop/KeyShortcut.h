#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qnamespace.h>

#include <optional>

// A global keyboard shortcut: a virtual key code (a physical key position,
// independent of the layout) and a modifier mask. The codes and bits are the
// ones the stored JSON has always used; the Linux edges translate them.
struct KeyShortcut {
    // Modifier mask. Bits outside the four known ones are kept as they come
    // and play no part in the label or the validation.
    struct Modifiers {
        static constexpr quint32 command = 0x100;  // Ctrl
        static constexpr quint32 shift = 0x200;    // Shift
        static constexpr quint32 option = 0x800;   // Alt
        static constexpr quint32 control = 0x1000; // Super

        quint32 rawValue = 0;

        constexpr Modifiers() = default;
        constexpr Modifiers(quint32 raw) : rawValue(raw) {}

        constexpr bool contains(quint32 bits) const { return (rawValue & bits) == bits; }
        // The members present as Qt's modifiers: command Ctrl, option Alt,
        // shift Shift, control Meta (Super).
        Qt::KeyboardModifiers keyboardModifiers() const;
        // The label prefix of the members present: "Ctrl+", "Alt+", "Maj+",
        // "Super+" in that order; empty when none of the four is set.
        QString symbols() const;

        friend constexpr bool operator==(Modifiers, Modifiers) = default;
    };

    // Why a combination is refused, in this order.
    enum class Problem { needsModifier, reserved };
    static QString message(Problem problem);

    quint32 keyCode = 0;
    Modifiers modifiers;

    // Virtual key code to function-key number (F1 to F20).
    static const QHash<quint32, int> &functionKeys();
    // Virtual key code to the fixed display name of fifteen special keys, as
    // KeyLabel names them.
    static const QHash<quint32, QString> &specialKeyNames();

    bool isFunctionKey() const;
    // "F1" to "F20", else the special key's name, else none.
    std::optional<QString> fixedKeyName() const;
    // None when the shortcut may be used.
    std::optional<Problem> problem() const;
    // The KeyLabel of the modifiers and the fixed key name, else keyName in
    // upper case, else "#" and the key code.
    QString label(const std::optional<QString> &keyName) const;

    // {"keyCode":N,"modifiers":M}, compact.
    QByteArray toJson() const;
    // Both members required, each an exact integer from 0 to 4294967295;
    // other members are ignored. None for anything else.
    static std::optional<KeyShortcut> fromJson(const QByteArray &json);

    friend bool operator==(const KeyShortcut &, const KeyShortcut &) = default;
};

inline size_t qHash(const KeyShortcut &s, size_t seed = 0)
{
    return qHashMulti(seed, s.keyCode, s.modifiers.rawValue);
}
