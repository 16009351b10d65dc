#include "app/shell/StatusItemController.h"

#include "app/files/OndrelDocumentController.h"
#include "app/panel/NotePanelController.h"
#include "app/services/AppSettings.h"
#include "app/services/NoteController.h"
#include "app/services/Updater.h"
#include "app/shell/AppActions.h"
#include "app/shell/AppDelegate.h"
#include "core/desktop/KeyLabel.h"
#include "core/desktop/KeyShortcut.h"
#include "platform/KeyboardLayout.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QInputEvent>
#include <QMenu>
#include <QSystemTrayIcon>

#include <utility>

namespace {

// The keys of one of the application's actions, as its menus show them.
QString keyText(const QAction *action)
{
    const QKeySequence keys = action->shortcut();
    return keys.isEmpty() ? QString() : KeyLabel::text(keys[0]);
}

// A global shortcut beside its entry: nothing for a key with a fixed name
// (an F key, an arrow, Tab…) or one the layout types nothing with; else the
// modifiers and what the key types, as the settings window labels it.
QString globalKeyText(const KeyShortcut &shortcut, const KeyboardLayout &layout)
{
    if (shortcut.fixedKeyName()) return {};
    const std::optional<QString> typed = layout.character(shortcut.keyCode);
    if (!typed) return {};
    return shortcut.label(typed);
}

} // namespace

StatusItemController::StatusItemController(AppDelegate *app, QObject *parent)
    : QObject(parent), m_app(app), m_icon(new QSystemTrayIcon(this)),
      m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    m_menu->installEventFilter(this);
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        m_inputTime = 0;
        rebuildMenu();
    });

    m_icon->setObjectName(QStringLiteral("statusItem"));
    m_icon->setIcon(QIcon(QStringLiteral(":/icons/ondrel.svg")));
    m_icon->setToolTip(QStringLiteral("Ondrel"));
    m_icon->setContextMenu(m_menu.get());
    // The tray shows the menu itself on a right click; a left click too.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) popUpMenu();
            });

    if (app) {
        // Announced before the getters hold the new values: rebuilt later.
        const AppSettings &settings = app->settings();
        connect(&settings, &AppSettings::pinOnTopChanged, this,
                &StatusItemController::scheduleRebuild);
        connect(&settings, &AppSettings::hotKeyChanged, this,
                &StatusItemController::scheduleRebuild);
        connect(&settings, &AppSettings::captureHotKeyChanged, this,
                &StatusItemController::scheduleRebuild);
    }
    rebuildMenu();
    // Without a tray nothing shows; a tray that starts later takes the icon.
    m_icon->show();
}

StatusItemController::~StatusItemController()
{
    // The icon refers to the menu.
    delete m_icon;
}

void StatusItemController::scheduleRebuild()
{
    QMetaObject::invokeMethod(this, &StatusItemController::rebuildMenu, Qt::QueuedConnection);
}

void StatusItemController::popUpMenu()
{
    m_menu->popup(QCursor::pos());
}

bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu.get() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress))
        m_inputTime = quint32(static_cast<QInputEvent *>(event)->timestamp());
    return QObject::eventFilter(watched, event);
}

QAction *StatusItemController::addEntry(const char *objectName, const QString &title,
                                        const QString &keyText, std::function<void()> handler)
{
    // The key is text only: the global keys are grabbed elsewhere, and the
    // others belong to the windows' own actions.
    auto *action = new QAction(keyText.isEmpty() ? title : title + u'\t' + keyText, m_menu.get());
    action->setObjectName(QLatin1StringView(objectName));
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        ++m_running;
        handler();
        if (--m_running == 0)
            for (QAction *retired : std::exchange(m_retired, {}))
                retired->deleteLater();
    });
    m_menu->addAction(action);
    return action;
}

void StatusItemController::rebuildMenu()
{
    for (QAction *action : m_menu->actions()) {
        m_menu->removeAction(action);
        if (m_running)
            m_retired << action;
        else
            delete action;
    }
    if (!m_app) return;

    // The handlers keep the delegate they were built with, weakly.
    const QPointer<AppDelegate> app = m_app;
    AppSettings &settings = app->settings();
    const AppActions &actions = app->actions();
    const KeyboardLayout &layout = app->keyboardLayout();
    const auto showPanel = [this, app] {
        if (app && app->panel()) app->panel()->show(m_inputTime);
    };

    // Each title carries the letter (after "&") that chooses it.
    addEntry("statusShowAction", QStringLiteral("&Afficher Ondrel"),
             globalKeyText(settings.effectiveHotKey(), layout), showPanel);
    addEntry("statusNewNoteAction", QStringLiteral("&Nouvelle note"),
             keyText(actions.noteCommand(NoteCommand::NewNote)), [app, showPanel] {
                 if (!app) return;
                 // Saved at once, like every stack command.
                 app->notes().perform(NoteCommand::NewNote);
                 showPanel();
             });
    addEntry("statusSearchAction", QStringLiteral("&Rechercher dans les notes…"),
             keyText(actions.noteCommand(NoteCommand::Search)), [app] {
                 if (app) app->perform(NoteCommand::Search);
             });
    addEntry("statusClipboardAction", QStringLiteral("&Historique du presse-papiers…"),
             keyText(actions.noteCommand(NoteCommand::Clipboard)), [app] {
                 if (app) app->perform(NoteCommand::Clipboard);
             });
    const std::optional<KeyShortcut> capture = settings.captureHotKey();
    addEntry("statusCaptureAction", QStringLiteral("&Capturer du texte à l’écran…"),
             capture ? globalKeyText(*capture, layout) : QString(), [app] {
                 if (app) app->captureText();
             });
    addEntry("statusOpenAction", QStringLiteral("&Ouvrir un fichier…"), keyText(actions.open()),
             [app] {
                 if (app) app->documents().openDocument();
             });
    m_menu->addSeparator();
    QAction *pin =
        addEntry("statusPinOnTopAction", QStringLiteral("&Garder au premier plan"), {}, [app] {
            if (app) app->settings().setPinOnTop(!app->settings().pinOnTop());
        });
    pin->setCheckable(true);
    pin->setChecked(settings.pinOnTop());
    addEntry("statusSettingsAction", QStringLiteral("Réglage&s…"), keyText(actions.settings()),
             [this, app] {
                 if (app) app->showSettings(m_inputTime);
             });
    addEntry("statusCheckForUpdatesAction", QStringLiteral("Rechercher les &mises à jour…"), {},
             [app] {
                 if (app) app->updater().checkForUpdates();
             });
    m_menu->addSeparator();
    addEntry("statusQuitAction", QStringLiteral("&Quitter Ondrel"), keyText(actions.quit()), [app] {
        if (app) app->quit();
    });
}
