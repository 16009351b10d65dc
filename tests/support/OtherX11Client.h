#pragma once

#include <QByteArray>
#include <QtGlobal>

struct xcb_connection_t;

// Another program on the test's X display ($DISPLAY), on a connection of its
// own: it holds key combinations the application may want, and changes the
// keyboard's state as a layout switcher would. Disconnects on destruction,
// which releases what it held.
class OtherX11Client {
public:
    // On `display` (":N"), or on $DISPLAY when none is given.
    explicit OtherX11Client(const QByteArray &display = {});
    ~OtherX11Client();
    OtherX11Client(const OtherX11Client &) = delete;
    OtherX11Client &operator=(const OtherX11Client &) = delete;

    bool isConnected() const;

    // Grabs an X key code with a modifier mask on the root window: the
    // server's error code (10 when someone else holds it), 0 on success.
    int grab(quint8 keycode, quint16 modifiers);
    void ungrab(quint8 keycode, quint16 modifiers);

    // Locks a keyboard group (a layout of "us,fr"); true once the server
    // has done it.
    bool lockGroup(quint8 group);
    // The locked modifiers of the core keyboard (Caps Lock, Num Lock…).
    quint8 lockedModifiers();

    // Grabs the server: it serves no other client, which waits on its
    // requests, until ungrabServer(). True once the grab holds.
    bool grabServer();
    void ungrabServer();

private:
    xcb_connection_t *m_connection;
    quint32 m_root = 0;
};
