#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class AppSettings;
class ClipboardMonitor;
class CurrencyRatesService;
class FileRevealer;
class KeyboardLayout;
class NoteController;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;
class ShortcutRecorder;
class ThemeStore;
class Updater;
class WindowSystem;

// The preferences window: every control writes its setting at once (there is
// no apply button) and follows changes made elsewhere. Refreshes run under
// signal blockers, so that showing a value never writes it back: every
// assignment is stored and announced, and a write-back would loop.
// Closing only hides it; the same window is shown again.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    // The shared objects the window shows and drives; none owned, all
    // outlive the window. `clipboard` may be null.
    struct Services {
        AppSettings *settings = nullptr;
        NoteController *notes = nullptr;
        CurrencyRatesService *rates = nullptr;
        ThemeStore *themes = nullptr;
        ClipboardMonitor *clipboard = nullptr;
        Updater *updater = nullptr;
        FileRevealer *revealer = nullptr;
        const KeyboardLayout *layout = nullptr;
        // Null: no word about the compositor.
        const WindowSystem *windows = nullptr;
    };

    static constexpr int fixedWidth = 480;
    static constexpr int fixedHeight = 640;

    explicit SettingsWindow(const Services &services, QWidget *parent = nullptr);

    // "1.2.3 (45)", or "1.2.3" for a build without a number; "?" for a
    // missing version.
    static QString appVersion();
    // Under a button that shows a file or folder, when nothing can.
    static QString noFileManagerText();
    // The opacity as shown: "35 %", rounded half away from zero.
    static QString percentText(double opacity);

public Q_SLOTS:
    // The default show/hide key is named after the current layout.
    void keyboardLayoutChanged();
    // Whether the application opens at login, as the session reports it, and
    // the French message of the last failed change; the shell keeps them
    // current.
    void setLoginItemState(bool enabled, const std::optional<QString> &error);

Q_SIGNALS:
    // The user turned "open at login" on or off.
    void openAtLoginToggled(bool enabled);
    // The window is about to show: the session's entry may have changed
    // meanwhile.
    void loginItemRefreshRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createWidgets();
    void createActions();
    void connectSignals();
    // Shows the current state everywhere but the theme list and the theme
    // errors, which follow their own changes; writes nothing.
    void refresh();
    // What a button that shows a file or folder does when nothing can.
    std::function<void()> revealFailure(QLabel *label);
    void rebuildThemes();
    void rebuildThemeErrors();
    QString defaultHotKeyLabel() const;
    // Names the default show/hide key after the current layout.
    void updateHotKeyPlaceholder();

    Services m_s;

    QList<QGroupBox *> m_sections;
    // Fenetre
    QCheckBox *m_showInDock = nullptr;
    QCheckBox *m_pinOnTop = nullptr;
    QCheckBox *m_openAtLogin = nullptr;
    QLabel *m_loginError = nullptr;
    bool m_loginEnabled = false;
    std::optional<QString> m_loginErrorText;
    // Apparence
    QComboBox *m_theme = nullptr;
    QSlider *m_opacity = nullptr;
    QLabel *m_opacityText = nullptr;
    QCheckBox *m_blur = nullptr;
    QLabel *m_noCompositor = nullptr;
    QLabel *m_themesRevealError = nullptr;
    QPushButton *m_openThemes = nullptr;
    QPushButton *m_reloadThemes = nullptr;
    QVBoxLayout *m_themeErrorsLayout = nullptr;
    QList<QLabel *> m_themeErrors;
    // Markdown, Mots-cles, Calcul
    QCheckBox *m_markdown = nullptr;
    QCheckBox *m_keywords = nullptr;
    QCheckBox *m_calculations = nullptr;
    QCheckBox *m_currencyRates = nullptr;
    QWidget *m_ratesRow = nullptr;
    QLabel *m_ratesTitle = nullptr;
    QLabel *m_ratesCount = nullptr;
    QLabel *m_ratesError = nullptr;
    QPushButton *m_refreshRates = nullptr;
    // Mises a jour
    QCheckBox *m_automaticUpdates = nullptr;
    QLabel *m_updateHelp = nullptr;
    QPushButton *m_checkNow = nullptr;
    QLabel *m_version = nullptr;
    // Fichiers
    QCheckBox *m_maskEnv = nullptr;
    // Raccourci global
    QFormLayout *m_hotKeyForm = nullptr;
    QString m_hotKeyPlaceholder;
    ShortcutRecorder *m_hotKey = nullptr;
    ShortcutRecorder *m_captureHotKey = nullptr;
    QLabel *m_hotKeyError = nullptr;
    QLabel *m_captureHotKeyError = nullptr;
    // Presse-papiers
    QCheckBox *m_clipboardHistory = nullptr;
    QComboBox *m_clipboardLimit = nullptr;
    // Notes
    QLineEdit *m_notesPath = nullptr;
    QPushButton *m_revealNotes = nullptr;
    QLabel *m_notesRevealError = nullptr;
    QLabel *m_persistenceError = nullptr;
};
