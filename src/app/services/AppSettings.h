#pragma once

#include "app/services/ObservableProperty.h"
#include "core/desktop/KeyShortcut.h"

#include <QObject>
#include <QString>

#include <optional>

class KeyboardLayout;
class QSettings;

// The user's preferences. Each stored preference is an observable property
// written to the settings store under a key equal to its name the moment it
// is assigned; the three transient ones are never stored. Values are read
// once, at construction; nothing is written until a property is assigned.
class AppSettings : public QObject {
    Q_OBJECT
    // First, so that the properties can be read from the store as they are built.
    QSettings *m_defaults;
    const KeyboardLayout *m_layout;

public:
    // Over `defaults` (not owned), or over the user's own store (the file
    // "Ondrel/Ondrel.conf" in the config folder) when none is given. `layout`
    // finds the default show/hide key; the X server's layout when none.
    explicit AppSettings(QSettings *defaults = nullptr, const KeyboardLayout *layout = nullptr,
                         QObject *parent = nullptr);
    ~AppSettings() override;

    QSettings *defaults() const { return m_defaults; }

    // Stored.
    ObservableProperty<bool> showInDock;
    ObservableProperty<bool> pinOnTop;
    ObservableProperty<bool> markdown;
    ObservableProperty<bool> keywords;
    ObservableProperty<bool> calculations;
    ObservableProperty<bool> currencyRates;
    ObservableProperty<std::optional<KeyShortcut>> hotKey;
    ObservableProperty<std::optional<KeyShortcut>> captureHotKey;
    ObservableProperty<QString> themeID;
    ObservableProperty<double> opacity;
    ObservableProperty<bool> blur;
    ObservableProperty<bool> clipboardHistory;
    ObservableProperty<qint64> clipboardLimit;
    ObservableProperty<bool> maskEnvValues;
    // Transient.
    ObservableProperty<std::optional<QString>> hotKeyError;
    ObservableProperty<std::optional<QString>> captureHotKeyError;
    ObservableProperty<bool> isRecordingShortcut;

    // hotKey when set; otherwise Alt with the key that types "a" in the
    // current layout, or key code 0 when no key types it. Computed at each
    // read, so that it follows layout changes.
    KeyShortcut effectiveHotKey() const;

Q_SIGNALS:
    // Before any property takes an assigned value.
    void willChange();
    // After a stored preference was written, so that readers of the store see
    // the new value.
    void defaultsChanged(const QString &key);

private:
    template <class T> void bindStored(ObservableProperty<T> &property, QLatin1StringView name);
    template <class T> void bindTransient(ObservableProperty<T> &property);
    void write(const QString &key, bool value);
    void write(const QString &key, double value);
    void write(const QString &key, qint64 value);
    void write(const QString &key, const QString &value);
    void write(const QString &key, const std::optional<KeyShortcut> &value);
};
