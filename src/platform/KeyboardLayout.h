#pragma once

#include <QString>

#include <optional>

struct xkb_keymap;

// What the keyboard layout in force at the moment of each call types: the key
// that types a character, and the text a key types, both without modifier
// keys. Key codes are virtual key codes (physical positions, see
// VirtualKeyTable). Nothing is kept between calls beyond what a source needs
// to read the current layout cheaply.
class KeyboardLayout {
public:
    KeyboardLayout() = default;
    KeyboardLayout(const KeyboardLayout &) = delete;
    KeyboardLayout &operator=(const KeyboardLayout &) = delete;
    virtual ~KeyboardLayout() = default;

    // The lowest key code from 0 to 127 whose text equals `character`, both
    // lower-cased; none when no key types it or when there is no layout.
    std::optional<quint32> keyCode(const QString &character) const;
    // What the key types; none above 65535, without a layout, or when the text
    // is empty or whitespace only. Dead keys give their spacing character.
    std::optional<QString> character(quint32 keyCode) const;

    // The X server's current layout; answers none unless the application runs
    // on X11.
    static const KeyboardLayout &system();

protected:
    // The keymap and its groups, valid for the length of one call.
    struct Current {
        xkb_keymap *keymap = nullptr;
        qint32 baseGroup = 0;
        qint32 latchedGroup = 0;
        qint32 lockedGroup = 0;
    };
    virtual std::optional<Current> current() const = 0;
};
