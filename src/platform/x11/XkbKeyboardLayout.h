#pragma once

#include "platform/KeyboardLayout.h"

struct xkb_keymap;

// The translation shared by the xkb backends: each call builds the state of
// the keymap and groups the backend gives for that call, with Num Lock on so
// that keypad keys give digits. Nothing is kept between calls beyond what a
// backend needs to read the current keymap cheaply.
class XkbKeyboardLayout : public KeyboardLayout {
public:
    std::optional<quint32> keyCode(const QString &character) const final;
    std::optional<QString> character(quint32 keyCode) const final;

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
