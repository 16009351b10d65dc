#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateFixture.h"

#include "app/editor/NoteEditor.h"
#include "app/files/OndrelDocumentController.h"
#include "app/files/TextFileView.h"
#include "app/files/TextFileWindow.h"
#include "platform/session/PortalColorSchemeSource.h"
#include "support/FakeSettingsPortal.h"
#include "support/LocalHttpsServer.h"
#include "support/PrivateSessionBus.h"

#include "app/editor/PlainTextView.h"
#include "app/editor/ResultsColumn.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/NoteView.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"
#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/services/SystemAppearance.h"
#include "app/services/ThemeStore.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppActions.h"
#include "app/shell/HotKeyRegistrar.h"
#include "app/shell/LoginItem.h"
#include "app/shell/ScreenCapture.h"
#include "core/calc/EcbRates.h"
#include "support/DesktopStyle.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The result the panel's editor shows beside the line that starts at
// `lineStart`, as a number (its copy text), or none.
std::optional<double> resultAt(AppDelegate &delegate, qsizetype lineStart)
{
    const ResultsColumn *column = delegate.panel()->textView()->resultsColumn();
    for (const LineResult &result : column->results()) {
        if (result.line.location != lineStart) continue;
        bool ok = false;
        const double value = QLocale().toDouble(result.copyText, &ok);
        return ok ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

// The footer's summary as the panel shows it.
QString footerSummary(AppDelegate &delegate)
{
    const auto *button =
        delegate.panel()->noteView()->findChild<QPushButton *>(QStringLiteral("summaryButton"));
    return button && !button->isHidden() ? button->text() : QString();
}

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

    static bool isDark(const QColor &color) { return color.lightness() < 128; }
    static bool isDark(const QPalette &palette) { return isDark(palette.color(QPalette::Window)); }

    std::unique_ptr<DelegateFixture> m_fixture;

    QString path(const QString &name) const { return m_fixture->path(name); }

    std::unique_ptr<AppDelegate> make(const QVariantMap &stored = {})
    {
        return m_fixture->make(stored, {});
    }

    // The window of a file `name` holding `bytes`, opened as the file
    // manager asks; null when none opened.
    TextFileWindow *openFile(AppDelegate &delegate, const QString &name, const QByteArray &bytes)
    {
        const QString file = path(name);
        if (!TestSupport::writeFile(file, bytes)) return nullptr;
        delegate.openRequested({file});
        return delegate.documents().windows().value(0);
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<DelegateFixture>(); }

    void launchRunsTheStepsInOrder()
    {
        auto delegate = make();
        QVERIFY(delegate->completedSteps().isEmpty());
        delegate->launch();
        QCOMPARE(
            delegate->completedSteps(),
            (QStringList{"createNotesAndThemes", "createPanel", "connectPanelCommands",
                         "createStatusItem", "followCurrencyRates", "startRates",
                         "subscribeCurrencyRates", "applyClipboardLimit", "applyClipboardEnabled",
                         "subscribeClipboardHistory", "subscribeClipboardLimit", "connectActions",
                         "connectExit", "createScreenCapture", "createHotKeys", "showPanel",
                         "registerHotKeys"}));
        // The notes follow the variable, the themes sit beside them, the
        // rate cache stays where it was given.
        QCOMPARE(delegate->notes().filePath(), path(QStringLiteral("elsewhere/notes.json")));
        QCOMPARE(delegate->themes().directory(), path(QStringLiteral("elsewhere/Themes")));
        QCOMPARE(delegate->rates().cacheFile(), path(QStringLiteral("default/rates.json")));
    }

    // The stored preferences reach the services at launch.
    void launchAppliesTheSettings_data()
    {
        QTest::addColumn<bool>("currencyRates");
        QTest::addColumn<bool>("clipboardHistory");
        QTest::addColumn<int>("clipboardLimit");
        QTest::newRow("all off") << false << false << 20;
        QTest::newRow("all on") << true << true << 50;
    }
    void launchAppliesTheSettings()
    {
        QFETCH(bool, currencyRates);
        QFETCH(bool, clipboardHistory);
        QFETCH(int, clipboardLimit);
        auto delegate = make({{"currencyRates", currencyRates},
                              {"clipboardHistory", clipboardHistory},
                              {"clipboardLimit", clipboardLimit}});
        QVERIFY(!delegate->clipboard().isEnabled());
        QVERIFY(!delegate->rates().enabled());
        delegate->launch();
        QCOMPARE(delegate->rates().enabled(), std::optional(currencyRates));
        QCOMPARE(delegate->clipboard().isEnabled(), clipboardHistory);
        QCOMPARE(delegate->clipboard().history().limit(), clipboardLimit);
    }

    // Each assignment after launch, and what the services saw. The
    // settings announce a value before their getter holds it, so a
    // subscription that read the getter would lag one step behind.
    void subscriptions()
    {
        auto delegate = make();
        delegate->launch();
        AppSettings &settings = delegate->settings();
        QSignalSpy rates(&delegate->rates(), &CurrencyRatesService::enabledChanged);
        QSignalSpy clipboard(&delegate->clipboard(), &ClipboardMonitor::enabledChanged);

        settings.setCurrencyRates(true);
        settings.setCurrencyRates(true);
        QCOMPARE(delegate->rates().enabled(), std::optional(true));
        settings.setCurrencyRates(false);
        QCOMPARE(delegate->rates().enabled(), std::optional(false));
        QCOMPARE(rates.size(), 2);

        settings.setClipboardHistory(true);
        QVERIFY(delegate->clipboard().isEnabled());
        settings.setClipboardHistory(true);
        settings.setClipboardHistory(false);
        QVERIFY(!delegate->clipboard().isEnabled());
        // The repeated "on" never reached the monitor.
        QCOMPARE(clipboard.size(), 2);

        settings.setClipboardLimit(10);
        QCOMPARE(delegate->clipboard().history().limit(), 10);
        settings.setClipboardLimit(50);
        QCOMPARE(delegate->clipboard().history().limit(), 50);
    }

    // The taskbar entry follows the announced value at once; a repeated
    // value asks nothing more of the window manager.
    void taskbarEntry()
    {
        auto delegate = make({{"showInDock", true}});
        delegate->launch();
        QTRY_VERIFY(delegate->panel()->panel()->isVisible());
        const qsizetype before = m_fixture->windows->stateCalls.size();
        delegate->settings().setShowInDock(false);
        QCOMPARE(m_fixture->windows->stateCalls.size(), before + 1);
        QVERIFY(m_fixture->windows->stateCalls.last().skipTaskbar);
        delegate->settings().setShowInDock(false);
        QCOMPARE(m_fixture->windows->stateCalls.size(), before + 1);
        delegate->settings().setShowInDock(true);
        QVERIFY(!m_fixture->windows->stateCalls.last().skipTaskbar);
    }

    // Ctrl+, and showSettings() give one window, kept when closed, brought
    // forward with the caller's time.
    void settingsWindow()
    {
        auto delegate = make();
        delegate->launch();
        QVERIFY(!delegate->settingsWindow());
        delegate->actions().settings()->trigger();
        SettingsWindow *window = delegate->settingsWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"Réglages d’Ondrel");
        window->close();
        QVERIFY(!window->isVisible());
        delegate->showSettings(4242);
        QCOMPARE(delegate->settingsWindow(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(m_fixture->windows->activations.last(), 4242u);
        // The application's keys are there too.
        QVERIFY(window->actions().contains(delegate->actions().quit()));
    }

    // The panel comes up at launch; search and clipboard open its overlay;
    // the capture runs from the menu and the panel's callback;
    // the show/hide hot key toggles the panel.
    void panelAndHotKeys()
    {
        auto delegate = make();
        delegate->launch();
        NotePanelController *panel = delegate->panel();
        QVERIFY(panel);
        QVERIFY(panel->panel()->isVisible());
        // The show/hide key; the capture key has none by default.
        QCOMPARE(m_fixture->hotKeys->registrations(), 1);

        delegate->perform(NoteCommand::Search);
        QVERIFY(panel->search()->isActive());
        QCOMPARE(panel->search()->mode(), SearchModel::Mode::notes);
        delegate->perform(NoteCommand::Clipboard);
        QCOMPARE(panel->search()->mode(), SearchModel::Mode::clipboard);

        QStringList alerts;
        delegate->screenCapture()->setAlertPresenter(
            [&alerts](const QString &message, const QString &) { alerts << message; });
        panel->onPanelCommand(NoteCommand::CaptureText);
        QVERIFY(delegate->screenCapture()->isCapturing());
        QVERIFY(m_fixture->regionTool->isSelecting());
        m_fixture->regionTool->failure = QStringLiteral("annule");
        m_fixture->regionTool->finish();
        QTRY_VERIFY(!delegate->screenCapture()->isCapturing());
        delegate->perform(NoteCommand::CaptureText);
        QVERIFY(delegate->screenCapture()->isCapturing());
        m_fixture->regionTool->finish();
        QTRY_VERIFY(!delegate->screenCapture()->isCapturing());

        panel->panel()->activateWindow();
        QTRY_VERIFY(panel->panel()->isVisible());
        const bool wasActive = panel->panel()->isActiveWindow();
        QVERIFY(m_fixture->hotKeys->press(HotKeyRegistrar::showHideId, 9));
        QCOMPARE(panel->panel()->isVisible(), !wasActive);
    }

    // A capture with the search overlay open closes it and inserts the
    // text into the note with the editor focused; the search field gets
    // nothing.
    void captureWithOverlayOpen()
    {
        auto delegate = make();
        delegate->launch();
        NotePanelController *panel = delegate->panel();
        delegate->notes().updateText(QStringLiteral("Courses"));
        PlainTextView *editor = panel->textView();
        QTRY_COMPARE(editor->text(), QStringLiteral("Courses"));
        editor->moveCursor(QTextCursor::End);
        delegate->perform(NoteCommand::Search);
        SearchView *overlay = panel->noteView()->searchView();
        QTRY_VERIFY(overlay->field()->hasFocus());

        QImage screenshot(40, 20, QImage::Format_RGB32);
        screenshot.fill(Qt::white);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        screenshot.save(&png, "PNG");
        m_fixture->regionTool->image = png.data();
        m_fixture->recognizer->result.text = QStringLiteral("lait");
        delegate->captureText();
        m_fixture->regionTool->finish();
        QTRY_VERIFY(!delegate->screenCapture()->isCapturing());

        QVERIFY(!panel->search()->isActive());
        QVERIFY(overlay->isHidden());
        // The editor is the panel's focus (offscreen, a window shown again is
        // not activated again, so it is not the application's).
        QTRY_COMPARE(panel->panel()->focusWidget(), editor);
        QCOMPARE(delegate->notes().stack().current().text, QStringLiteral("Courses\nlait"));
        QCOMPARE(editor->text(), QStringLiteral("Courses\nlait"));
        QVERIFY(overlay->field()->text().isEmpty());
    }

    // Off X11 (here the offscreen platform) the program still has its hot
    // key service, which refuses every key: the settings window says why
    // under the recorder.
    void hotKeysOffX11()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        AppDelegate::Environment system = AppDelegate::systemEnvironment();
        QVERIFY(system.hotKeyService);
        m_fixture->hotKeyService = std::move(system.hotKeyService);
        auto delegate = m_fixture->make({}, {{0, QStringLiteral("a")}});
        delegate->launch();
        const QString why = QStringLiteral("Raccourci indisponible : les raccourcis globaux "
                                           "demandent une session X11 ou XWayland.");
        QVERIFY(delegate->settings().hotKeyError().value_or(QString()).startsWith(why));
        delegate->showSettings();
        auto *line = delegate->settingsWindow()->findChild<QLabel *>(QStringLiteral("hotKeyError"));
        QVERIFY(line);
        QVERIFY(line->isVisible());
        QVERIFY2(line->text().startsWith(why), qPrintable(line->text()));
    }

    // The "Système" theme follows the desktop's colour scheme, read from the
    // settings portal at launch and followed live: the panel with its
    // footer and overlay, a text-file window and the settings window turn
    // dark and light with it, their editors' colours too.
    void systemThemeFollowsTheDesktop()
    {
        PrivateSessionBus bus;
        QString error;
        if (!bus.start(&error)) QSKIP(qPrintable(error));
        FakeSettingsPortal portal;
        portal.colorScheme = uint(1);
        QVERIFY(portal.serve(bus.connect(QStringLiteral("portal"))));
        const QPalette platform = QApplication::palette();
        QVERIFY(!isDark(platform));
        // Made before anything in this process names the type QDBusVariant,
        // as at start-up.
        m_fixture->colorScheme =
            std::make_unique<PortalColorSchemeSource>(bus.connect(QStringLiteral("ondrel")));
        auto delegate = make();
        delegate->launch();
        NotePanelController *panel = delegate->panel();
        TextFileWindow *window = openFile(*delegate, QStringLiteral("a.json"), "{}\n");
        QVERIFY(window);
        delegate->showSettings();
        const QList<const QWidget *> shown{
            panel->panel(),
            panel->noteView(),
            panel->noteView()->findChild<QWidget *>(QStringLiteral("footer")),
            panel->noteView()->searchView(),
            window,
            delegate->settingsWindow()};
        for (const QWidget *w : shown)
            QVERIFY2(w, "every window and part is there");
        const QList<const PlainTextView *> editors{panel->textView(),
                                                   window->currentView()->editor()->textView()};
        auto everything = [&](bool dark) {
            for (const QWidget *w : shown)
                if (isDark(w->palette()) != dark ||
                    isDark(w->palette().color(QPalette::WindowText)) == dark)
                    return false;
            for (const PlainTextView *e : editors)
                if (e->editorPalette().isDark() != dark ||
                    isDark(e->editorPalette().text()) == dark)
                    return false;
            return true;
        };
        QTRY_VERIFY(everything(true));
        QVERIFY(portal.changeColorScheme(2));
        QTRY_VERIFY(everything(false));
        QVERIFY(portal.changeColorScheme(1));
        QTRY_VERIFY(everything(true));
        // Another theme than "Système" keeps its own appearance.
        delegate->settings().setThemeID(QStringLiteral("paper"));
        QTRY_VERIFY(!isDark(panel->panel()->palette()));
        QVERIFY(isDark(window->palette()));
        delegate.reset();
        QCOMPARE(QApplication::palette(), platform);
    }

    // With no preference from the desktop, the panel's "Système" look
    // follows the platform's palette while the program runs: a new desktop
    // theme, light or dark, reaches the panel, the settings and the editor.
    void systemThemeFollowsThePlatform()
    {
        QApplication::setStyle(new DesktopStyle(QColor(0xf8, 0xf8, 0xf8)));
        DesktopStyle::followPlatform();
        const auto restore = qScopeGuard([] {
            QApplication::setStyle(QStringLiteral("Fusion"));
            DesktopStyle::followPlatform();
        });
        auto delegate = make();
        delegate->launch();
        NotePanelController *panel = delegate->panel();
        delegate->showSettings();
        const QWidget *settings = delegate->settingsWindow();
        auto windowOf = [](const QWidget *w) { return w->palette().color(QPalette::Window); };
        QTRY_COMPARE(windowOf(settings), QColor(0xf8, 0xf8, 0xf8));
        const QColor panelBefore = windowOf(panel->panel());

        // Another light theme: the panel's colours change with it.
        DesktopStyle::setDesktop(QColor(0xd8, 0xe4, 0xf0));
        QTRY_COMPARE(windowOf(settings), QColor(0xd8, 0xe4, 0xf0));
        QTRY_VERIFY(windowOf(panel->panel()) != panelBefore);
        QVERIFY(!isDark(panel->panel()->palette()));

        // A dark theme: everything turns dark, the editor's text too.
        DesktopStyle::setDesktop(QColor(0x20, 0x22, 0x26));
        QTRY_VERIFY(isDark(panel->panel()->palette()));
        QTRY_VERIFY(isDark(settings->palette()));
        QVERIFY(panel->textView()->editorPalette().isDark());
        QVERIFY(!isDark(panel->textView()->editorPalette().text()));
    }

    // The menus of a text-file window open with Alt and their letter, and
    // their entries take theirs: Alt+F then E saves the file.
    void menuMnemonics()
    {
        auto delegate = make();
        delegate->launch();
        TextFileWindow *window = openFile(*delegate, QStringLiteral("a.txt"), "a\n");
        QVERIFY(window);
        const QString file = path(QStringLiteral("a.txt"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        PlainTextView *text = window->currentView()->editor()->textView();
        QTRY_VERIFY(text->hasFocus());
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("b"));
        QTest::keyClick(text, Qt::Key_F, Qt::AltModifier);
        auto *menu = window->findChild<QMenu *>(QStringLiteral("fileMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_E);
        QTRY_COMPARE(TestSupport::readFile(file), QByteArray("a\nb"));
        QVERIFY(!menu->isVisible());
    }

    // Stack commands change the notes and save at once, then bring the
    // panel up.
    void perform()
    {
        auto delegate = make();
        delegate->launch();
        delegate->notes().updateText(QStringLiteral("une note"));
        const qsizetype before = delegate->notes().stack().count();
        delegate->actions().noteCommand(NoteCommand::NewNote)->trigger();
        QCOMPARE(delegate->notes().stack().count(), before + 1);
        QVERIFY(!delegate->notes().hasPendingSave());
        QTRY_VERIFY(QFileInfo::exists(delegate->notes().filePath()));
        delegate->perform(NoteCommand::Search);
        delegate->perform(NoteCommand::Clipboard);
        QCOMPARE(delegate->notes().stack().count(), before + 1);
    }

    // Quitting saves a pending edit and ends the loop with status 0.
    void quitSaves()
    {
        auto delegate = make();
        delegate->launch();
        delegate->notes().updateText(QStringLiteral("pas encore enregistré"));
        QVERIFY(delegate->notes().hasPendingSave());
        QTimer::singleShot(0, delegate->actions().quit(), &QAction::trigger);
        QTimer timeout;
        connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        timeout.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(TestSupport::readFile(delegate->notes().filePath()).contains("pas encore"));
    }

    // A first start, with the usual umask, leaves nothing that others can
    // read: the notes folder is 0700; the notes file, the preferences and
    // the update state 0600, in a 0700 folder.
    void freshStartIsPrivate()
    {
        const mode_t umaskBefore = ::umask(022);
        const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            ::umask(umaskBefore);
            qputenv("XDG_CONFIG_HOME", configBefore);
        });
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           path(QStringLiteral("config")));
        const auto mode = [this](const char *name) {
            return TestSupport::fileMode(path(QLatin1StringView(name)));
        };

        m_fixture->userStores = true;
        auto delegate = make();
        delegate->launch();
        delegate->notes().updateText(QStringLiteral("rien que pour moi"));
        delegate->notes().saveNow();
        delegate->settings().setPinOnTop(true);
        delegate->settings().defaults()->sync();
        QCOMPARE(mode("elsewhere"), 0700u);
        QCOMPARE(mode("elsewhere/notes.json"), 0600u);
        QVERIFY(TestSupport::readFile(path(QStringLiteral("elsewhere/notes.json")))
                    .contains("rien que pour moi"));
        QCOMPARE(mode("config/Ondrel"), 0700u);
        QCOMPARE(mode("config/Ondrel/Ondrel.conf"), 0600u);
        QVERIFY(TestSupport::readFile(path(QStringLiteral("config/Ondrel/Ondrel.conf")))
                    .contains("pinOnTop=true"));
        QCOMPARE(mode("config/Ondrel/Updates.conf"), 0600u);
    }

    // One writer per notes file: a second delegate on the same file, as a
    // program started from another instance folder would be, shows the
    // notes read-only with the holder named, and nothing it does reaches
    // the file; the first saves on.
    void notesFileHasOneWriter()
    {
        auto first = make();
        first->launch();
        first->notes().updateText(QStringLiteral("- écrite par la première"));
        first->notes().saveNow();
        const QString file = first->notes().filePath();
        const QByteArray saved = TestSupport::readFile(file);
        QVERIFY(saved.contains("- écrite par la première"));

        auto second = make();
        second->launch();
        QCOMPARE(second->notes().stack().current().text, u"- écrite par la première");
        const QString line = QStringLiteral("Les notes sont ouvertes par un autre Ondrel (machine "
                                            "%1, processus %2) : enregistrement désactivé.")
                                 .arg(QSysInfo::machineHostName())
                                 .arg(QCoreApplication::applicationPid());
        auto *shown =
            second->panel()->panel()->findChild<QLabel *>(QStringLiteral("persistenceErrorLabel"));
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->text(), line);
        PlainTextView *view = second->panel()->textView();
        QVERIFY(view->isReadOnly());
        view->setFocus();
        QTest::keyClicks(view, "x");
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(second->notes().stack().current().text, u"- écrite par la première");

        // Commands, an edit from elsewhere, a save asked for, quitting.
        second->perform(NoteCommand::NewNote);
        second->notes().updateText(QStringLiteral("jamais enregistrée"));
        second->notes().saveNow();
        QVERIFY(!second->notes().hasPendingSave());
        second->quit();
        QCOMPARE(TestSupport::readFile(file), saved);
        second.reset();

        // The first's lock stayed, private; it saves as before.
        const QString lockFile = NotesFileLock::lockFileFor(file);
        QCOMPARE(TestSupport::fileMode(lockFile), 0600u);
        first->notes().updateText(QStringLiteral("encore la première"));
        first->notes().saveNow();
        QVERIFY(TestSupport::readFile(file).contains("encore la première"));
        first.reset();
        QVERIFY(!QFileInfo::exists(lockFile));
    }

    // The second process becomes the writer once the first has quit: when
    // its panel is activated it takes the lock, reads again the notes that
    // the first saved meanwhile, leaves read-only mode, says so, and what
    // is then typed reaches the file.
    void readOnlyUntilTheLockIsFree()
    {
        auto first = make();
        first->launch();
        first->notes().updateText(QStringLiteral("avant"));
        first->notes().saveNow();
        auto second = make();
        second->launch();
        PlainTextView *view = second->panel()->textView();
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->text(), QStringLiteral("avant"));
        first->notes().updateText(QStringLiteral("après"));
        first->quit();
        first.reset();

        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!second->panel()->panel()->isActiveWindow());
        second->panel()->panel()->activateWindow();
        QTRY_VERIFY(!view->isReadOnly());
        QCOMPARE(view->text(), QStringLiteral("après"));
        auto *shown =
            second->panel()->panel()->findChild<QLabel *>(QStringLiteral("persistenceErrorLabel"));
        QVERIFY(shown);
        QTRY_COMPARE(shown->text(), QStringLiteral("Enregistrement réactivé : le fichier de notes "
                                                   "avait changé, il a été relu."));
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, QStringLiteral(" tout"));
        second->quit();
        QVERIFY(TestSupport::readFile(second->notes().filePath()).contains("après tout"));
        QVERIFY(shown->text().isEmpty());
    }

    // A notes file that cannot be read is moved aside by the lock's holder
    // only; the lock beside it leaves the themes and the backup names alone.
    void unreadableNotesAndTheLock()
    {
        const QString file = path(QStringLiteral("elsewhere/notes.json"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(TestSupport::writeFile(file, "{ illisible"));
        {
            const NotesFileLock held(file);
            QVERIFY(held.isHeld());
            auto reader = make();
            reader->launch();
            QVERIFY(!reader->notes().canSave());
            QCOMPARE(TestSupport::readFile(file), QByteArray("{ illisible"));
            QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files),
                     QStringList({"notes.json", "notes.json.lock"}));
        }
        auto writer = make();
        writer->launch();
        QVERIFY(writer->notes().canSave());
        QVERIFY(writer->notes().persistenceError().contains(QStringLiteral("illisible")));
        const QStringList files = QDir(QFileInfo(file).path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(QStringLiteral("notes.json.lock")));
        QVERIFY2(
            files.filter(QRegularExpression(R"(^notes\.unreadable-\d{8}-\d{6}\.json$)")).size() ==
                1,
            qPrintable(files.join(u',')));
        QCOMPARE(writer->themes().directory(), path(QStringLiteral("elsewhere/Themes")));
    }

    // The results in the panel follow the exchange rates without any edit:
    // cached rates at launch, a download with other rates, rates switched
    // off. Without rates the conversion is gone: a plain note shows nothing
    // beside the line, a sum note the line's own last number.
    void resultsFollowTheRates_data()
    {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<std::optional<double>>("withoutRates");
        QTest::addColumn<QString>("summaryPrefix");
        QTest::newRow("plain note") << QString() << std::optional<double>() << QString();
        QTest::newRow("sum note") << QStringLiteral("somme\n") << std::optional(10.0)
                                  << QStringLiteral("Somme  ");
    }
    void resultsFollowTheRates()
    {
        QFETCH(QString, firstLine);
        QFETCH(std::optional<double>, withoutRates);
        QFETCH(QString, summaryPrefix);
        const auto summary = [&](const char *value) {
            return summaryPrefix.isEmpty() ? QString() : summaryPrefix + QLatin1StringView(value);
        };
        const CurrencyRates cached(QStringLiteral("2025-01-14"), QDateTime::currentDateTimeUtc(),
                                   {{QStringLiteral("USD"), 1.1}});
        QVERIFY(QDir().mkpath(path(QStringLiteral("default"))));
        QVERIFY(TestSupport::writeFile(path(QStringLiteral("default/rates.json")),
                                       EcbRates::encode(cached)));
        LocalHttpsServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.setResponse(LocalHttpsServer::ok(
            "<Cube><Cube time='2025-01-15'><Cube currency='USD' rate='1.2'/></Cube></Cube>",
            "text/xml"));
        m_fixture->rates.baseUrl = server.url(QString());
        m_fixture->rates.tls = server.clientTls();
        auto delegate = make({{"currencyRates", true}, {"calculations", true}});
        delegate->launch();
        PlainTextView *editor = delegate->panel()->textView();
        QVERIFY(editor);
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        if (!firstLine.isEmpty()) {
            QTest::keyClicks(editor, firstLine.chopped(1));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QTest::keyClicks(editor, QStringLiteral("10 EUR en USD"));
        const QString text = firstLine + QStringLiteral("10 EUR en USD");
        QCOMPARE(editor->text(), text);
        const qsizetype line = firstLine.size();
        QTRY_COMPARE(resultAt(*delegate, line), std::optional(11.0));
        QTRY_COMPARE(footerSummary(*delegate), summary("11"));

        delegate->rates().refreshNow();
        QTRY_COMPARE(resultAt(*delegate, line), std::optional(12.0));
        QTRY_COMPARE(footerSummary(*delegate), summary("12"));

        delegate->settings().setCurrencyRates(false);
        QTRY_COMPARE(resultAt(*delegate, line), withoutRates);
        QTRY_COMPARE(footerSummary(*delegate), summary("10"));
        QCOMPARE(editor->text(), text);
    }

    // Without a feed, the menu's update check asks the program to say where
    // updates come from.
    void updateCheckWithoutFeed()
    {
        auto delegate = make();
        delegate->launch();
        QSignalSpy shown(&delegate->updater(), &Updater::checkFinished);
        QSignalSpy toShow(delegate.get(), &AppDelegate::updateResultToShow);
        delegate->actions().checkForUpdates()->trigger();
        QCOMPARE(toShow.size(), 1);
        QCOMPARE(toShow.first().first().value<Updater::Result>().kind, Updater::Result::NoFeed);
    }

    void loginItemOverTheSession()
    {
        auto delegate = make();
        QVERIFY(!delegate->loginItem().isEnabled());
        delegate->loginItem().setEnabled(true);
        QVERIFY(delegate->loginItem().isEnabled());
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
