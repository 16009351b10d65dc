#pragma once

#include "core/desktop/KeyShortcut.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>

#include <optional>

class KeyboardLayout;
class QSettings;

// The user's preferences. Each stored preference is a property written to the
// settings store under a key equal to its name the moment it is assigned; the
// three transient ones are never stored. Values are read once, at
// construction; nothing is written until a property is assigned.
//
// Unlike Qt's habit, a change is announced BEFORE the property holds it.
// Every assignment, also of an equal value, runs in this order:
//   1. willChange();
//   2. <name>Changed(value), while <name>() still returns the old value;
//   3. the property holds the value;
//   4. a stored preference is written to the store, then
//      defaultsChanged(key) is emitted.
// So a slot on <name>Changed uses the signal's argument. A slot that needs
// the getter's new value or the written store connects to defaultsChanged
// instead, or connects with Qt::QueuedConnection.
class AppSettings final : public QObject {
    Q_OBJECT
    // Stored.
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY showInDockChanged)
    Q_PROPERTY(bool pinOnTop READ pinOnTop WRITE setPinOnTop NOTIFY pinOnTopChanged)
    Q_PROPERTY(bool markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(bool keywords READ keywords WRITE setKeywords NOTIFY keywordsChanged)
    Q_PROPERTY(bool calculations READ calculations WRITE setCalculations NOTIFY calculationsChanged)
    Q_PROPERTY(
        bool currencyRates READ currencyRates WRITE setCurrencyRates NOTIFY currencyRatesChanged)
    Q_PROPERTY(std::optional<KeyShortcut> hotKey READ hotKey WRITE setHotKey NOTIFY hotKeyChanged)
    Q_PROPERTY(std::optional<KeyShortcut> captureHotKey READ captureHotKey WRITE setCaptureHotKey
                   NOTIFY captureHotKeyChanged)
    Q_PROPERTY(QString themeID READ themeID WRITE setThemeID NOTIFY themeIDChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(bool blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(bool clipboardHistory READ clipboardHistory WRITE setClipboardHistory NOTIFY
                   clipboardHistoryChanged)
    Q_PROPERTY(qint64 clipboardLimit READ clipboardLimit WRITE setClipboardLimit NOTIFY
                   clipboardLimitChanged)
    Q_PROPERTY(
        bool maskEnvValues READ maskEnvValues WRITE setMaskEnvValues NOTIFY maskEnvValuesChanged)
    // Transient.
    Q_PROPERTY(std::optional<QString> hotKeyError READ hotKeyError WRITE setHotKeyError NOTIFY
                   hotKeyErrorChanged)
    Q_PROPERTY(std::optional<QString> captureHotKeyError READ captureHotKeyError WRITE
                   setCaptureHotKeyError NOTIFY captureHotKeyErrorChanged)
    Q_PROPERTY(bool isRecordingShortcut READ isRecordingShortcut WRITE setIsRecordingShortcut NOTIFY
                   isRecordingShortcutChanged)

public:
    // Over `defaults` (not owned), or over the user's own store (the file
    // "Ondrel/Ondrel.conf" in the config folder) when it is null. `layout`
    // (not owned, outlives this object) finds the default show/hide key.
    AppSettings(QSettings *defaults, const KeyboardLayout &layout, QObject *parent = nullptr);
    ~AppSettings() override;

    QSettings *defaults() const { return m_defaults; }

    bool showInDock() const { return m_showInDock; }
    bool pinOnTop() const { return m_pinOnTop; }
    bool markdown() const { return m_markdown; }
    bool keywords() const { return m_keywords; }
    bool calculations() const { return m_calculations; }
    bool currencyRates() const { return m_currencyRates; }
    const std::optional<KeyShortcut> &hotKey() const { return m_hotKey; }
    const std::optional<KeyShortcut> &captureHotKey() const { return m_captureHotKey; }
    const QString &themeID() const { return m_themeID; }
    double opacity() const { return m_opacity; }
    bool blur() const { return m_blur; }
    bool clipboardHistory() const { return m_clipboardHistory; }
    qint64 clipboardLimit() const { return m_clipboardLimit; }
    bool maskEnvValues() const { return m_maskEnvValues; }
    const std::optional<QString> &hotKeyError() const { return m_hotKeyError; }
    const std::optional<QString> &captureHotKeyError() const { return m_captureHotKeyError; }
    bool isRecordingShortcut() const { return m_isRecordingShortcut; }

    // Neither clamps nor validates: only the start-up read corrects values.
    void setShowInDock(bool value);
    void setPinOnTop(bool value);
    void setMarkdown(bool value);
    void setKeywords(bool value);
    void setCalculations(bool value);
    void setCurrencyRates(bool value);
    void setHotKey(const std::optional<KeyShortcut> &value);
    void setCaptureHotKey(const std::optional<KeyShortcut> &value);
    void setThemeID(const QString &value);
    void setOpacity(double value);
    void setBlur(bool value);
    void setClipboardHistory(bool value);
    void setClipboardLimit(qint64 value);
    void setMaskEnvValues(bool value);
    void setHotKeyError(const std::optional<QString> &value);
    void setCaptureHotKeyError(const std::optional<QString> &value);
    void setIsRecordingShortcut(bool value);

    // hotKey when set; otherwise Alt with the key that types "a" in the
    // current layout, or key code 0 when no key types it. Computed at each
    // read, so that it follows layout changes.
    KeyShortcut effectiveHotKey() const;

Q_SIGNALS:
    // Before any property takes an assigned value.
    void willChange();
    // Each with the assigned value, before the getter returns it.
    void showInDockChanged(bool showInDock);
    void pinOnTopChanged(bool pinOnTop);
    void markdownChanged(bool markdown);
    void keywordsChanged(bool keywords);
    void calculationsChanged(bool calculations);
    void currencyRatesChanged(bool currencyRates);
    void hotKeyChanged(const std::optional<KeyShortcut> &hotKey);
    void captureHotKeyChanged(const std::optional<KeyShortcut> &captureHotKey);
    void themeIDChanged(const QString &themeID);
    void opacityChanged(double opacity);
    void blurChanged(bool blur);
    void clipboardHistoryChanged(bool clipboardHistory);
    void clipboardLimitChanged(qint64 clipboardLimit);
    void maskEnvValuesChanged(bool maskEnvValues);
    void hotKeyErrorChanged(const std::optional<QString> &hotKeyError);
    void captureHotKeyErrorChanged(const std::optional<QString> &captureHotKeyError);
    void isRecordingShortcutChanged(bool isRecordingShortcut);
    // After a stored preference was held and written, so that the getter and
    // readers of the store see the new value.
    void defaultsChanged(const QString &key);

private:
    template <class T, class Signal> void assign(T &field, T value, Signal changed);
    template <class T, class Signal>
    void assignStored(T &field, T value, Signal changed, QLatin1StringView key);
    void write(const QString &key, bool value);
    void write(const QString &key, double value);
    void write(const QString &key, qint64 value);
    void write(const QString &key, const QString &value);
    void write(const QString &key, const std::optional<KeyShortcut> &value);

    // First, so that the properties can be read from the store as they are built.
    QSettings *m_defaults;
    const KeyboardLayout &m_layout;

    bool m_showInDock;
    bool m_pinOnTop;
    bool m_markdown;
    bool m_keywords;
    bool m_calculations;
    bool m_currencyRates;
    std::optional<KeyShortcut> m_hotKey;
    std::optional<KeyShortcut> m_captureHotKey;
    QString m_themeID;
    double m_opacity;
    bool m_blur;
    bool m_clipboardHistory;
    qint64 m_clipboardLimit;
    bool m_maskEnvValues;
    std::optional<QString> m_hotKeyError;
    std::optional<QString> m_captureHotKeyError;
    bool m_isRecordingShortcut = false;
};
