#pragma once

#include "core/desktop/KeyShortcut.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppSettings;
class KeyboardLayout;
class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

// The control that sets one global shortcut of the settings. It shows the
// shortcut, or a placeholder when there is none; a click listens for the next
// key press, which becomes the shortcut when acceptable. While it listens it
// takes every key press of the application and sets the settings' recording
// flag, which releases the global keys so that they reach it too.
class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    enum class Setting { hotKey, captureHotKey };

    // `allowsClear`: Delete and the trailing button clear the shortcut; when
    // false the trailing button restores the default that `placeholder` names.
    // `layout` (not owned, outlives this object) names keys in labels.
    ShortcutRecorder(AppSettings *settings, Setting setting, const QString &placeholder,
                     bool allowsClear, const KeyboardLayout &layout, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return m_recording; }
    const std::optional<QString> &message() const { return m_message; }

    void start();
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Outcome { ignore, reject, stop };

    void createWidgets();
    void createActions();
    void connectSignals();

    Outcome handle(const QKeyEvent &event);
    void setMessage(const std::optional<QString> &message);
    void refresh();

    // The settings, read and written only here.
    void setShortcut(const std::optional<KeyShortcut> &shortcut);
    void setRecordingFlag(bool on);
    void watchShortcut();

    QPointer<AppSettings> m_settings;
    Setting m_setting;
    QString m_placeholder;
    bool m_allowsClear;
    const KeyboardLayout &m_layout;
    // The value being shown; kept from change signals, which arrive before
    // the settings hold the new value.
    std::optional<KeyShortcut> m_shown;
    bool m_recording = false;
    std::optional<QString> m_message;

    QPushButton *m_recordButton = nullptr;
    QToolButton *m_resetButton = nullptr;
    QLabel *m_messageLabel = nullptr;
    QAction *m_recordAction = nullptr;
    QAction *m_resetAction = nullptr;
};
