/*
 * Reads the X server's core keyboard map and group state through xkbcommon, over Qt's own xcb
 * connection. current() checks the platform and the connection, then attaches to any connection it
 * has not seen. Attaching sets up the XKB extension, selects new-keyboard and map announcements,
 * and installs a KeymapWatcher. After that, current() fetches the keymap again only when the
 * shared stale flag is set, and asks the server for the group state on every call. The watcher
 * writes that flag through a raw pointer into Private, so Private deletes the watcher in attach()
 * and in its destructor.
 */
#include "platform/x11/X11KeyboardLayout.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace {

// xcb allocates its replies with malloc, so they are released with free().
struct ReplyDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Marks the keymap stale when the server announces a new keyboard or a new
// mapping. A child of the application, so that it is gone before the event
// dispatcher is.
class KeymapWatcher final : public QObject, public QAbstractNativeEventFilter {
public:
    // Being a child of the application, the watcher can be deleted with it; Private holds it in a
    // QPointer and attaches again once it is gone.
    KeymapWatcher(quint8 xkbFirstEvent, bool *stale)
        : QObject(qGuiApp), m_xkbFirstEvent(xkbFirstEvent), m_stale(stale)
    {
        qGuiApp->installNativeEventFilter(this);
    }

    // It never consumes an event: it returns false in every case, so Qt still handles each mapping
    // and XKB event itself.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit of response_type marks events sent with SendEvent; masking it off lets those
        // events match too.
        const quint8 kind = event->response_type & 0x7f;
        if (kind == XCB_MAPPING_NOTIFY) {
            *m_stale = true;
        } else if (kind == m_xkbFirstEvent) {
            // Every XKB event arrives with the extension's first event code as its type and names
            // its kind in xkbType. That field sits at the same place in each XKB event struct, so
            // reading it through the map-notify layout is enough to tell them apart.
            const quint8 xkbType =
                reinterpret_cast<const xcb_xkb_map_notify_event_t *>(event)->xkbType;
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                *m_stale = true;
        }
        return false;
    }

private:
    quint8 m_xkbFirstEvent;
    bool *m_stale;
};

} // namespace

struct X11KeyboardLayout::Private {
    xkb_context *context = nullptr;
    xkb_keymap *keymap = nullptr;
    xcb_connection_t *connection = nullptr; // the one the keymap and watcher belong to
    QPointer<KeymapWatcher> watcher;
    bool stale = true;

    void dropKeymap()
    {
        if (keymap) xkb_keymap_unref(keymap);
        keymap = nullptr;
    }

    // Sets up XKB on a connection seen for the first time, and follows its
    // keymap announcements.
    bool attach(xcb_connection_t *c)
    {
        // Drops the old watcher and keymap and clears connection first, so a failed setup leaves
        // nothing attached and the next current() tries again.
        delete watcher.data();
        dropKeymap();
        connection = nullptr;
        quint16 major = 0, minor = 0;
        quint8 firstEvent = 0, firstError = 0;
        if (!xkb_x11_setup_xkb_extension(
                c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &firstEvent, &firstError))
            return false;
        // Adds these announcements to whatever the toolkit already selected.
        const quint16 events =
            XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        // Asks for every part of the map in the map-notify details.
        const quint16 allMapParts = 0xff;
        const xcb_xkb_select_events_details_t details{};
        xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, allMapParts,
                                  allMapParts, &details);
        // Sends the selection now rather than with some later request.
        xcb_flush(c);
        watcher = new KeymapWatcher(firstEvent, &stale);
        connection = c;
        // Makes the next refreshKeymap() fetch the keymap of this connection.
        stale = true;
        return true;
    }

    bool refreshKeymap()
    {
        // The cached keymap is kept until the watcher reports a change.
        if (keymap && !stale) return true;
        dropKeymap();
        const qint32 device = xkb_x11_get_core_keyboard_device_id(connection);
        if (device < 0) return false;
        keymap = xkb_x11_keymap_new_from_device(context, connection, device,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS);
        // Cleared even when compiling fails; a null keymap still makes the next call fetch again,
        // because the test above needs a keymap.
        stale = false;
        return keymap != nullptr;
    }
};

X11KeyboardLayout::X11KeyboardLayout() : d(std::make_unique<Private>())
{
    // A null context makes current() return nothing for the life of the object.
    d->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

X11KeyboardLayout::~X11KeyboardLayout()
{
    // The watcher writes into Private, so it must be gone before d is destroyed; a null QPointer
    // target makes this delete do nothing.
    delete d->watcher.data();
    d->dropKeymap();
    if (d->context) xkb_context_unref(d->context);
}

std::optional<XkbKeyboardLayout::Current> X11KeyboardLayout::current() const
{
    // Under "offscreen" the X11 interface exists with a null connection.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1StringView("xcb") || !d->context)
        return std::nullopt;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return std::nullopt;
    // Attaches again when Qt's connection differs from the one set up before, or when the watcher
    // was deleted along with the application.
    if ((c != d->connection || !d->watcher) && !d->attach(c)) return std::nullopt;
    if (!d->refreshKeymap()) return std::nullopt;
    // The group state costs a blocking round trip on every call; ReplyDeleter frees the reply.
    const std::unique_ptr<xcb_xkb_get_state_reply_t, ReplyDeleter> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!state) return std::nullopt;
    // The keymap stays owned by Private and is valid until the next refresh drops it.
    return Current{d->keymap, state->baseGroup, state->latchedGroup, state->lockedGroup};
}
