#include "app/shell/StatusItemController.h"

#include "app/files/OndrelDocumentController.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/SearchModel.h"
#include "app/services/AppSettings.h"
#include "app/services/NoteController.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateFixture.h"
#include "app/shell/ScreenCapture.h"
#include "support/MenuChecks.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

using Mods = KeyShortcut::Modifiers;

// us: "a" on the A key (0), "q" on Q (12); fr (AZERTY) swaps them and types
// "é" on the 2 key (19). Both type "t" on T (17) and "k" on K (40).
QMap<quint32, QString> layoutKeys(const QString &name)
{
    if (name == u"us") return {{0, "a"}, {12, "q"}, {17, "t"}, {40, "k"}, {19, "2"}};
    if (name == u"fr") return {{0, "q"}, {12, "a"}, {17, "t"}, {40, "k"}, {19, "é"}};
    return {};
}

std::optional<KeyShortcut> shortcut(int keyCode, quint32 modifiers)
{
    if (keyCode < 0) return std::nullopt;
    return KeyShortcut{quint32(keyCode), Mods(modifiers)};
}

} // namespace

class TestStatusItemController : public QObject {
    Q_OBJECT

    std::unique_ptr<DelegateFixture> m_fixture;

    QString path(const QString &name) const { return m_fixture->path(name); }

    std::unique_ptr<AppDelegate> make(const QVariantMap &stored = {})
    {
        return m_fixture->make(stored, layoutKeys(QStringLiteral("us")));
    }

    // Opens the menu as the tray does, then closes it again.
    static void open(QMenu *menu)
    {
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    // The entries' texts in order, "-" for a separator.
    static QStringList texts(const QMenu *menu)
    {
        QStringList out;
        for (const QAction *action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    }

    static QAction *entry(const QMenu *menu, const char *objectName)
    {
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1StringView(objectName)) return action;
        return nullptr;
    }

    // Chooses an entry with the keyboard, as a user does in the open menu;
    // the key event carries `time`.
    static void choose(QMenu *menu, const char *objectName, quint32 time)
    {
        QAction *action = entry(menu, objectName);
        QVERIFY(action);
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        // The menu was rebuilt as it opened.
        action = entry(menu, objectName);
        menu->setActiveAction(action);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        press.setTimestamp(time);
        QApplication::sendEvent(menu, &press);
        QTRY_VERIFY(!menu->isVisible());
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<DelegateFixture>(); }

    // The icon paints, and the menu holds the twelve entries in order with
    // their key texts; no entry takes a key itself. There is no tray here,
    // and the start-up runs to its end all the same.
    void iconAndEntries()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        auto delegate = make();
        delegate->launch();
        QCOMPARE(delegate->completedSteps().last(), u"registerHotKeys");
        StatusItemController *status = delegate->statusItem();
        QVERIFY(status);
        QSystemTrayIcon *icon = status->trayIcon();
        QCOMPARE(icon->toolTip(), u"Ondrel");
        QCOMPARE(icon->contextMenu(), status->menu());
        const QImage image = icon->icon().pixmap(22, 22).toImage();
        QVERIFY(!image.isNull());
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(painted, "the tray icon paints nothing");

        open(status->menu());
        QCOMPARE(texts(status->menu()),
                 (QStringList{"&Afficher Ondrel\tAlt+A", "&Nouvelle note\tCtrl+N",
                              "&Rechercher dans les notes…\tCtrl+Maj+F",
                              "&Historique du presse-papiers…\tCtrl+Maj+V",
                              "&Capturer du texte à l’écran…", "&Ouvrir un fichier…\tCtrl+O", "-",
                              "&Garder au premier plan", "Réglage&s…\tCtrl+,",
                              "Rechercher les &mises à jour…", "-", "&Quitter Ondrel\tCtrl+Q"}));
        for (const QAction *action : status->menu()->actions()) {
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(action->isSeparator() || !action->objectName().isEmpty());
        }
    }

    // Entries 1 and 5 show the global shortcuts as the current layout types
    // them; fixed-name keys and keys that type nothing show no key text.
    void globalKeyTexts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("hotKeyCode");
        QTest::addColumn<quint32>("hotKeyMods");
        QTest::addColumn<int>("captureCode");
        QTest::addColumn<quint32>("captureMods");
        QTest::addColumn<QString>("showText");
        QTest::addColumn<QString>("captureText");

        const quint32 none = 0, ctrl = Mods::command, alt = Mods::option, shift = Mods::shift,
                      super = Mods::control;
        // clang-format off
        QTest::newRow("default key, us")           << "us"   << -1  << none            << -1  << none           << "Alt+A"         << "";
        QTest::newRow("default key, fr")           << "fr"   << -1  << none            << -1  << none           << "Alt+A"         << "";
        QTest::newRow("no key types a")            << "none" << -1  << none            << -1  << none           << ""              << "";
        QTest::newRow("chosen Q position, us")     << "us"   << 12  << alt             << -1  << none           << "Alt+Q"         << "";
        QTest::newRow("chosen Q position, fr")     << "fr"   << 12  << alt             << -1  << none           << "Alt+A"         << "";
        QTest::newRow("F5")                        << "us"   << 96  << ctrl            << -1  << none           << ""              << "";
        QTest::newRow("left arrow")                << "us"   << 123 << (ctrl | alt)    << -1  << none           << ""              << "";
        QTest::newRow("Super")                     << "us"   << 40  << (super | shift) << -1  << none           << "Maj+Super+K"   << "";
        QTest::newRow("capture Ctrl+Shift+T")      << "us"   << -1  << none            << 17  << (ctrl | shift) << "Alt+A"         << "Ctrl+Maj+T";
        QTest::newRow("capture on é")              << "fr"   << -1  << none            << 19  << (ctrl | alt)   << "Alt+A"         << "Ctrl+Alt+É";
        QTest::newRow("capture F13")               << "us"   << -1  << none            << 105 << none           << "Alt+A"         << "";
        QTest::newRow("capture key types nothing") << "us"   << -1  << none            << 50  << ctrl           << "Alt+A"         << "";
        // clang-format on
    }
    void globalKeyTexts()
    {
        QFETCH(QString, layout);
        QFETCH(int, hotKeyCode);
        QFETCH(quint32, hotKeyMods);
        QFETCH(int, captureCode);
        QFETCH(quint32, captureMods);
        QFETCH(QString, showText);
        QFETCH(QString, captureText);

        auto delegate = make();
        delegate->launch();
        m_fixture->layout->setKeys(layoutKeys(layout));
        delegate->settings().setHotKey(shortcut(hotKeyCode, hotKeyMods));
        delegate->settings().setCaptureHotKey(shortcut(captureCode, captureMods));
        QMenu *menu = delegate->statusItem()->menu();
        open(menu);
        const auto withKey = [](const QString &title, const QString &key) {
            return key.isEmpty() ? title : title + u'\t' + key;
        };
        QCOMPARE(entry(menu, "statusShowAction")->text(), withKey("&Afficher Ondrel", showText));
        QCOMPARE(entry(menu, "statusCaptureAction")->text(),
                 withKey("&Capturer du texte à l’écran…", captureText));
    }

    // The menu follows the settings and the layout without being opened,
    // for trays that read it early; opening it catches a layout switch
    // nobody announced.
    void rebuiltOnChanges()
    {
        auto delegate = make();
        delegate->launch();
        QMenu *menu = delegate->statusItem()->menu();
        const auto show = [menu] { return entry(menu, "statusShowAction")->text(); };
        const auto pinned = [menu] { return entry(menu, "statusPinOnTopAction")->isChecked(); };
        QCOMPARE(show(), u"&Afficher Ondrel\tAlt+A");
        QVERIFY(!pinned());

        delegate->settings().setPinOnTop(true);
        QTRY_VERIFY(pinned());
        delegate->settings().setHotKey(KeyShortcut{40, Mods::command});
        QTRY_COMPARE(show(), u"&Afficher Ondrel\tCtrl+K");
        delegate->settings().setCaptureHotKey(KeyShortcut{17, Mods::option});
        QTRY_COMPARE(entry(menu, "statusCaptureAction")->text(),
                     u"&Capturer du texte à l’écran…\tAlt+T");

        m_fixture->layout->setKeys({{40, "y"}});
        QCOMPARE(show(), u"&Afficher Ondrel\tCtrl+K");
        m_fixture->hotKeys->changeLayout();
        QTRY_COMPARE(show(), u"&Afficher Ondrel\tCtrl+Y");

        m_fixture->layout->setKeys({{40, "z"}});
        open(menu);
        QCOMPARE(show(), u"&Afficher Ondrel\tCtrl+Z");
    }

    // "Garder au premier plan" is checked exactly when pinned, and choosing
    // it flips the setting and the panel's level at once.
    void pinOnTop()
    {
        auto delegate = make();
        delegate->launch();
        QMenu *menu = delegate->statusItem()->menu();
        QWindow *panel = delegate->panel()->panel()->windowHandle();
        QVERIFY(panel);
        for (const bool on : {true, false}) {
            QAction *pin = entry(menu, "statusPinOnTopAction");
            QVERIFY(pin->isCheckable());
            QCOMPARE(pin->isChecked(), !on);
            pin->trigger();
            QCOMPARE(delegate->settings().pinOnTop(), on);
            QCOMPARE(panel->flags().testFlag(Qt::WindowStaysOnTopHint), on);
            open(menu);
            QCOMPARE(entry(menu, "statusPinOnTopAction")->isChecked(), on);
        }
    }

    // Every entry has a letter of its own, underlined: with the menu open,
    // N makes a new note.
    void mnemonics()
    {
        auto delegate = make();
        delegate->launch();
        delegate->notes().updateText(QStringLiteral("une note"));
        const qsizetype before = delegate->notes().stack().count();
        QMenu *menu = delegate->statusItem()->menu();
        QCOMPARE(MenuChecks::entryWithoutOwnLetter(menu->actions()), QString());
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_N);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(delegate->notes().stack().count(), before + 1);
    }

    // "Afficher Ondrel" and "Nouvelle note" bring the panel up with the
    // time of the choice; a new note is written at once, and a blank newest
    // note is reused.
    void showAndNewNote_data()
    {
        QTest::addColumn<QByteArray>("entryName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("added");
        // clang-format off
        QTest::newRow("show")                 << QByteArray("statusShowAction")    << "une note" << 0;
        QTest::newRow("new note")             << QByteArray("statusNewNoteAction") << "une note" << 1;
        QTest::newRow("new note, blank last") << QByteArray("statusNewNoteAction") << ""         << 0;
        // clang-format on
    }
    void showAndNewNote()
    {
        QFETCH(QByteArray, entryName);
        QFETCH(QString, text);
        QFETCH(int, added);
        auto delegate = make();
        delegate->launch();
        NoteController &notes = delegate->notes();
        notes.updateText(text);
        notes.saveNow();
        const qsizetype before = notes.stack().count();
        delegate->panel()->hide();
        QMenu *menu = delegate->statusItem()->menu();

        choose(menu, entryName.constData(), 4242);
        QVERIFY(delegate->panel()->panel()->isVisible());
        QCOMPARE(m_fixture->windows->activations.last(), 4242u);
        QCOMPARE(notes.stack().count(), before + added);
        if (entryName == "statusNewNoteAction") {
            QVERIFY(!notes.hasPendingSave());
            QTRY_VERIFY(QFileInfo::exists(notes.filePath()));
            QCOMPARE(notes.stack().currentIndex(), notes.stack().count() - 1);
            QVERIFY(notes.stack().current().isBlank());
        }
    }

    // Search opens the overlay on the notes with an empty query, also from
    // the clipboard mode; the clipboard entry opens it on the clipboard.
    void searchAndClipboard()
    {
        auto delegate = make();
        delegate->launch();
        QMenu *menu = delegate->statusItem()->menu();
        SearchModel *search = delegate->panel()->search();
        entry(menu, "statusClipboardAction")->trigger();
        QVERIFY(search->isActive());
        QCOMPARE(search->mode(), SearchModel::Mode::clipboard);
        search->setQuery(QStringLiteral("mot"));
        entry(menu, "statusSearchAction")->trigger();
        QCOMPARE(search->mode(), SearchModel::Mode::notes);
        QCOMPARE(search->query(), QString());
        QVERIFY(delegate->panel()->panel()->isVisible());
    }

    void capture()
    {
        auto delegate = make();
        delegate->launch();
        delegate->screenCapture()->setAlertPresenter([](const QString &, const QString &) {});
        entry(delegate->statusItem()->menu(), "statusCaptureAction")->trigger();
        QVERIFY(delegate->screenCapture()->isCapturing());
        QVERIFY(m_fixture->regionTool->isSelecting());
        m_fixture->regionTool->failure = QStringLiteral("annule");
        m_fixture->regionTool->finish();
        QTRY_VERIFY(!delegate->screenCapture()->isCapturing());
    }

    // The open dialog runs its own event loop, in which the menu may be
    // rebuilt (here: the layout changes): the chosen entry's action lives
    // until its handler returns, and the chosen file opens.
    void openFileSurvivesARebuild()
    {
        auto delegate = make();
        delegate->launch();
        const QString file = path(QStringLiteral("lisez-moi.txt"));
        QVERIFY(TestSupport::writeFile(file, "bonjour\n"));
        QMenu *menu = delegate->statusItem()->menu();
        QPointer<QAction> chosen;
        bool aliveInDialog = false;
        DocumentPrompts prompts = delegate->documents().prompts();
        prompts.chooseFiles = [&](QWidget *) {
            chosen = entry(menu, "statusOpenAction");
            m_fixture->hotKeys->changeLayout();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInDialog = !chosen.isNull() && !menu->actions().contains(chosen.data());
            return QStringList{file};
        };
        delegate->documents().setPrompts(prompts);
        choose(menu, "statusOpenAction", 0);
        QVERIFY(aliveInDialog);
        QVERIFY(delegate->documents().documentForPath(file));
        QTRY_VERIFY(chosen.isNull());
    }

    // The settings window comes up with the time of the choice; the update
    // check is the one the user asked for.
    void settingsAndUpdates()
    {
        auto delegate = make();
        delegate->launch();
        QMenu *menu = delegate->statusItem()->menu();
        choose(menu, "statusSettingsAction", 777);
        QVERIFY(delegate->settingsWindow());
        QVERIFY(delegate->settingsWindow()->isVisible());
        QCOMPARE(m_fixture->windows->activations.last(), 777u);

        QSignalSpy toShow(delegate.get(), &AppDelegate::updateResultToShow);
        entry(menu, "statusCheckForUpdatesAction")->trigger();
        QCOMPARE(toShow.size(), 1);
        const auto result = toShow.first().first().value<Updater::Result>();
        QVERIFY(result.userInitiated);
        QCOMPARE(result.kind, Updater::Result::NoFeed);
    }

    // Quitting saves a pending edit and ends the loop with status 0.
    void quitSaves()
    {
        auto delegate = make();
        delegate->launch();
        delegate->notes().updateText(QStringLiteral("pas encore enregistré"));
        QVERIFY(delegate->notes().hasPendingSave());
        QTimer::singleShot(0, entry(delegate->statusItem()->menu(), "statusQuitAction"),
                           &QAction::trigger);
        QTimer timeout;
        connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        timeout.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(TestSupport::readFile(delegate->notes().filePath()).contains("pas encore"));
    }

    // Before launch there is no panel: showing and searching do nothing,
    // and a new note is still made.
    void withoutPanel()
    {
        auto delegate = make();
        StatusItemController status(delegate.get());
        QMenu *menu = status.menu();
        entry(menu, "statusShowAction")->trigger();
        entry(menu, "statusSearchAction")->trigger();
        entry(menu, "statusClipboardAction")->trigger();
        QVERIFY(!delegate->panel());
        QVERIFY(m_fixture->windows->activations.isEmpty());
        delegate->notes().updateText(QStringLiteral("avant"));
        entry(menu, "statusNewNoteAction")->trigger();
        QCOMPARE(delegate->notes().stack().count(), 2);
    }

    // The controller does not keep the delegate: once it is gone the menu
    // is empty, and an entry built before does nothing.
    void delegateGone()
    {
        auto delegate = make();
        delegate->launch();
        StatusItemController status(delegate.get());
        QMenu *menu = status.menu();
        QCOMPARE(menu->actions().size(), 12);
        QAction *pin = entry(menu, "statusPinOnTopAction");
        QAction *quit = entry(menu, "statusQuitAction");
        delegate.reset();
        pin->trigger();
        quit->trigger();
        open(menu);
        QVERIFY(menu->actions().isEmpty());
        QVERIFY(!status.trayIcon()->icon().isNull());
    }
};

QTEST_MAIN(TestStatusItemController)
#include "tst_statusitemcontroller.moc"
