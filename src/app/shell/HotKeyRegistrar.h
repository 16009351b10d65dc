#pragma once

#include "core/desktop/KeyShortcut.h"
#include "platform/HotKeyError.h"

#include <QObject>

#include <memory>
#include <optional>

class AppSettings;
class HotKey;
class HotKeyService;
class KeyboardLayout;

// Holds the application's two global keys: show/hide (always, unless a
// shortcut is being recorded) and capture (when the user chose one). Each
// registration drops both and takes them again from the settings, writing the
// outcome into the settings' two error texts.
class HotKeyRegistrar : public QObject {
    Q_OBJECT

public:
    static constexpr quint32 showHideId = 1;
    static constexpr quint32 captureId = 2;

    // Follows the settings and the keyboard from now on; the first
    // registration is the caller's, once the application is ready. `layout`
    // (not owned, outlives this object) names keys in labels.
    HotKeyRegistrar(HotKeyService *service, AppSettings *settings, const KeyboardLayout &layout,
                    QObject *parent = nullptr);
    ~HotKeyRegistrar() override;

    void registerHotKeys();

    // The label of a shortcut with the key named as the current layout types it.
    QString label(const KeyShortcut &shortcut) const;
    // Why `shortcut` could not be taken, as the settings window and the log
    // say it.
    QString failureText(const KeyShortcut &shortcut, const std::optional<HotKeyError> &error) const;

Q_SIGNALS:
    // A press of the show/hide key or of the capture key, with the key
    // event's time (for activating a window on the user's behalf).
    void showHideRequested(quint32 time);
    void captureRequested(quint32 time);

private:
    void watchSettings();
    void scheduleRegistration();
    void keyboardLayoutChanged();

    HotKeyService *m_service;
    AppSettings *m_settings;
    const KeyboardLayout &m_layout;
    std::unique_ptr<HotKey> m_hotKey;
    std::unique_ptr<HotKey> m_captureHotKey;
};
