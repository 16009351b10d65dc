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
    // Asks for the atoms the panel uses, all at once: each asked for alone
    // waits for the server's answer, several of them as the panel first
    // shows.
    X11WindowSystem();
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem &) = delete;
    X11WindowSystem &operator=(const X11WindowSystem &) = delete;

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
    // Atoms asked for whose answer is not read yet: the request's sequence.
    mutable QHash<QByteArray, unsigned int> m_pendingAtoms;
};
