#pragma once

#include "platform/x11/XkbKeyboardLayout.h"

#include <memory>

struct xkb_context;

// A layout built from its xkb names (rules "evdev", model "pc105", no variant,
// no options), without a display: for tests and the probe.
class NamedKeyboardLayout final : public XkbKeyboardLayout {
public:
    // None for an unknown or empty layout name.
    static std::unique_ptr<NamedKeyboardLayout> create(const QString &layout);
    ~NamedKeyboardLayout() override;

protected:
    std::optional<Current> current() const override;

private:
    NamedKeyboardLayout(xkb_context *context, xkb_keymap *keymap);

    xkb_context *m_context;
    xkb_keymap *m_keymap;
};
