#include "app/shell/AppDelegate.h"

#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "app/shell/AppActions.h"
#include "app/shell/ExitSaver.h"
#include "app/shell/LoginItem.h"
#include "core/notes/NoteRepository.h"
#include "platform/session/DBusFileRevealer.h"
#include "platform/session/XdgAutostartService.h"
#include "platform/x11/X11ClipboardSource.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include <algorithm>
#include <limits>

AppDelegate::Environment AppDelegate::systemEnvironment()
{
    Environment environment;
    environment.keyboardLayout = std::make_unique<X11KeyboardLayout>();
    environment.clipboardSource = std::make_unique<X11ClipboardSource>();
    environment.fileRevealer = std::make_unique<DBusFileRevealer>();
    environment.autostart = std::make_unique<XdgAutostartService>(
        QLatin1StringView(desktopId), QStringList{QCoreApplication::applicationFilePath()});
    environment.ratesCacheFile = CurrencyRatesService::defaultCacheFile();
    environment.updates.feed = QUrl(QStringLiteral(ONDREL_UPDATE_FEED_URL));
    environment.updates.currentVersion = QVersionNumber::fromString(QStringLiteral(ONDREL_VERSION));
    return environment;
}

AppDelegate::AppDelegate(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    m_settings = new AppSettings(m_environment.defaults, *m_environment.keyboardLayout, this);
    m_rates = new CurrencyRatesService(m_environment.ratesCacheFile, m_environment.rates, this);
    m_updater = new Updater(m_environment.updates, m_environment.updateState, this);
    // Off until launch() applies the setting.
    m_clipboard = new ClipboardMonitor(*m_environment.clipboardSource, this);
    m_loginItem = new LoginItem(*m_environment.autostart, this);
    m_actions = new AppActions(this);
}

AppDelegate::~AppDelegate()
{
    // The services refer to the backends: they go first.
    qDeleteAll(children());
}

NoteController &AppDelegate::notes()
{
    if (!m_notes)
        m_notes =
            new NoteController(NoteRepository(NoteRepository::filePathFromEnvironment()), this);
    return *m_notes;
}

ThemeStore &AppDelegate::themes()
{
    if (!m_themes)
        m_themes = new ThemeStore(ThemeStore::directoryBeside(notes().filePath()),
                                  *m_environment.fileRevealer, this);
    return *m_themes;
}

void AppDelegate::launch()
{
    using Step = void (AppDelegate::*)();
    static const std::pair<const char *, Step> steps[] = {
        {"createNotesAndThemes", &AppDelegate::createNotesAndThemes},
        {"startRates", &AppDelegate::startRates},
        {"subscribeCurrencyRates", &AppDelegate::subscribeCurrencyRates},
        {"applyClipboardLimit", &AppDelegate::applyClipboardLimit},
        {"applyClipboardEnabled", &AppDelegate::applyClipboardEnabled},
        {"subscribeClipboardHistory", &AppDelegate::subscribeClipboardHistory},
        {"subscribeClipboardLimit", &AppDelegate::subscribeClipboardLimit},
        {"connectActions", &AppDelegate::connectActions},
        {"connectExit", &AppDelegate::connectExit},
    };
    for (const auto &[name, step] : steps) {
        (this->*step)();
        m_completedSteps << QLatin1StringView(name);
    }
}

void AppDelegate::createNotesAndThemes()
{
    notes();
    themes();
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
    m_lastClipboardHistory = m_settings->clipboardHistory();
    connect(m_settings, &AppSettings::clipboardHistoryChanged, this, [this](bool on) {
        if (on == m_lastClipboardHistory) return;
        m_lastClipboardHistory = on;
        m_clipboard->setEnabled(on);
    });
}

void AppDelegate::subscribeClipboardLimit()
{
    connect(m_settings, &AppSettings::clipboardLimitChanged, this,
            [this](qint64 limit) { m_clipboard->setLimit(clampedLimit(limit)); });
}

void AppDelegate::connectActions()
{
    connect(m_actions, &AppActions::noteCommandTriggered, this, &AppDelegate::perform);
    connect(m_actions->checkForUpdates(), &QAction::triggered, m_updater,
            &Updater::checkForUpdates);
    connect(m_actions->quit(), &QAction::triggered, this, &AppDelegate::quit);
    connect(m_updater, &Updater::checkFinished, this, [this](const Updater::Result &result) {
        if (result.userInitiated || result.kind == Updater::Result::Available)
            Q_EMIT updateResultToShow(result);
    });
}

void AppDelegate::connectExit()
{
    m_exitSaver = new ExitSaver([this] { saveNotes(); }, this);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::saveNotes);
        connect(app, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData);
        connect(app, &QGuiApplication::saveStateRequest, this, [](QSessionManager &manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
        });
    }
}

void AppDelegate::commitData(QSessionManager &manager)
{
    // Only the login item decides what starts at login.
    manager.setRestartHint(QSessionManager::RestartNever);
    saveNotes();
}

void AppDelegate::saveNotes()
{
    if (m_notes) m_notes->saveNow();
}

void AppDelegate::perform(NoteCommand command)
{
    switch (command.kind()) {
    case NoteCommand::Older:
    case NoteCommand::Newer:
    case NoteCommand::NewNote:
    case NoteCommand::Newest:
    case NoteCommand::Delete:
    case NoteCommand::Restore:
        notes().perform(command);
        break;
    case NoteCommand::Search:
    case NoteCommand::Clipboard:
    case NoteCommand::CaptureText:
        // They act on the panel and the capture, which are not made here.
        break;
    }
}

void AppDelegate::quit()
{
    saveNotes();
    QCoreApplication::exit(0);
}
