/*
 * Maps between virtual key codes and the text they type under the current xkb keymap and groups.
 * Each public call asks the backend's current() for a keymap and its groups. It then builds a
 * Translator holding a fresh xkb_state with Num Lock locked. The Translator turns a virtual key
 * into an evdev code through VirtualKeyTable, then into keysyms at a chosen level, then into
 * UTF-32 text. keyCode() searches codes 0 to 127 for a matching character, and character()
 * translates one code and rejects white space.
 */
#include "platform/x11/XkbKeyboardLayout.h"

#include "core/text/CharClass.h"
#include "platform/x11/VirtualKeyTable.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// One translation yields at most this many UTF-16 units.
constexpr qsizetype maxUnits = 4;

// Dead keys type their spacing character, as they show on a key cap; dead
// keys without a usual spacing form type nothing.
char32_t deadKeySpacing(xkb_keysym_t sym)
{
    switch (sym) {
    case XKB_KEY_dead_circumflex:
        return U'^';
    case XKB_KEY_dead_acute:
        return U'\u00B4';
    case XKB_KEY_dead_grave:
        return U'`';
    case XKB_KEY_dead_tilde:
        return U'~';
    case XKB_KEY_dead_diaeresis:
        return U'\u00A8';
    default:
        return 0;
    }
}

bool isDeadKey(xkb_keysym_t sym)
{
    // Keysyms from dead_grave up to the fixed upper bound count as dead keys; deadKeySpacing()
    // then gives their character, or 0 for the rest.
    return sym >= XKB_KEY_dead_grave && sym <= 0xfe8f;
}

struct StateDeleter {
    void operator()(xkb_state *s) const { xkb_state_unref(s); }
};

// The state of one call: the current groups, and Num Lock on so that keypad
// keys give digits.
class Translator {
public:
    // Only Num Lock is set, as a locked modifier, so every modifier that could shift non-keypad
    // keys is off.
    explicit Translator(xkb_keymap *keymap, qint32 base, qint32 latched, qint32 locked)
        : m_keymap(keymap), m_state(xkb_state_new(keymap))
    {
        if (!m_state) return;
        xkb_mod_mask_t numLock = 0;
        const xkb_mod_index_t num = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
        // A keymap without a Num Lock modifier leaves the mask at 0.
        if (num != XKB_MOD_INVALID) numLock = xkb_mod_mask_t(1) << num;
        xkb_state_update_mask(m_state.get(), 0, 0, numLock, xkb_layout_index_t(base),
                              xkb_layout_index_t(latched), xkb_layout_index_t(locked));
    }

    bool isValid() const { return bool(m_state); }

    std::optional<QString> translate(quint32 virtualKey) const
    {
        const auto evdev = VirtualKeyTable::evdevCode(virtualKey);
        if (!evdev) return std::nullopt;
        const xkb_keycode_t key = *evdev + VirtualKeyTable::xkbOffset;
        // The layout the state picks for this key; for a key with fewer groups than the state's
        // group, it can differ from that group.
        const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state.get(), key);
        if (layout == XKB_LAYOUT_INVALID) return std::nullopt;
        // Keypad keys take the level the state gives with Num Lock on; every other key takes level
        // 0, its unshifted symbol.
        const xkb_level_index_t level = VirtualKeyTable::isKeypad(virtualKey)
                                            ? xkb_state_key_get_level(m_state.get(), key, layout)
                                            : 0;
        if (level == XKB_LEVEL_INVALID) return std::nullopt;
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, key, layout, level, &syms);
        if (count <= 0) return std::nullopt;
        QString text;
        // A level may hold several keysyms. Their characters are joined, and one that maps to no
        // character rejects the whole key.
        for (int i = 0; i < count; ++i) {
            char32_t c =
                isDeadKey(syms[i]) ? deadKeySpacing(syms[i]) : xkb_keysym_to_utf32(syms[i]);
            if (c == 0) return std::nullopt;
            text += QString::fromUcs4(&c, 1);
        }
        // Example: one keysym outside the BMP gives 2 UTF-16 units, which is within the limit;
        // text of more than maxUnits units is rejected.
        if (text.isEmpty() || text.size() > maxUnits) return std::nullopt;
        return text;
    }

private:
    xkb_keymap *m_keymap;
    std::unique_ptr<xkb_state, StateDeleter> m_state;
};

} // namespace

std::optional<quint32> XkbKeyboardLayout::keyCode(const QString &character) const
{
    // current() may talk to the server; it runs once per call, not once per key tried.
    const auto now = current();
    if (!now || !now->keymap) return std::nullopt;
    const Translator t(now->keymap, now->baseGroup, now->latchedGroup, now->lockedGroup);
    if (!t.isValid()) return std::nullopt;
    // The comparison is in lower case, so "A" finds the key whose base level types "a".
    const QString target = character.toLower();
    // The lowest matching code wins.
    for (quint32 code = 0; code <= 127; ++code) {
        const auto text = t.translate(code);
        if (text && text->toLower() == target) return code;
    }
    return std::nullopt;
}

std::optional<QString> XkbKeyboardLayout::character(quint32 keyCode) const
{
    // Codes above 65535 are rejected before current() is asked.
    if (keyCode > 65535) return std::nullopt;
    const auto now = current();
    if (!now || !now->keymap) return std::nullopt;
    const Translator t(now->keymap, now->baseGroup, now->latchedGroup, now->lockedGroup);
    if (!t.isValid()) return std::nullopt;
    auto text = t.translate(keyCode);
    // A key such as space, whose text CharClass counts as all white space, yields nothing.
    if (!text || CharClass::isAllWhiteSpace(*text)) return std::nullopt;
    return text;
}
