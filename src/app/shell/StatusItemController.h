#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppDelegate;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu. The menu is built anew before each opening,
// and also whenever the pin-on-top setting, the global keys or the keyboard
// layout change, since some trays read the menu before they show it: the
// check mark and the key texts of the global shortcuts are always current.
// Every entry acts on the delegate, which the controller does not keep
// alive; once it is gone the menu is empty.
//
// Where the desktop has no tray the icon simply never shows: the hot key, a
// second launch and the panel's own controls reach everything.
class StatusItemController final : public QObject {
    Q_OBJECT
public:
    explicit StatusItemController(AppDelegate *app, QObject *parent = nullptr);
    ~StatusItemController() override;

    QSystemTrayIcon *trayIcon() const { return m_icon; }
    QMenu *menu() const { return m_menu.get(); }

    // Empties the menu and fills it from the delegate's current state.
    void rebuildMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addEntry(const char *objectName, const QString &title, const QString &keyText,
                      std::function<void()> handler);
    void scheduleRebuild();
    void popUpMenu();

    QPointer<AppDelegate> m_app;
    QSystemTrayIcon *m_icon;
    std::unique_ptr<QMenu> m_menu;
    // The server time of the input that chose an entry (0: none known), for
    // activating a window on the user's behalf.
    quint32 m_inputTime = 0;
    // An entry's handler may run a nested event loop (the open dialog, the
    // review before quitting) during which the menu is rebuilt: the entry's
    // action must outlive its own handler.
    int m_running = 0;
    QList<QAction *> m_retired;
};
