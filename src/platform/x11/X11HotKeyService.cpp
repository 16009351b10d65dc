#include "platform/x11/X11HotKeyService.h"

#include "platform/VirtualKeyTable.h"
#include "platform/x11/KeyRepeatFilter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

constexpr xcb_keysym_t numLockSym = 0xff7f;

// The only modifiers a hot key is matched on; locks and groups never count.
constexpr quint16 matchedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The shortcut keeps the stored (Mac) names of the modifiers: `command` is
// Ctrl, `option` is Alt (Mod1) and `control` is Super (Mod4), not Ctrl.
quint16 xModifiers(KeyShortcut::Modifiers m)
{
    quint16 x = 0;
    if (m.contains(KeyShortcut::Modifiers::command)) x |= XCB_MOD_MASK_CONTROL;
    if (m.contains(KeyShortcut::Modifiers::option)) x |= XCB_MOD_MASK_1;
    if (m.contains(KeyShortcut::Modifiers::control)) x |= XCB_MOD_MASK_4;
    if (m.contains(KeyShortcut::Modifiers::shift)) x |= XCB_MOD_MASK_SHIFT;
    return x;
}

// The real modifier that Num Lock sets in the server's modifier mapping; 0
// when no key of that mapping types Num_Lock.
quint16 numLockMask(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const quint8 first = setup->min_keycode;
    const quint8 count = quint8(setup->max_keycode - first + 1);
    const auto mapCookie = xcb_get_keyboard_mapping(c, first, count);
    const auto modCookie = xcb_get_modifier_mapping(c);
    const Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, mapCookie, nullptr));
    const Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(c, modCookie, nullptr));
    if (!map || !mods) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int symCount = xcb_get_keyboard_mapping_keysyms_length(map.get());
    const int perKey = map->keysyms_per_keycode;
    auto typesNumLock = [&](quint8 keycode) {
        if (keycode < first) return false;
        const int base = (keycode - first) * perKey;
        for (int i = 0; i < perKey && base + i < symCount; ++i)
            if (syms[base + i] == numLockSym) return true;
        return false;
    };
    const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(mods.get());
    const int perModifier = mods->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (typesNumLock(keys[modifier * perModifier + i])) return quint16(1u << modifier);
    return 0;
}

xcb_window_t defaultRoot(xcb_connection_t *c)
{
    // The screen that DISPLAY names, as the toolkit's own connection uses.
    char *host = nullptr;
    int display = 0, screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    xcb_window_t first = it.rem ? it.data->root : XCB_NONE;
    for (; it.rem; --screen, xcb_screen_next(&it))
        if (screen == 0) return it.data->root;
    return first;
}

HotKeyService::Registration failure(HotKeyError::Kind kind, qint32 status)
{
    HotKeyService::Registration r;
    r.error = HotKeyError{kind, status};
    return r;
}

} // namespace

// The handle of one grab; releases it through the service while both live.
class X11HotKey final : public HotKey {
public:
    X11HotKey(quint32 id, X11HotKeyService *service) : HotKey(id), m_service(service) {}
    ~X11HotKey() override
    {
        if (m_service) m_service->release(this);
    }

private:
    QPointer<X11HotKeyService> m_service;
};

struct X11HotKeyService::Private {
    struct Grab {
        const HotKey *owner;
        quint8 keycode;
        quint16 modifiers;
        std::vector<quint16> variants; // each grabbed modifier set, locks included
        Action action;
    };

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    quint8 xkbFirstEvent = 0;
    std::vector<Grab> grabs;
    KeyRepeatFilter repeats;
    QTimer layoutChange;

    bool isLive() const { return connection && !xcb_connection_has_error(connection); }

    const Grab *find(quint8 keycode, quint16 modifiers) const
    {
        for (const Grab &g : grabs)
            if (g.keycode == keycode && g.modifiers == modifiers) return &g;
        return nullptr;
    }

    bool holdsKey(quint8 keycode) const
    {
        for (const Grab &g : grabs)
            if (g.keycode == keycode) return true;
        return false;
    }

    void ungrab(const Grab &g)
    {
        if (!isLive()) return;
        for (quint16 v : g.variants)
            xcb_ungrab_key(connection, g.keycode, root, v);
        xcb_flush(connection);
    }

    // Layout, mapping and group changes arrive in bursts: announce them once,
    // on a later pass of the event loop.
    void noteLayoutChange()
    {
        if (!layoutChange.isActive()) layoutChange.start();
    }

    void handleXkbEvent(const xcb_generic_event_t *event)
    {
        const quint8 xkbType = reinterpret_cast<const xcb_xkb_map_notify_event_t *>(event)->xkbType;
        switch (xkbType) {
        case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        case XCB_XKB_MAP_NOTIFY:
            noteLayoutChange();
            break;
        case XCB_XKB_STATE_NOTIFY: {
            // Modifier presses change the state too; only a group switch
            // (between the layouts of "us,fr") changes what keys type.
            const auto *state = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event);
            if (state->changed & XCB_XKB_STATE_PART_GROUP_STATE) noteLayoutChange();
            break;
        }
        default:
            break;
        }
    }
};

X11HotKeyService::X11HotKeyService(QObject *parent)
    : HotKeyService(parent), d(std::make_unique<Private>())
{
    d->layoutChange.setSingleShot(true);
    d->layoutChange.setInterval(0);
    connect(&d->layoutChange, &QTimer::timeout, this, &HotKeyService::keyboardLayoutChanged);

    // Under "offscreen" the X11 interface exists with a null connection.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1StringView("xcb")) return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return;
    d->connection = c;
    d->root = defaultRoot(c);
    // The toolkit already selects XKB's keyboard, map and state notifications
    // on this connection; they only need to be recognised.
    if (const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(c, &xcb_xkb_id);
        xkb && xkb->present)
        d->xkbFirstEvent = xkb->first_event;
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeyService::~X11HotKeyService()
{
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    for (const auto &g : d->grabs)
        d->ungrab(g);
}

HotKeyService::Registration X11HotKeyService::registerHotKey(const KeyShortcut &shortcut,
                                                             quint32 id, Action action)
{
    if (!d->isLive() || d->root == XCB_NONE)
        return failure(HotKeyError::Kind::installHandler, HotKeyError::noDisplay);
    xcb_connection_t *c = d->connection;

    // Key code 0 is AnyKey to the server: a position the table does not know
    // must never reach the grab.
    const xcb_setup_t *setup = xcb_get_setup(c);
    const auto evdev = VirtualKeyTable::evdevCode(shortcut.keyCode);
    const quint32 keycode = evdev ? *evdev + VirtualKeyTable::xkbOffset : 0;
    if (keycode == 0 || keycode < setup->min_keycode || keycode > setup->max_keycode)
        return failure(HotKeyError::Kind::register_, HotKeyError::badValue);

    const quint16 modifiers = xModifiers(shortcut.modifiers);
    // The server lets one client grab a combination twice; the second would
    // silently share, and its release would drop the first.
    if (d->find(quint8(keycode), modifiers))
        return failure(HotKeyError::Kind::register_, HotKeyError::badAccess);

    // The same combination must fire with Caps Lock and Num Lock on.
    std::vector<quint16> variants{0, XCB_MOD_MASK_LOCK};
    const quint16 numLock = numLockMask(c);
    if (numLock && !(numLock & (modifiers | XCB_MOD_MASK_LOCK))) {
        variants.push_back(numLock);
        variants.push_back(numLock | XCB_MOD_MASK_LOCK);
    }

    std::vector<xcb_void_cookie_t> cookies;
    for (quint16 v : variants)
        cookies.push_back(xcb_grab_key_checked(c, 0, d->root, modifiers | v, xcb_keycode_t(keycode),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    Private::Grab grab{nullptr, quint8(keycode), modifiers, {}, std::move(action)};
    std::optional<qint32> errorCode;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const Reply<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (!error)
            grab.variants.push_back(modifiers | variants[i]);
        else if (!errorCode)
            errorCode = error->error_code;
    }
    if (errorCode) {
        // Keep nothing of a combination that is only partly ours.
        d->ungrab(grab);
        return failure(HotKeyError::Kind::register_, *errorCode);
    }

    auto hotKey = std::make_unique<X11HotKey>(id, this);
    grab.owner = hotKey.get();
    d->grabs.push_back(std::move(grab));
    Registration r;
    r.hotKey = std::move(hotKey);
    return r;
}

void X11HotKeyService::release(const HotKey *hotKey)
{
    for (auto it = d->grabs.begin(); it != d->grabs.end(); ++it) {
        if (it->owner != hotKey) continue;
        d->ungrab(*it);
        d->grabs.erase(it);
        return;
    }
}

bool X11HotKeyService::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Events another client sent carry bit 0x80; grabs never produce those.
    const quint8 type = event->response_type;
    if (type == XCB_KEY_PRESS) {
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
        if (press->event != d->root) return false;
        const Private::Grab *grab = d->find(press->detail, press->state & matchedModifiers);
        if (!grab) return false;
        if (d->repeats.isRepeat(press->detail, press->time)) return true;
        // The action may release this very key.
        const Action action = grab->action;
        if (action) action(press->time);
        return true;
    }
    if (type == XCB_KEY_RELEASE) {
        const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
        if (release->event == d->root && d->holdsKey(release->detail))
            d->repeats.keyReleased(release->detail, release->time);
        return false;
    }
    const quint8 kind = type & 0x7f;
    if (kind == XCB_MAPPING_NOTIFY) {
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        if (mapping->request != XCB_MAPPING_POINTER) d->noteLayoutChange();
    } else if (d->xkbFirstEvent && kind == d->xkbFirstEvent) {
        d->handleXkbEvent(event);
    }
    return false;
}
