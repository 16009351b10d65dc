#pragma once

#include "platform/x11/XkbKeyboardLayout.h"

#include <memory>

// The X server's core keyboard: its keymap and its current group, read over
// the application's own X connection. Only when the application runs on the
// "xcb" platform with a live connection; otherwise there is no layout. The
// group is read at every call (switching "us,fr" changes only the group); the
// keymap is fetched again only after the server announces a new one. The
// application's start-up code builds the one instance and hands it on.
class X11KeyboardLayout final : public XkbKeyboardLayout {
public:
    X11KeyboardLayout();
    ~X11KeyboardLayout() override;

protected:
    std::optional<Current> current() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
