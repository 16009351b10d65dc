/*
 * Acts as a second X client on its own xcb connection, apart from the program under test. It grabs
 * and releases keys on the root window, locks an XKB group, reads the locked modifiers and grabs
 * the whole server. Each call waits for the server's reply or error, so its effect holds by the
 * time the call returns. When the connection fails, isConnected() is false and the constructor
 * sets nothing else up.
 */
#include "support/OtherX11Client.h"

#include <xcb/xcb.h>
// xkb.h names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

OtherX11Client::OtherX11Client(const QByteArray &display)
    : m_connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
{
    if (!isConnected()) return;
    // The root window of the server's first screen.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // XKB requests need the extension set up on this connection first.
    std::free(xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0),
                                          nullptr));
}

OtherX11Client::~OtherX11Client()
{
    xcb_disconnect(m_connection);
}

bool OtherX11Client::isConnected() const
{
    return xcb_connection_has_error(m_connection) == 0;
}

int OtherX11Client::grab(quint8 keycode, quint16 modifiers)
{
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // 0 when the grab was granted; otherwise the X error code, such as BadAccess when another
    // client already holds that key with those modifiers.
    const int code = error ? error->error_code : 0;
    std::free(error);
    return code;
}

void OtherX11Client::ungrab(quint8 keycode, quint16 modifiers)
{
    std::free(xcb_request_check(m_connection,
                                xcb_ungrab_key_checked(m_connection, keycode, m_root, modifiers)));
}

bool OtherX11Client::lockGroup(quint8 group)
{
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_xkb_latch_lock_state_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0,
                                                       1, group, 0, 0, 0));
    const bool done = !error;
    std::free(error);
    return done;
}

quint8 OtherX11Client::lockedModifiers()
{
    auto *state = xcb_xkb_get_state_reply(
        m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    // 0 also when no reply came.
    const quint8 locked = state ? state->lockedMods : 0;
    std::free(state);
    return locked;
}

bool OtherX11Client::grabServer()
{
    // A server grab has no reply of its own, hence the round trip below.
    xcb_grab_server(m_connection);
    // A reply to a later request means the grab was served.
    xcb_generic_error_t *error = nullptr;
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), &error));
    const bool held = !error && isConnected();
    std::free(error);
    return held;
}

void OtherX11Client::ungrabServer()
{
    xcb_ungrab_server(m_connection);
    // The round trip makes sure the release was processed before returning; errors are ignored.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
