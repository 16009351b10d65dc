/*
 * Checks the shared application actions and the menus built from them. A data-driven pair checks
 * every action by object name: each must be a child of AppActions, listed in all(), and have the
 * expected French label and shortcut. The menu-bar tests fill a QMenuBar through fillMenuBar() and
 * compare menu titles, entry order and separators. They also check that each menu and entry has a
 * mnemonic letter of its own. Further tests check that one action set added to two windows answers
 * keys in both, and that the SVG icon renders.
 */
#include "app/shell/AppActions.h"

#include "support/MenuChecks.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

class TestAppActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every action's name, text (label after a tab) and keys.
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("keys");
        // Builds a one-chord sequence with Ctrl plus any extra modifiers; for example
        // ctrl(Qt::Key_M, Qt::ShiftModifier) gives Ctrl+Shift+M, which the row's label shows after
        // the tab as "Ctrl+Maj+M".
        const auto ctrl = [](Qt::Key key, Qt::KeyboardModifiers more = {}) {
            return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
        };
        // An empty sequence: rows using it expect no shortcut, and their labels carry no tab part.
        const QKeySequence none;
        // clang-format off
        QTest::newRow("updates")   << "checkForUpdatesAction"  << "Rechercher les &mises à jour…"                     << none;
        QTest::newRow("settings")  << "settingsAction"         << "&Réglages…\tCtrl+,"                                << ctrl(Qt::Key_Comma);
        QTest::newRow("quit")      << "quitAction"             << "&Quitter Ondrel\tCtrl+Q"                           << ctrl(Qt::Key_Q);
        QTest::newRow("open")      << "openAction"             << "&Ouvrir…\tCtrl+O"                                  << ctrl(Qt::Key_O);
        QTest::newRow("save")      << "saveAction"             << "&Enregistrer\tCtrl+S"                              << ctrl(Qt::Key_S);
        QTest::newRow("revert")    << "revertAction"           << "&Revenir à la version enregistrée"                 << none;
        QTest::newRow("env")       << "toggleEnvMaskingAction" << "&Masquer / afficher les valeurs .env\tCtrl+Maj+M"  << ctrl(Qt::Key_M, Qt::ShiftModifier);
        QTest::newRow("older")     << "noteOlderAction"        << "Note &précédente\tCtrl+Alt+←"                      << ctrl(Qt::Key_Left, Qt::AltModifier);
        QTest::newRow("newer")     << "noteNewerAction"        << "Note &suivante\tCtrl+Alt+→"                        << ctrl(Qt::Key_Right, Qt::AltModifier);
        QTest::newRow("new")       << "noteNewNoteAction"      << "&Nouvelle note\tCtrl+N"                            << ctrl(Qt::Key_N);
        QTest::newRow("newest")    << "noteNewestAction"       << "&Aller à la plus récente\tCtrl+J"                  << ctrl(Qt::Key_J);
        QTest::newRow("delete")    << "noteDeleteAction"       << "S&upprimer la note\tCtrl+Alt+Effacement"           << ctrl(Qt::Key_Backspace, Qt::AltModifier);
        QTest::newRow("restore")   << "noteRestoreAction"      << "&Restaurer la note supprimée\tCtrl+Alt+Z"          << ctrl(Qt::Key_Z, Qt::AltModifier);
        QTest::newRow("search")    << "noteSearchAction"       << "Re&chercher dans les notes\tCtrl+Maj+F"            << ctrl(Qt::Key_F, Qt::ShiftModifier);
        QTest::newRow("clipboard") << "noteClipboardAction"    << "&Historique du presse-papiers\tCtrl+Maj+V"         << ctrl(Qt::Key_V, Qt::ShiftModifier);
        QTest::newRow("capture")   << "noteCaptureTextAction"  << "Capturer du te&xte à l’écran\tCtrl+Maj+T"          << ctrl(Qt::Key_T, Qt::ShiftModifier);
        QTest::newRow("panel")     << "togglePanelAction"      << "Afficher / &masquer Ondrel"                        << none;
        // clang-format on
    }
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, keys);
        AppActions actions;
        // The lookup is by objectName among AppActions' children, so a renamed or unparented
        // action fails here before the label is checked.
        auto *action = actions.findChild<QAction *>(name);
        QVERIFY(action);
        // Also requires all() to hold the same object, so the list that windows receive and the
        // children agree for each row.
        QVERIFY(actions.all().contains(action));
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), keys);
    }

    // The menu bar of a text-file window: no item for a new document, and
    // the "Note" menu in the commands' order with the panel toggle last.
    void menuBar()
    {
        AppActions actions;
        QMenuBar bar;
        actions.fillMenuBar(&bar);
        QStringList titles;
        for (QAction *menu : bar.actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList{"&Ondrel", "&Fichier", "&Note"}));
        QStringList note;
        // Separators are recorded as "-". Other entries use iconText up to the first tab, and the
        // expected list holds these labels without their '&' marks.
        for (QAction *item : bar.findChild<QMenu *>(QStringLiteral("noteMenu"))->actions())
            note << (item->isSeparator() ? QStringLiteral("-")
                                         : item->iconText().section(u'\t', 0, 0));
        QCOMPARE(note, (QStringList{"Note précédente", "Note suivante", "Nouvelle note",
                                    "Aller à la plus récente", "Supprimer la note",
                                    "Restaurer la note supprimée", "Rechercher dans les notes",
                                    "Historique du presse-papiers", "Capturer du texte à l’écran",
                                    "-", "Afficher / masquer Ondrel"}));
        QStringList file;
        for (QAction *item : bar.findChild<QMenu *>(QStringLiteral("fileMenu"))->actions())
            file << item->objectName();
        // The empty string is the separator, which has no object name.
        QCOMPARE(file, (QStringList{"openAction", "saveAction", "revertAction", "",
                                    "toggleEnvMaskingAction"}));
    }

    // The menus and their entries have letters (Alt+F opens Fichier), each
    // its own within its menu.
    void mnemonics()
    {
        AppActions actions;
        QMenuBar bar;
        actions.fillMenuBar(&bar);
        // An empty result means every top-level title has a letter no other title in the bar uses;
        // the loop repeats the check inside each menu.
        QCOMPARE(MenuChecks::entryWithoutOwnLetter(bar.actions()), QString());
        for (QMenu *menu : bar.findChildren<QMenu *>())
            QCOMPARE(MenuChecks::entryWithoutOwnLetter(menu->actions()), QString());
    }

    // Keys reach the shared actions in any window they were added to.
    void keysWorkInEveryWindow()
    {
        AppActions actions;
        QList<NoteCommand::Kind> commands;
        connect(&actions, &AppActions::noteCommandTriggered, this,
                [&commands](NoteCommand command) { commands << command.kind(); });
        QSignalSpy settings(actions.settings(), &QAction::triggered);
        QMainWindow panel;
        QMainWindow other;
        actions.addTo(&panel);
        actions.addTo(&other);
        // The cast gives both addresses one type so they fit a single initializer list. Each
        // window is shown, waited on until active, sent Ctrl+, and Ctrl+J, then hidden so the next
        // one becomes the only active window.
        for (QWidget *window : {static_cast<QWidget *>(&panel), static_cast<QWidget *>(&other)}) {
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
            QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
            window->hide();
        }
        // Two Ctrl+, presses, one per window, reach the single settings action. Each Ctrl+J
        // arrives as a note command of kind Newest rather than through a spy on its action.
        QCOMPARE(settings.size(), 2);
        QCOMPARE(commands, (QList<NoteCommand::Kind>{NoteCommand::Newest, NoteCommand::Newest}));
    }

    // The SVG icon paints (a missing SVG plugin gives a null pixmap but a
    // non-null icon).
    void iconPaints()
    {
        const QIcon icon(QStringLiteral(":/icons/ondrel.svg"));
        // A null pixmap at 22×22 means the SVG could not be rendered, even though the icon object
        // itself is non-null.
        QVERIFY(!icon.pixmap(22, 22).isNull());
    }
};

// Creates the application and runs each private slot, feeding each one from its matching _data
// slot first.
QTEST_MAIN(TestAppActions)
#include "tst_appactions.moc"
