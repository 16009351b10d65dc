/*
 * Builds the application's shared actions once, in the constructor: fixed application and document
 * actions, plus one action per note command, whose triggered() is re-emitted as
 * noteCommandTriggered() with that command. make() gives every action an object name, a title with
 * its key label after a tab, and a shortcut that works in the window holding the action. all()
 * lists the actions in menu order for addTo(), and fillMenuBar() lays the same objects out in
 * three menus. A menu bar, the panel and the settings window therefore all trigger the same
 * QAction instances.
 */
#include "app/shell/AppActions.h"

#include "core/desktop/KeyLabel.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QWidget>

#include <utility>

namespace {

// A note command's title with the letter that chooses it in the "Note"
// menu, one per entry.
QString menuTitle(NoteCommand command)
{
    // Each note command kind is paired with the character to mark. A kind missing from this table
    // keeps its title without a mnemonic. Matching is case-sensitive: 'p' only matches a lowercase
    // p.
    static constexpr std::pair<NoteCommand::Kind, char16_t> letters[] = {
        {NoteCommand::Older, u'p'},       {NoteCommand::Newer, u's'},
        {NoteCommand::NewNote, u'N'},     {NoteCommand::Newest, u'A'},
        {NoteCommand::Delete, u'u'},      {NoteCommand::Restore, u'R'},
        {NoteCommand::Search, u'c'},      {NoteCommand::Clipboard, u'H'},
        {NoteCommand::CaptureText, u'x'},
    };
    QString title = command.title();
    for (const auto &[kind, letter] : letters) {
        if (kind != command.kind()) continue;
        // Only the first occurrence of the letter gets the '&'; for example, a title "Abc" with
        // letter 'b' becomes "A&bc". If the title lacks the letter, it is left unchanged and the
        // entry has no mnemonic.
        if (const qsizetype at = title.indexOf(QChar(letter)); at >= 0) title.insert(at, u'&');
    }
    return title;
}

} // namespace

// Every title carries the letter (after "&") that chooses it in its menu.
AppActions::AppActions(QObject *parent) : QObject(parent)
{
    m_checkForUpdates =
        make("checkForUpdatesAction", QStringLiteral("Rechercher les &mises à jour…"));
    m_settings = make("settingsAction", QStringLiteral("&Réglages…"),
                      QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
    m_open = make("openAction", QStringLiteral("&Ouvrir…"),
                  QKeyCombination(Qt::ControlModifier, Qt::Key_O));
    m_save = make("saveAction", QStringLiteral("&Enregistrer"),
                  QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    m_revert = make("revertAction", QStringLiteral("&Revenir à la version enregistrée"));
    m_toggleEnvMasking =
        make("toggleEnvMaskingAction", QStringLiteral("&Masquer / afficher les valeurs .env"),
             QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M));
    // The object name is built from the Kind enumerator's key, so Delete gives "noteDeleteAction".
    // This needs Kind to be registered with the meta-object system for QMetaEnum::fromType to find
    // it.
    for (const NoteCommand command : NoteCommand::all()) {
        const QByteArray name =
            QByteArray(QMetaEnum::fromType<NoteCommand::Kind>().valueToKey(command.kind()));
        QAction *action =
            make(("note" + name + "Action").constData(), menuTitle(command), command.shortcut());
        // The command is captured by value, so each action emits its own command. The connection
        // ends when either the action or this object goes.
        connect(action, &QAction::triggered, this,
                [this, command] { Q_EMIT noteCommandTriggered(command); });
        m_noteCommands.insert(command, action);
    }
    m_togglePanel = make("togglePanelAction", QStringLiteral("Afficher / &masquer Ondrel"));
    m_quit = make("quitAction", QStringLiteral("&Quitter Ondrel"),
                  QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
}

// With keys, the text becomes "title\tlabel" and the real shortcut is set separately. Without
// keys, the text is the bare title and no shortcut is set. WindowShortcut means the keys fire only
// while a window holding the action is active, which is why addTo() exists.
QAction *AppActions::make(const char *objectName, const QString &title,
                          std::optional<QKeyCombination> keys)
{
    auto *action = new QAction(this);
    action->setObjectName(QLatin1StringView(objectName));
    action->setText(keys ? title + u'\t' + KeyLabel::text(*keys) : title);
    if (keys) action->setShortcut(QKeySequence(*keys));
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

QList<QAction *> AppActions::all() const
{
    // The order follows the menus: the "Ondrel" menu (updates, settings, quit), then the file
    // actions, then the note commands in NoteCommand::all() order, with the panel toggle last.
    QList<QAction *> actions{m_checkForUpdates, m_settings,        m_quit, m_open, m_save,
                             m_revert,          m_toggleEnvMasking};
    for (const NoteCommand command : NoteCommand::all())
        actions << m_noteCommands.value(command);
    actions << m_togglePanel;
    return actions;
}

void AppActions::addTo(QWidget *window) const
{
    window->addActions(all());
}

void AppActions::fillMenuBar(QMenuBar *bar) const
{
    // Each call adds three new menus, so a bar should be filled only once.
    QMenu *app = bar->addMenu(QStringLiteral("&Ondrel"));
    app->setObjectName(QStringLiteral("ondrelMenu"));
    app->addAction(m_checkForUpdates);
    app->addAction(m_settings);
    app->addSeparator();
    app->addAction(m_quit);

    QMenu *file = bar->addMenu(QStringLiteral("&Fichier"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(m_open);
    file->addAction(m_save);
    file->addAction(m_revert);
    file->addSeparator();
    file->addAction(m_toggleEnvMasking);

    QMenu *note = bar->addMenu(QStringLiteral("&Note"));
    note->setObjectName(QStringLiteral("noteMenu"));
    for (const NoteCommand command : NoteCommand::all())
        note->addAction(m_noteCommands.value(command));
    note->addSeparator();
    note->addAction(m_togglePanel);
}
