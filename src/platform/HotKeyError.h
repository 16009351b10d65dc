#pragma once

#include <QString>

// Why a system-wide key combination could not be taken. The status is the
// display server's error code, or one of the fixed statuses below.
struct HotKeyError {
    enum class Kind {
        installHandler, // no way to receive key presses at all
        register_,      // the combination itself was refused (`register` is a C++ keyword)
    };

    // No display connection that can grab keys (not on X11, or offscreen).
    static constexpr qint32 noDisplay = -1;
    // The key has no key code on this keyboard.
    static constexpr qint32 badValue = 2;
    // Another client holds the combination.
    static constexpr qint32 badAccess = 10;

    Kind kind = Kind::register_;
    qint32 status = 0;

    // The cause in the user's words, lower case and without a final stop:
    // "un autre programme l’utilise déjà", "les raccourcis globaux demandent
    // une session X11 ou XWayland"…
    QString reason() const;
    // Whether the cause lies with the session rather than with the key: no
    // key at all can be taken.
    bool concernsEveryKey() const { return kind == Kind::installHandler; }

    friend bool operator==(const HotKeyError &, const HotKeyError &) = default;
};
