#pragma once

#include "app/services/NoteCommand.h"

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>

#include <optional>

class QAction;
class QMenuBar;
class QWidget;

// The application's commands as one set of actions that every window shares:
// the text-file windows show them in their menu bar, and the panel and the
// settings window add them so that their keys work there too. Each text
// carries its key label (KeyLabel) after a tab, because Qt's own would write
// the arrows as words ("Ctrl+Alt+Gauche").
//
// The actions only announce themselves: whoever owns the behaviour connects
// to triggered(). The document commands (save, revert, .env masking) act on
// the active window when it is a text-file window, which connects them.
class AppActions final : public QObject {
    Q_OBJECT
public:
    explicit AppActions(QObject *parent = nullptr);

    QAction *checkForUpdates() const { return m_checkForUpdates; }
    QAction *settings() const { return m_settings; }
    QAction *open() const { return m_open; }
    QAction *save() const { return m_save; }
    QAction *revert() const { return m_revert; }
    QAction *toggleEnvMasking() const { return m_toggleEnvMasking; }
    QAction *togglePanel() const { return m_togglePanel; }
    QAction *quit() const { return m_quit; }
    QAction *noteCommand(NoteCommand command) const { return m_noteCommands.value(command); }

    // Every action, in menu order.
    QList<QAction *> all() const;
    // Makes the keys of every action work while `window` is active.
    void addTo(QWidget *window) const;
    // The menus of a text-file window: "Ondrel", "Fichier" and "Note".
    void fillMenuBar(QMenuBar *bar) const;

Q_SIGNALS:
    // A note command chosen from the "Note" menu or by its keys.
    void noteCommandTriggered(NoteCommand command);

private:
    QAction *make(const char *objectName, const QString &title,
                  std::optional<QKeyCombination> keys = std::nullopt);

    QAction *m_checkForUpdates;
    QAction *m_settings;
    QAction *m_open;
    QAction *m_save;
    QAction *m_revert;
    QAction *m_toggleEnvMasking;
    QHash<NoteCommand, QAction *> m_noteCommands;
    QAction *m_togglePanel;
    QAction *m_quit;
};
