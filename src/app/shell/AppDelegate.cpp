/*
 * Wires the services, backends and windows of the application together. systemEnvironment() picks
 * the X11, D-Bus and XDG backends. The constructor makes the services that need no notes, and
 * launch() runs a fixed list of steps in order, each relying on the state earlier ones set up. The
 * note controller and theme store are made lazily by notes() and themes(), which other paths may
 * call first. Commands reach perform() from the shared actions, the panel callback and the global
 * keys. Quitting, ending the session and the exit saver all end in saveNotes(), and the destructor
 * deletes the children newest first.
 */
#include "app/shell/AppDelegate.h"

#include "app/editor/PlainTextView.h"
#include "app/editor/ResultsColumn.h"
#include "app/files/OndrelDocumentController.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/SearchModel.h"
#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/services/SystemAppearance.h"
#include "app/services/ThemeStore.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppActions.h"
#include "app/shell/ExitSaver.h"
#include "app/shell/HotKeyRegistrar.h"
#include "app/shell/LoginItem.h"
#include "app/shell/ScreenCapture.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StatusItemController.h"
#include "core/notes/NoteRepository.h"
#include "platform/NullWindowSystem.h"
#include "platform/capture/ProcessRegionTool.h"
#include "platform/capture/TesseractTextRecognizer.h"
#include "platform/session/DBusFileRevealer.h"
#include "platform/session/PortalColorSchemeSource.h"
#include "platform/session/XdgAutostartService.h"
#include "platform/x11/X11ClipboardSource.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11WindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QWindow>

#include <algorithm>
#include <future>
#include <limits>

// Fields not set here are left at their default values. The constructor replaces a missing window
// system with NullWindowSystem, and notes() makes a missing lock or pending load on first use.
AppDelegate::Environment AppDelegate::systemEnvironment()
{
    Environment environment;
    environment.keyboardLayout = std::make_unique<X11KeyboardLayout>();
    environment.clipboardSource = std::make_unique<X11ClipboardSource>();
    environment.fileRevealer = std::make_unique<DBusFileRevealer>();
    environment.autostart = std::make_unique<XdgAutostartService>(
        QLatin1StringView(desktopId), QStringList{QCoreApplication::applicationFilePath()});
    // The window manager calls need an X connection; elsewhere they are left
    // out. The global keys too, but their service says so: each registration
    // fails, and the settings window shows why.
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        environment.windowSystem = std::make_unique<X11WindowSystem>();
    environment.hotKeyService = std::make_unique<X11HotKeyService>();
    environment.colorScheme = std::make_unique<PortalColorSchemeSource>();
    environment.regionTool = std::make_unique<ProcessRegionTool>();
    environment.textRecognizer = std::make_unique<TesseractTextRecognizer>();
    environment.ratesCacheFile = CurrencyRatesService::defaultCacheFile();
    environment.updates.feed = QUrl(QStringLiteral(ONDREL_UPDATE_FEED_URL));
    environment.updates.currentVersion = QVersionNumber::fromString(QStringLiteral(ONDREL_VERSION));
    return environment;
}

AppDelegate::AppDelegate(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // The services keep references into m_environment's backends. That works because m_environment
    // is a member: the destructor body deletes the children before any member is destroyed.
    m_settings = new AppSettings(m_environment.defaults, *m_environment.keyboardLayout, this);
    m_rates = new CurrencyRatesService(m_environment.ratesCacheFile, m_environment.rates, this);
    m_updater = new Updater(m_environment.updates, m_environment.updateState, this);
    // Off until launch() applies the setting.
    m_clipboard = new ClipboardMonitor(*m_environment.clipboardSource, this);
    m_loginItem = new LoginItem(*m_environment.autostart, this);
    // Before any window: they take the desktop's appearance as they are made.
    m_appearance = new SystemAppearance(m_environment.colorScheme.get(), this);
    m_actions = new AppActions(this);
    // The substitute comes before any window is made. Later code (createPanel, showSettings,
    // openRequested) dereferences windowSystem without checking it.
    if (!m_environment.windowSystem)
        m_environment.windowSystem = std::make_unique<NullWindowSystem>();
    m_documents = new OndrelDocumentController(this);
    m_documents->setSettings(m_settings);
    // The builder captures the actions pointer, not this, so every text-file window's menu bar is
    // filled with the same shared actions.
    m_documents->setMenuBarBuilder(
        [actions = m_actions](QMenuBar *bar) { actions->fillMenuBar(bar); });
}

AppDelegate::~AppDelegate()
{
    // The settings window is deleted explicitly, before the child services it was given.
    delete m_settingsWindow;
    // The services refer to the backends, and later objects to earlier ones
    // (the panel saves its frame into the settings as it goes): newest first.
    const QObjectList owned = children();
    // children() is copied first because deleting a child removes it from the live list. Reverse
    // order deletes, for example, the panel (made in launch()) before the settings (made in the
    // constructor).
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        delete *it;
}

NoteController::PendingLoad AppDelegate::loadNotesAhead(const NotesFileLock &lock)
{
    // With the lock held, NoteController's own ahead-of-time load runs. Otherwise a read-only load
    // runs on another thread. The repository is moved into the lambda so it outlives this call.
    if (lock.isHeld()) return NoteController::loadAhead(NoteRepository(lock.notesFile()));
    return std::async(std::launch::async, [repository = NoteRepository(lock.notesFile())] {
        return repository.loadReadOnly();
    });
}

NoteController &AppDelegate::notes()
{
    if (!m_notes) {
        // Before the first read: a process that may not write the file must
        // not move an unreadable one aside either.
        if (!m_environment.notesLock)
            m_environment.notesLock =
                std::make_unique<NotesFileLock>(NoteRepository::filePathFromEnvironment());
        const NotesFileLock &lock = *m_environment.notesLock;
        // A load already started and passed in through the environment is kept. Only an invalid
        // future starts a new one, and NoteController takes ownership of it.
        if (!m_environment.notesLoad.valid()) m_environment.notesLoad = loadNotesAhead(lock);
        m_notes = new NoteController(NoteRepository(lock.notesFile()),
                                     std::move(m_environment.notesLoad), this);
        // Without the lock, the controller keeps trying to take it. Meanwhile createPanel() keeps
        // the view read-only until canSaveChanged() reports otherwise.
        if (!lock.isHeld()) m_notes->waitForLock(*m_environment.notesLock);
    }
    return *m_notes;
}

ThemeStore &AppDelegate::themes()
{
    // The theme folder is derived from the notes file's path, so the first themes() call also
    // creates the note controller.
    if (!m_themes)
        m_themes = new ThemeStore(ThemeStore::directoryBeside(notes().filePath()),
                                  *m_environment.fileRevealer, this);
    return *m_themes;
}

void AppDelegate::launch()
{
    using Step = void (AppDelegate::*)();
    // The order is load-bearing. The panel needs notes and themes. connectPanelCommands and
    // connectActions use m_panel. followCurrencyRates connects before startRates enables rates, so
    // that first change already refreshes the results. Each subscribe step runs after its apply
    // step, so the last-seen values match what was applied. Hot keys are registered only after the
    // panel is shown.
    static const std::pair<const char *, Step> steps[] = {
        {"createNotesAndThemes", &AppDelegate::createNotesAndThemes},
        {"createPanel", &AppDelegate::createPanel},
        {"connectPanelCommands", &AppDelegate::connectPanelCommands},
        {"createStatusItem", &AppDelegate::createStatusItem},
        {"followCurrencyRates", &AppDelegate::followCurrencyRates},
        {"startRates", &AppDelegate::startRates},
        {"subscribeCurrencyRates", &AppDelegate::subscribeCurrencyRates},
        {"applyClipboardLimit", &AppDelegate::applyClipboardLimit},
        {"applyClipboardEnabled", &AppDelegate::applyClipboardEnabled},
        {"subscribeClipboardHistory", &AppDelegate::subscribeClipboardHistory},
        {"subscribeClipboardLimit", &AppDelegate::subscribeClipboardLimit},
        {"connectActions", &AppDelegate::connectActions},
        {"connectExit", &AppDelegate::connectExit},
        {"createScreenCapture", &AppDelegate::createScreenCapture},
        {"createHotKeys", &AppDelegate::createHotKeys},
        {"showPanel", &AppDelegate::showPanel},
        {"registerHotKeys", &AppDelegate::registerHotKeys},
    };
    for (const auto &[name, step] : steps) {
        (this->*step)();
        // Only finished steps are appended, in order, so the list shows how far launch() got.
        m_completedSteps << QLatin1StringView(name);
    }
}

void AppDelegate::createNotesAndThemes()
{
    notes();
    themes();
}

void AppDelegate::createPanel()
{
    // The panel follows the pin-on-top and taskbar settings itself.
    m_panel = new NotePanelController(notes(), *m_settings, *m_clipboard, themes(),
                                      *m_environment.windowSystem, this);
    // The shared actions' keys work in the panel too (Ctrl+Q, Ctrl+O, Ctrl+,).
    m_actions->addTo(m_panel->panel());
    // Another process writes the notes, or their folder is not writable:
    // they are shown, not edited, until this one takes the lock.
    if (!m_environment.notesLock->isHeld()) {
        PlainTextView *view = m_panel->textView();
        view->setReadOnly(true);
        // The view is the connection's context, so the connection ends with the view.
        connect(m_notes, &NoteController::canSaveChanged, view,
                [view](bool canSave) { view->setReadOnly(!canSave); });
    }
    // The "Système" theme follows the desktop, its preference and its
    // palette; the other windows follow the application palette by
    // themselves.
    connect(m_appearance, &SystemAppearance::appearanceChanged, m_panel,
            &NotePanelController::applyTheme);
}

void AppDelegate::connectPanelCommands()
{
    // The QPointer lets a late panel callback do nothing once the delegate is gone. Clipboard goes
    // through perform(), which shows the panel and opens its clipboard search. CaptureText goes
    // straight to captureText(), and every other command is ignored here.
    m_panel->onPanelCommand = [self = QPointer<AppDelegate>(this)](NoteCommand command) {
        if (!self) return;
        if (command == NoteCommand::Clipboard)
            self->perform(command);
        else if (command == NoteCommand::CaptureText)
            self->captureText();
    };
}

void AppDelegate::createStatusItem()
{
    m_statusItem = new StatusItemController(this, this);
    // The key texts of the global shortcuts follow the layout.
    if (m_environment.hotKeyService)
        connect(m_environment.hotKeyService.get(), &HotKeyService::keyboardLayoutChanged,
                m_statusItem, &StatusItemController::rebuildMenu);
}

void AppDelegate::createScreenCapture()
{
    // With either capture backend missing, m_capture stays null and captureText() does nothing.
    if (!m_environment.regionTool || !m_environment.textRecognizer) return;
    ScreenCapture::Panel panel;
    // ScreenCapture is created after the panel, so the destructor deletes it first and these
    // callbacks cannot outlive m_panel.
    panel.isShownAndActive = [this] { return m_panel->hasKeyboardFocus(); };
    panel.hide = [this] { m_panel->hide(); };
    panel.show = [this] { m_panel->show(); };
    panel.insertAtCaret = [this](const QString &text) { m_panel->insertAtCaret(text); };
    m_capture = new ScreenCapture(*m_environment.regionTool, *m_environment.textRecognizer,
                                  std::move(panel), this);
}

void AppDelegate::createHotKeys()
{
    if (!m_environment.hotKeyService) return;
    m_hotKeys = new HotKeyRegistrar(m_environment.hotKeyService.get(), m_settings,
                                    *m_environment.keyboardLayout, this);
    connect(m_hotKeys, &HotKeyRegistrar::showHideRequested, this,
            [this](quint32 time) { m_panel->toggle(std::nullopt, time); });
    connect(m_hotKeys, &HotKeyRegistrar::captureRequested, this, &AppDelegate::captureText);
}

void AppDelegate::showPanel()
{
    m_panel->show();
}

void AppDelegate::registerHotKeys()
{
    // m_hotKeys is null when there is no hot-key service.
    if (m_hotKeys) m_hotKeys->registerHotKeys();
}

void AppDelegate::followCurrencyRates()
{
    // Rates applied or cleared change currency results without any edit:
    // every editor that computes (each has a results column) evaluates its
    // note again at once, and the panel's footer follows its editor.
    connect(m_rates, &CurrencyRatesService::currencyRatesDidChange, this, [] {
        // allWidgets() includes hidden windows, so every results column refreshes, not just the
        // visible ones.
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            if (auto *column = qobject_cast<ResultsColumn *>(widget)) column->refresh();
        }
    });
}

void AppDelegate::startRates()
{
    m_rates->setEnabled(m_settings->currencyRates());
}

// The settings announce every assignment before the getter holds it: the
// subscriptions use the signal's value, and the deduplicating ones compare
// it with the last value they saw.
void AppDelegate::subscribeCurrencyRates()
{
    // Seeding with the current value means a re-announced unchanged setting does not call
    // setEnabled() again. startRates() already applied the current value.
    m_lastCurrencyRates = m_settings->currencyRates();
    connect(m_settings, &AppSettings::currencyRatesChanged, this, [this](bool on) {
        if (on == m_lastCurrencyRates) return;
        m_lastCurrencyRates = on;
        m_rates->setEnabled(on);
    });
}

namespace {
int clampedLimit(qint64 limit)
{
    // Out-of-range values saturate instead of wrapping: 5000000000 becomes 2147483647, and values
    // within int range pass through unchanged.
    return int(std::clamp<qint64>(limit, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}
} // namespace

void AppDelegate::applyClipboardLimit()
{
    m_clipboard->setLimit(clampedLimit(m_settings->clipboardLimit()));
}

void AppDelegate::applyClipboardEnabled()
{
    m_clipboard->setEnabled(m_settings->clipboardHistory());
}

void AppDelegate::subscribeClipboardHistory()
{
    // This step works like subscribeCurrencyRates(): the seed matches what applyClipboardEnabled()
    // applied just before.
    m_lastClipboardHistory = m_settings->clipboardHistory();
    connect(m_settings, &AppSettings::clipboardHistoryChanged, this, [this](bool on) {
        if (on == m_lastClipboardHistory) return;
        m_lastClipboardHistory = on;
        m_clipboard->setEnabled(on);
    });
}

void AppDelegate::subscribeClipboardLimit()
{
    // The limit is not deduplicated: every announcement calls setLimit() again.
    connect(m_settings, &AppSettings::clipboardLimitChanged, this,
            [this](qint64 limit) { m_clipboard->setLimit(clampedLimit(limit)); });
}

void AppDelegate::connectActions()
{
    connect(m_actions, &AppActions::noteCommandTriggered, this, &AppDelegate::perform);
    connect(m_actions->checkForUpdates(), &QAction::triggered, m_updater,
            &Updater::checkForUpdates);
    connect(m_actions->quit(), &QAction::triggered, this, &AppDelegate::quit);
    connect(m_actions->settings(), &QAction::triggered, this, [this] { showSettings(); });
    connect(m_actions->open(), &QAction::triggered, m_documents,
            &OndrelDocumentController::openDocument);
    connect(m_actions->save(), &QAction::triggered, m_documents,
            &OndrelDocumentController::saveDocument);
    connect(m_actions->revert(), &QAction::triggered, m_documents,
            &OndrelDocumentController::revertDocumentToSaved);
    connect(m_actions->toggleEnvMasking(), &QAction::triggered, m_documents,
            &OndrelDocumentController::toggleEnvMasking);
    // In launch(), createPanel() has already run, so this connection is made. Without a panel, the
    // action would do nothing.
    if (m_panel)
        connect(m_actions->togglePanel(), &QAction::triggered, this, [this] { m_panel->toggle(); });
    // A background check reaches the user only when an update is available. A check the user
    // started is always reported, whatever its outcome.
    connect(m_updater, &Updater::checkFinished, this, [this](const Updater::Result &result) {
        if (result.userInitiated || result.kind == Updater::Result::Available)
            Q_EMIT updateResultToShow(result);
    });
}

void AppDelegate::connectExit()
{
    m_exitSaver = new ExitSaver([this] { saveNotes(); }, this);
    // The cast fails under a plain QCoreApplication, and then no session or quit signals are
    // connected.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::saveNotes);
        connect(app, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData);
        // RestartNever keeps the session manager from restarting the application; only the login
        // item decides what starts at login.
        connect(app, &QGuiApplication::saveStateRequest, this, [](QSessionManager &manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
        });
    }
}

void AppDelegate::commitData(QSessionManager &manager)
{
    // Only the login item decides what starts at login.
    manager.setRestartHint(QSessionManager::RestartNever);
    // When interaction is allowed, closing the documents may ask the user, and a refusal cancels
    // the logout. release() then returns interaction to the session manager. The notes are saved
    // in every case.
    if (manager.allowsInteraction()) {
        const bool closed = m_documents->closeAll();
        if (!closed) manager.cancel();
        manager.release();
    }
    saveNotes();
}

void AppDelegate::saveNotes()
{
    // If the notes were never loaded, nothing is saved, and they are not created just to be saved.
    if (m_notes) m_notes->saveNow();
}

void AppDelegate::perform(NoteCommand command)
{
    // Navigation and edit commands act through notes(), which may create the controller, and then
    // show the panel. Search and Clipboard need the panel; they open its search in the matching
    // mode.
    switch (command.kind()) {
    case NoteCommand::Older:
    case NoteCommand::Newer:
    case NoteCommand::NewNote:
    case NoteCommand::Newest:
    case NoteCommand::Delete:
    case NoteCommand::Restore:
        notes().perform(command);
        if (m_panel) m_panel->show();
        break;
    case NoteCommand::Search:
    case NoteCommand::Clipboard:
        if (!m_panel) break;
        m_panel->show();
        m_panel->search()->open(command == NoteCommand::Search ? SearchModel::Mode::notes
                                                               : SearchModel::Mode::clipboard);
        break;
    case NoteCommand::CaptureText:
        captureText();
        break;
    }
}

void AppDelegate::captureText()
{
    if (m_capture) m_capture->captureText();
}

void AppDelegate::showSettings(quint32 timestamp)
{
    // The window is built on the first request, then kept and reused.
    if (!m_settingsWindow) {
        SettingsWindow::Services services;
        services.settings = m_settings;
        services.notes = &notes();
        services.rates = m_rates;
        services.themes = &themes();
        services.clipboard = m_clipboard;
        services.updater = m_updater;
        services.revealer = m_environment.fileRevealer.get();
        services.layout = m_environment.keyboardLayout.get();
        services.windows = m_environment.windowSystem.get();
        m_settingsWindow = new SettingsWindow(services);
        m_loginItem->showIn(*m_settingsWindow);
        // The application's keys (Ctrl+Q, Ctrl+O, the note commands) work there too.
        m_actions->addTo(m_settingsWindow);
        if (m_environment.hotKeyService)
            connect(m_environment.hotKeyService.get(), &HotKeyService::keyboardLayoutChanged,
                    m_settingsWindow, &SettingsWindow::keyboardLayoutChanged);
        // The window is centred only when it is first made. For example, a 600×400 window on a
        // 1920×1080 available area gets its top-left corner at (660, 340). Later calls leave its
        // position alone.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), m_settingsWindow->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_settingsWindow->move(frame.topLeft());
        }
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
    // Activating through the window system with the caller's time lets a request from a key press
    // or launcher raise the window.
    if (QWindow *window = m_settingsWindow->windowHandle())
        m_environment.windowSystem->activate(*window, timestamp);
}

void AppDelegate::quit()
{
    // Quitting stops if a document window refuses to close. Otherwise the notes are saved and the
    // event loop exits with 0.
    if (!m_documents->closeAll()) return;
    saveNotes();
    QCoreApplication::exit(0);
}

namespace {
// The X server time a launcher put in DESKTOP_STARTUP_ID ("…_TIME<n>").
quint32 startupTime(const QByteArray &startupId)
{
    // The last "_TIME" wins, and the rest of the string must be an unsigned number. "id_TIME12345"
    // gives 12345. "id_TIMEx", or no marker at all, gives 0.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0) return 0;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}
} // namespace

void AppDelegate::serve(SingleInstance &instance)
{
    connect(&instance, &SingleInstance::requested, this,
            [this](const SingleInstance::Request &request) {
                // Each request from another launch is handled as if opened here, with the
                // launcher's time.
                openRequested(request.paths, startupTime(request.startupId));
            });
}

void AppDelegate::openRequested(const QStringList &paths, quint32 timestamp)
{
    // An empty list is a plain second launch: it only shows the panel.
    if (paths.isEmpty()) {
        if (m_panel) m_panel->show(timestamp);
        return;
    }
    const QList<TextFileDocument *> opened = m_documents->openFiles(paths);
    // The window manager takes the launcher's time as the user's request.
    if (opened.isEmpty()) return;
    // Only the last opened document's window is activated.
    if (TextFileWindow *window = m_documents->windowFor(opened.last()))
        if (QWindow *handle = window->windowHandle())
            m_environment.windowSystem->activate(*handle, timestamp);
}
