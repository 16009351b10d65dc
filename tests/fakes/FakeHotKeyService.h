#pragma once

#include "platform/HotKeyService.h"

#include <QHash>
#include <QMap>

#include <memory>

// Hot keys without a display: records what is held, fails on demand, and
// presses keys and changes the layout when a test says so.
class FakeHotKeyService final : public HotKeyService {
    Q_OBJECT

public:
    // Registering `shortcut` fails with `error` from now on.
    void failWith(const KeyShortcut &shortcut, const HotKeyError &error);
    // The held combinations by id.
    QMap<quint32, KeyShortcut> held() const;
    // Successful registrations so far.
    int registrations() const { return m_registrations; }
    // Runs the action of the key held under `id`; false when none is held.
    bool press(quint32 id, quint32 time = 0);
    void changeLayout() { Q_EMIT keyboardLayoutChanged(); }

    Registration registerHotKey(const KeyShortcut &shortcut, quint32 id, Action action) override;

private:
    struct Held {
        KeyShortcut shortcut;
        Action action;
    };
    using Table = QMultiMap<quint32, std::pair<const HotKey *, Held>>;

    QHash<KeyShortcut, HotKeyError> m_failures;
    std::shared_ptr<Table> m_held = std::make_shared<Table>();
    int m_registrations = 0;
};
