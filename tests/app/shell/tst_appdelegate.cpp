#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateFixture.h"

#include "app/editor/PlainTextView.h"
#include "app/editor/ResultsColumn.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/NoteView.h"
#include "app/panel/SearchModel.h"
#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/services/ThemeStore.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppActions.h"
#include "app/shell/HotKeyRegistrar.h"
#include "app/shell/LoginItem.h"
#include "app/shell/ScreenCapture.h"
#include "core/calc/ECBRates.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A plain HTTP server on 127.0.0.1 that answers every request with one
// reference-rate document.
class RatesServer : public QObject {
public:
    explicit RatesServer(QByteArray document) : m_document(std::move(document))
    {
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  QByteArray::number(m_document.size()) +
                                  "\r\nConnection: close\r\n\r\n" + m_document);
                    socket->disconnectFromHost();
                });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
    }
    QUrl base() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
    QByteArray m_document;
};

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

    std::unique_ptr<DelegateFixture> m_fixture;

    QString path(const QString &name) const { return m_fixture->path(name); }

    std::unique_ptr<AppDelegate> make(const QVariantMap &stored = {})
    {
        return m_fixture->make(stored, {});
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
        QCOMPARE(window->windowTitle(), u"Reglages d’Ondrel");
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
        QVERIFY(m_fixture->hotKeys->press(HotKeyRegistrar::showHideID, 9));
        QCOMPARE(panel->panel()->isVisible(), !wasActive);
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
        QVERIFY(QFileInfo::exists(delegate->notes().filePath()));
        delegate->perform(NoteCommand::Search);
        delegate->perform(NoteCommand::Clipboard);
        QCOMPARE(delegate->notes().stack().count(), before + 1);
    }

    // Quitting saves a pending edit and ends the loop with status 0.
    void quitSaves()
    {
        auto delegate = make();
        delegate->launch();
        delegate->notes().updateText(QStringLiteral("pas encore enregistre"));
        QVERIFY(delegate->notes().hasPendingSave());
        QTimer::singleShot(0, delegate->actions().quit(), &QAction::trigger);
        QTimer timeout;
        connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        timeout.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(TestSupport::readFile(delegate->notes().filePath()).contains("pas encore"));
    }

    // The results in the panel follow the exchange rates without any edit:
    // cached rates at launch, a download with other rates, rates switched
    // off.
    void resultsFollowTheRates()
    {
        const CurrencyRates cached(QStringLiteral("2025-01-14"), QDateTime::currentDateTimeUtc(),
                                   {{QStringLiteral("USD"), 1.1}});
        QVERIFY(QDir().mkpath(path(QStringLiteral("default"))));
        QVERIFY(TestSupport::writeFile(path(QStringLiteral("default/rates.json")),
                                       ECBRates::encode(cached)));
        RatesServer server("<Cube><Cube time='2025-01-15'><Cube currency='USD' rate='1.2'/>"
                           "</Cube></Cube>");
        m_fixture->ratesBaseUrl = server.base();
        auto delegate = make({{"currencyRates", true}, {"calculations", true}});
        delegate->launch();
        PlainTextView *editor = delegate->panel()->textView();
        QVERIFY(editor);
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral("somme"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("10 EUR en USD"));
        QCOMPARE(editor->text(), QStringLiteral("somme\n10 EUR en USD"));
        QTRY_COMPARE(resultAt(*delegate, 6), std::optional(11.0));
        QTRY_COMPARE(footerSummary(*delegate), QStringLiteral("Somme  11"));

        delegate->rates().refreshNow();
        QTRY_COMPARE(resultAt(*delegate, 6), std::optional(12.0));
        QTRY_COMPARE(footerSummary(*delegate), QStringLiteral("Somme  12"));

        // Without rates the conversion is gone: the sum note shows the
        // line's own last number.
        delegate->settings().setCurrencyRates(false);
        QTRY_COMPARE(resultAt(*delegate, 6), std::optional(10.0));
        QTRY_COMPARE(footerSummary(*delegate), QStringLiteral("Somme  10"));
        QCOMPARE(editor->text(), QStringLiteral("somme\n10 EUR en USD"));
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
