#pragma once

#include "platform/HotKeyService.h"

#include <QAbstractNativeEventFilter>

#include <memory>

// Hot keys as passive key grabs on the root window of the application's own X
// connection. Under any other platform (Wayland, offscreen) every
// registration fails with HotKeyError::noDisplay and nothing else changes.
class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11HotKeyService(QObject *parent = nullptr);
    ~X11HotKeyService() override;

    Registration registerHotKey(const KeyShortcut &shortcut, quint32 id, Action action) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    friend class X11HotKey;
    void release(const HotKey *hotKey);

    struct Private;
    std::unique_ptr<Private> d;
};
