/*
 * Talks to the window manager and compositor over Qt's xcb connection, following EWMH. The
 * constructor sends a batch of atom requests without waiting. atom() then reads those answers one
 * at a time and caches the results that are not None. The panel methods look up their atoms, post
 * client messages to the root window through sendToRoot(), and flush. Each method that needs the
 * server first looks up a live connection; without one it does nothing or reports no answer.
 */
#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The connection is looked up on each call rather than kept, so one that fails later is noticed.
xcb_connection_t *connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1StringView("xcb")) return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return nullptr;
    return c;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The root window of the setup's first screen, or None when the setup lists no screens.
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The native window as it is now: Qt replaces it after a stays-on-top change,
// and a QWidget keeps reporting the old id.
xcb_window_t nativeWindow(QWindow &window)
{
    return xcb_window_t(window.winId());
}

constexpr quint32 allDesktops = 0xFFFFFFFF;
constexpr quint32 stateAdd = 1;
constexpr quint32 stateRemove = 0;
// The request comes from a pager or the user's own action, which window
// managers do not refuse for focus-stealing prevention.
constexpr quint32 sourceUser = 2;

// The selection a compositor owns on the display's screen.
QByteArray compositorSelection()
{
    // Example: with DISPLAY ":0.1" the last dot comes after the last colon, so the screen is 1 and
    // the name is _NET_WM_CM_S1. ":0" has no dot (index -1), so screen 0 is used.
    int screen = 0;
    if (const char *display = std::getenv("DISPLAY")) {
        const QByteArray d(display);
        const qsizetype dot = d.lastIndexOf('.');
        const qsizetype colon = d.lastIndexOf(':');
        if (dot > colon) screen = d.mid(dot + 1).toInt();
    }
    return "_NET_WM_CM_S" + QByteArray::number(screen);
}

} // namespace

X11WindowSystem::X11WindowSystem()
{
    xcb_connection_t *c = connection();
    if (!c) return;
    // Only sends the intern requests and stores each sequence number; atom() reads the replies
    // later. only_if_exists is 0, so the server creates any atom it lacks.
    for (const QByteArray &name :
         {QByteArray("_NET_WM_DESKTOP"), QByteArray("_NET_WM_STATE"),
          QByteArray("_NET_WM_STATE_STICKY"), QByteArray("_NET_WM_STATE_SKIP_TASKBAR"),
          QByteArray("_KDE_NET_WM_BLUR_BEHIND_REGION"), QByteArray("_NET_ACTIVE_WINDOW"),
          compositorSelection()})
        m_pendingAtoms.insert(
            name, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()).sequence);
    // Puts the requests on the wire now, so their answers can arrive before atom() asks.
    xcb_flush(c);
}

X11WindowSystem::~X11WindowSystem()
{
    if (xcb_connection_t *c = connection()) {
        // Replies that were never read stay queued in xcb; discarding them releases them.
        for (const unsigned int sequence : std::as_const(m_pendingAtoms))
            xcb_discard_reply(c, sequence);
    }
}

bool X11WindowSystem::isAvailable()
{
    return connection() != nullptr;
}

quint32 X11WindowSystem::atom(const char *name) const
{
    const QByteArray key(name);
    // A cached atom needs no round trip.
    if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd()) return *it;
    xcb_connection_t *c = connection();
    if (!c) return XCB_ATOM_NONE;
    xcb_intern_atom_cookie_t cookie;
    // A prefetched request is used once and then removed, since its reply can be read only once.
    if (const auto pending = m_pendingAtoms.constFind(key); pending != m_pendingAtoms.constEnd()) {
        cookie.sequence = *pending;
        m_pendingAtoms.erase(pending);
    } else {
        cookie = xcb_intern_atom(c, 0, uint16_t(key.size()), name);
    }
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    std::free(reply);
    // Only real atoms are cached, so a failed lookup is asked for again next time.
    if (value != XCB_ATOM_NONE) m_atoms.insert(key, value);
    return value;
}

void X11WindowSystem::sendToRoot(quint32 window, quint32 type,
                                 const std::array<quint32, 5> &data) const
{
    xcb_connection_t *c = connection();
    // A None type means the atom lookup failed, and then nothing is sent.
    if (!c || type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    // EWMH requests go to the root window with both substructure masks so that the window manager
    // receives them; propagate is 0.
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

void X11WindowSystem::applyPanelState(QWindow &window, bool skipTaskbar, bool blur)
{
    xcb_connection_t *c = connection();
    if (!c) return;
    const xcb_window_t id = nativeWindow(window);
    const quint32 desktop = atom("_NET_WM_DESKTOP");
    // The data holds the desktop index meaning all desktops, then source indication 1 for a normal
    // application.
    sendToRoot(id, desktop, {allDesktops, 1, 0, 0, 0});
    const quint32 state = atom("_NET_WM_STATE");
    // A _NET_WM_STATE message carries the action, up to two properties (the second left 0), and
    // source indication 1.
    sendToRoot(id, state, {stateAdd, atom("_NET_WM_STATE_STICKY"), 0, 1, 0});
    sendToRoot(id, state,
               {skipTaskbar ? stateAdd : stateRemove, atom("_NET_WM_STATE_SKIP_TASKBAR"), 0, 1, 0});
    const quint32 blurRegion = atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    // When blur is false the property is deleted, so no region is left behind.
    if (blur) // an empty region blurs the whole window
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, blurRegion, XCB_ATOM_CARDINAL, 32, 0,
                            nullptr);
    else
        xcb_delete_property(c, id, blurRegion);
    // The messages and the property change are only queued until this flush.
    xcb_flush(c);
}

void X11WindowSystem::activate(QWindow &window, quint32 timestamp)
{
    xcb_connection_t *c = connection();
    if (!c) return;
    // The data holds the source indication, the caller's timestamp, and None as the requester's
    // currently active window.
    sendToRoot(nativeWindow(window), atom("_NET_ACTIVE_WINDOW"),
               {sourceUser, timestamp, XCB_WINDOW_NONE, 0, 0});
    xcb_flush(c);
}

std::optional<bool> X11WindowSystem::hasInputFocus(QWindow &window) const
{
    xcb_connection_t *c = connection();
    // Without a native window nothing of it can have the focus (and winId()
    // would make one).
    if (!c) return std::nullopt;
    if (!window.handle()) return false;
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply) return std::nullopt;
    // Only an exact match counts; focus on any other window, or None, gives false.
    const bool focused = reply->focus == nativeWindow(window);
    std::free(reply);
    return focused;
}

bool X11WindowSystem::isCompositing() const
{
    xcb_connection_t *c = connection();
    if (!c) return false;
    // While DISPLAY is unchanged, this name matches the one the constructor prefetched, so the
    // first call reads that answer instead of asking again.
    const quint32 selection = atom(compositorSelection().constData());
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    // Compositing means some client owns the selection; a failed request counts as not
    // compositing.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}
