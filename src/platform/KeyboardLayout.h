#pragma once

#include <QString>

#include <optional>

// What the keyboard layout in force at the moment of each call types: the key
// that types a character, and the text a key types, both without modifier
// keys. Key codes are virtual key codes, the physical key positions that
// KeyShortcut stores. Answers follow layout switches, so callers ask again
// instead of keeping them.
class KeyboardLayout {
public:
    KeyboardLayout() = default;
    KeyboardLayout(const KeyboardLayout &) = delete;
    KeyboardLayout &operator=(const KeyboardLayout &) = delete;
    virtual ~KeyboardLayout() = default;

    // The lowest key code from 0 to 127 whose text equals `character`, both
    // lower-cased; none when no key types it or when there is no layout.
    virtual std::optional<quint32> keyCode(const QString &character) const = 0;
    // What the key types; none above 65535, without a layout, or when the text
    // is empty or whitespace only. Dead keys give their spacing character.
    virtual std::optional<QString> character(quint32 keyCode) const = 0;
};
