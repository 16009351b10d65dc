#pragma once

#include "platform/WindowSystem.h"

// The window system where there is no X11 connection (offscreen, Wayland
// without XWayland): Qt's own calls do what can be done; no compositor is
// assumed, so the panel paints its tint opaque.
class NullWindowSystem final : public WindowSystem {
public:
    void applyPanelState(QWindow &, bool, bool) override {}
    void activate(QWindow &, quint32) override {}
    bool isCompositing() const override { return false; }
    std::optional<bool> hasInputFocus(QWindow &) const override { return std::nullopt; }
};
