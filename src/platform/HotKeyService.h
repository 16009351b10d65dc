#pragma once

#include "core/desktop/KeyShortcut.h"
#include "platform/HotKey.h"
#include "platform/HotKeyError.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// System-wide key combinations: pressed while any application is active, they
// run an action of this one.
class HotKeyService : public QObject {
    Q_OBJECT

public:
    // Runs on the main thread at each press (never at the key's autorepeat),
    // with the display server's time of the key event.
    using Action = std::function<void(quint32 time)>;

    // Exactly one of the two is set.
    struct Registration {
        std::unique_ptr<HotKey> hotKey;
        std::optional<HotKeyError> error;
    };

    using QObject::QObject;

    // Takes the combination of `shortcut` (its physical key and modifiers)
    // until the returned HotKey is destroyed. On failure nothing stays taken.
    virtual Registration registerHotKey(const KeyShortcut &shortcut, quint32 id, Action action) = 0;

Q_SIGNALS:
    // The keyboard's layout, its mapping or its active group changed. One
    // announcement per burst of changes, on a later pass of the event loop.
    void keyboardLayoutChanged();
};
