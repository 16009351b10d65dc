#include "platform/x11/NamedKeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

std::unique_ptr<NamedKeyboardLayout> NamedKeyboardLayout::create(const QString &layout)
{
    // An empty name would silently give the library's default layout.
    if (layout.isEmpty()) return nullptr;
    // The XKB_DEFAULT_* variables must not change what a name means.
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) return nullptr;
    // An unknown name is an answer (none), not something to log.
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    const QByteArray name = layout.toUtf8();
    const xkb_rule_names names{"evdev", "pc105", name.constData(), "", ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<NamedKeyboardLayout>(new NamedKeyboardLayout(context, keymap));
}

NamedKeyboardLayout::NamedKeyboardLayout(xkb_context *context, xkb_keymap *keymap)
    : m_context(context), m_keymap(keymap)
{}

NamedKeyboardLayout::~NamedKeyboardLayout()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

std::optional<XkbKeyboardLayout::Current> NamedKeyboardLayout::current() const
{
    return Current{m_keymap, 0, 0, 0};
}
