#pragma once

#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QHash>

#include <array>

typedef struct xcb_connection_t xcb_connection_t;

// The window system of an X11 session, through EWMH: root client messages
// for the desktop, the state and activation, a KDE blur property, and the
// compositor's selection. Does nothing unless Qt runs on xcb with a live
// connection (the offscreen platform has the X11 interface with none).
class X11WindowSystem final : public WindowSystem {
public:
    // Whether this application has an X11 connection to talk to.
    static bool isAvailable();

    void applyPanelState(QWindow &window, bool skipTaskbar, bool blur) override;
    void activate(QWindow &window, quint32 timestamp) override;
    bool isCompositing() const override;
    std::optional<bool> hasInputFocus(QWindow &window) const override;

private:
    quint32 atom(const char *name) const;
    void sendToRoot(quint32 window, quint32 type, const std::array<quint32, 5> &data) const;

    mutable QHash<QByteArray, quint32> m_atoms;
};
