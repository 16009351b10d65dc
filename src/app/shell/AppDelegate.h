#pragma once

#include "app/services/CurrencyRatesService.h"
#include "app/services/NoteCommand.h"
#include "app/services/NoteController.h"
#include "app/services/NotesFileLock.h"
#include "app/services/Updater.h"
#include "platform/AutostartService.h"
#include "platform/ClipboardSource.h"
#include "platform/ColorSchemeSource.h"
#include "platform/FileRevealer.h"
#include "platform/HotKeyService.h"
#include "platform/KeyboardLayout.h"
#include "platform/RegionTool.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowSystem.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class AppActions;
class AppSettings;
class HotKeyRegistrar;
class NotePanelController;
class OndrelDocumentController;
class ScreenCapture;
class SettingsWindow;
class SingleInstance;
class StatusItemController;
class SystemAppearance;
class ClipboardMonitor;
class ExitSaver;
class LoginItem;
class NoteController;
class QSessionManager;
class QSettings;
class ThemeStore;

// The owner of every long-lived object of the process and the only place
// that makes services and platform backends. It builds the services when it
// is made, and launch() runs the start-up as named steps in a fixed order.
// Afterwards it dispatches the application's commands and saves the notes
// whenever the process ends. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // The reverse-DNS id of the desktop file, the icon and the autostart entry.
    static constexpr char desktopId[] = "io.github.ondrel.Ondrel";

    // What the delegate builds on. The program takes the session's backends
    // and stores; tests hand in fakes and private files.
    struct Environment {
        std::unique_ptr<KeyboardLayout> keyboardLayout;
        std::unique_ptr<ClipboardSource> clipboardSource;
        std::unique_ptr<FileRevealer> fileRevealer;
        std::unique_ptr<AutostartService> autostart;
        // Null: no window-manager calls (NullWindowSystem).
        std::unique_ptr<WindowSystem> windowSystem;
        // Null: no global hot keys, and nothing says why (tests). Without an
        // X connection the program's own service refuses every key.
        std::unique_ptr<HotKeyService> hotKeyService;
        // The desktop's light or dark preference (null: none; the "Système"
        // theme then follows the platform's palette).
        std::unique_ptr<ColorSchemeSource> colorScheme;
        // Either null: no screen capture.
        std::unique_ptr<RegionTool> regionTool;
        std::unique_ptr<TextRecognizer> textRecognizer;
        // The preferences' store (null: the user's own).
        QSettings *defaults = nullptr;
        // The update check's own store (null: the user's own).
        QSettings *updateState = nullptr;
        QString ratesCacheFile;
        CurrencyRatesService::Options rates;
        Updater::Options updates;
        // The notes file's lock, when the program took it before loading
        // the notes; else notes() takes it first.
        std::unique_ptr<NotesFileLock> notesLock;
        // The notes file's load, when the program started it ahead of time
        // (loadNotesAhead); else notes() starts it and waits for it.
        NoteController::PendingLoad notesLoad;
    };
    // The session's X11, D-Bus and XDG backends and the user's files; the
    // update feed is the build's.
    static Environment systemEnvironment();

    // Starts reading the notes file of `lock` on a thread of its own: as its
    // writer when the lock is held, else without changing anything.
    static NoteController::PendingLoad loadNotesAhead(const NotesFileLock &lock);

    explicit AppDelegate(Environment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Runs the start-up steps, in order.
    void launch();
    // The start-up steps that have run, by name, in order.
    const QStringList &completedSteps() const { return m_completedSteps; }

    // One note command from a menu or the panel.
    void perform(NoteCommand command);
    // Reviews the unsaved documents, then saves the notes and ends the event
    // loop; Annuler in the review keeps the application running.
    void quit();
    // Starts a screen capture (nothing without the capture backends).
    void captureText();
    // Shows the settings window, made at the first call and kept; `timestamp`
    // is the triggering event's server time (0: none known).
    void showSettings(quint32 timestamp = 0);
    // Serves the requests of later launches: files open, none shows the panel.
    void serve(SingleInstance &instance);
    // A later launch's request, or the first launch's own files.
    void openRequested(const QStringList &paths, quint32 timestamp = 0);

    AppSettings &settings() const { return *m_settings; }
    CurrencyRatesService &rates() const { return *m_rates; }
    Updater &updater() const { return *m_updater; }
    ClipboardMonitor &clipboard() const { return *m_clipboard; }
    LoginItem &loginItem() const { return *m_loginItem; }
    AppActions &actions() const { return *m_actions; }
    const KeyboardLayout &keyboardLayout() const { return *m_environment.keyboardLayout; }
    OndrelDocumentController &documents() const { return *m_documents; }
    // Made by launch(); null before, and the capture without its backends.
    NotePanelController *panel() const { return m_panel; }
    HotKeyRegistrar *hotKeys() const { return m_hotKeys; }
    StatusItemController *statusItem() const { return m_statusItem; }
    ScreenCapture *screenCapture() const { return m_capture; }
    // Made by the first showSettings().
    SettingsWindow *settingsWindow() const { return m_settingsWindow; }
    // Made at the first read: the notes file comes from ONDREL_NOTES_FILE
    // when set, else the default; the themes folder is "Themes" beside it.
    // Without the notes file's lock the notes are read-only: shown, not
    // saved, with the reason as the persistence line, until the lock is
    // taken (NoteController::waitForLock).
    NoteController &notes();
    ThemeStore &themes();

Q_SIGNALS:
    // The result of an update check the user asked for, or an automatic
    // check that found a newer version; the program shows it.
    void updateResultToShow(const Updater::Result &result);

private:
    // Start-up steps.
    void createNotesAndThemes();
    void createPanel();
    void connectPanelCommands();
    void createStatusItem();
    void followCurrencyRates();
    void startRates();
    void subscribeCurrencyRates();
    void applyClipboardLimit();
    void applyClipboardEnabled();
    void subscribeClipboardHistory();
    void subscribeClipboardLimit();
    void connectActions();
    void connectExit();
    void createScreenCapture();
    void createHotKeys();
    void showPanel();
    void registerHotKeys();

    void commitData(QSessionManager &manager);
    void saveNotes();

    Environment m_environment;
    AppSettings *m_settings;
    CurrencyRatesService *m_rates;
    Updater *m_updater;
    ClipboardMonitor *m_clipboard;
    LoginItem *m_loginItem;
    SystemAppearance *m_appearance;
    AppActions *m_actions;
    NoteController *m_notes = nullptr;
    ThemeStore *m_themes = nullptr;
    ExitSaver *m_exitSaver = nullptr;
    OndrelDocumentController *m_documents;
    NotePanelController *m_panel = nullptr;
    HotKeyRegistrar *m_hotKeys = nullptr;
    StatusItemController *m_statusItem = nullptr;
    ScreenCapture *m_capture = nullptr;
    // A top-level widget, so not a child: deleted first by the destructor.
    SettingsWindow *m_settingsWindow = nullptr;
    QStringList m_completedSteps;
    // The values the deduplicating subscriptions saw last.
    bool m_lastCurrencyRates = false;
    bool m_lastClipboardHistory = false;
};
