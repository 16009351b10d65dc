// The hot keys end to end on a private Xvfb server: the settings, the
// registration, the X11 grabs and the shortcut recorder together, with keys
// typed by xdotool and a second X connection playing another program.
#include "app/services/AppSettings.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/shell/HotKeyRegistrar.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "support/DesktopSession.h"
#include "support/OtherX11Client.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;
using TestSupport::setKeyboardLayouts;
using TestSupport::xdotool;

namespace {

const QString registeredAltA = u"Raccourci global enregistré : Alt+A"_s;

// X key codes (evdev + 8) of us-layout keys.
constexpr quint8 xKeyA = 38, xKeyK = 45, xKeyF5 = 71;

// Messages of the hot keys' category.
QStringList appLog;
QtMessageHandler previousHandler = nullptr;
void logHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (QLatin1StringView(context.category) == "ondrel.hotkeys"_L1) appLog << text;
    previousHandler(type, context, text);
}

} // namespace

class TestHotKeysOnX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    struct Application {
        QSettings store;
        X11KeyboardLayout layout;
        AppSettings settings;
        X11HotKeyService service;
        HotKeyRegistrar registrar;
        QSignalSpy showHide;
        QSignalSpy capture;

        explicit Application(const QString &path)
            : store(path, QSettings::IniFormat), settings(withCaptureKey(&store), layout),
              registrar(&service, &settings, layout),
              showHide(&registrar, &HotKeyRegistrar::showHideRequested),
              capture(&registrar, &HotKeyRegistrar::captureRequested)
        {}
    };

    // The capture key Super+F5 doubles as a marker: once its press arrived,
    // everything typed before it has been handled.
    static QSettings *withCaptureKey(QSettings *store)
    {
        store->setValue(u"captureHotKey"_s, u"{\"keyCode\":96,\"modifiers\":4096}"_s);
        return store;
    }

    std::unique_ptr<Application> launch()
    {
        auto app =
            std::make_unique<Application>(m_dir.filePath(u"settings-%1.conf"_s.arg(++m_files)));
        app->registrar.registerHotKeys();
        return app;
    }

    // Types `keys`, then the marker, and waits for the marker.
    void typeThenMarker(Application &app, const QStringList &keys)
    {
        const qsizetype before = app.capture.count();
        QVERIFY(xdotool(QStringList{u"key"_s} + keys + QStringList{u"super+F5"_s}));
        QTRY_COMPARE(app.capture.count(), before + 1);
    }

    // Until everything the server sent so far has been handled, including a
    // re-registration that a keyboard change asked for.
    void settle(Application &app)
    {
        typeThenMarker(app, {});
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(m_dir.isValid());
        // Its informational lines are off by default.
        QLoggingCategory::setFilterRules(u"ondrel.hotkeys.info=true"_s);
        previousHandler = qInstallMessageHandler(logHandler);
        QVERIFY(setKeyboardLayouts(u"us"_s));
    }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void showHideKeyFollowsTheLayout()
    {
        appLog.clear();
        auto app = launch();
        QVERIFY(appLog.contains(registeredAltA));
        QCOMPARE(app->settings.hotKeyError(), std::nullopt);
        QCOMPARE(app->settings.captureHotKeyError(), std::nullopt);
        QVERIFY(xdotool({u"key"_s, u"alt+a"_s}));
        QTRY_COMPARE(app->showHide.count(), 1);
        QVERIFY(app->showHide.front().front().toUInt() != 0);

        // "a" and "q" swap places between the two layouts: the grab follows
        // "a", and the key that typed "a" before does nothing.
        for (const QString &layout : {u"fr"_s, u"us"_s}) {
            appLog.clear();
            QVERIFY(setKeyboardLayouts(layout));
            settle(*app);
            QVERIFY(appLog.contains(registeredAltA));
            const qsizetype before = app->showHide.count();
            typeThenMarker(*app, {u"alt+q"_s});
            QCOMPARE(app->showHide.count(), before);
            QVERIFY(xdotool({u"key"_s, u"alt+a"_s}));
            QTRY_COMPARE(app->showHide.count(), before + 1);
        }
    }

    void keyHeldByAnotherProgram()
    {
        OtherX11Client other;
        QCOMPARE(other.grab(xKeyA, XCB_MOD_MASK_1), 0);
        appLog.clear();
        auto app = launch();
        const QString taken = u"Alt+A est indisponible : un autre programme l\u2019utilise déjà."_s;
        QCOMPARE(app->settings.hotKeyError(), std::optional(taken));
        QVERIFY(appLog.contains(taken));
        // The capture key is taken all the same.
        QCOMPARE(app->settings.captureHotKeyError(), std::nullopt);
        QCOMPARE(other.grab(xKeyF5, XCB_MOD_MASK_4), 10);
    }

    void recorderTakesTheKeysItRecords()
    {
        auto app = launch();
        appLog.clear();
        QWidget window;
        auto *recorder = new ShortcutRecorder(&app->settings, ShortcutRecorder::Setting::hotKey,
                                              u"Alt+A"_s, false, app->layout);
        auto *action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
        window.addAction(action);
        QSignalSpy fired(action, &QAction::triggered);
        (new QVBoxLayout(&window))->addWidget(recorder);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::mouseClick(recorder->findChild<QPushButton *>(u"recordButton"_s), Qt::LeftButton);
        QVERIFY(recorder->isRecording());
        // While it listens the global keys are free, for anyone.
        OtherX11Client other;
        QTRY_COMPARE(other.grab(xKeyA, XCB_MOD_MASK_1), 0);
        other.ungrab(xKeyA, XCB_MOD_MASK_1);

        QVERIFY(xdotool({u"key"_s, u"ctrl+alt+k"_s}));
        QTRY_VERIFY(!recorder->isRecording());
        const KeyShortcut ctrlAltK{40, M::command | M::option};
        QCOMPARE(app->settings.hotKey(), std::optional(ctrlAltK));
        QCOMPARE(fired.count(), 0);
        app->store.sync();
        QVERIFY(TestSupport::readFile(app->store.fileName())
                    .contains(R"({\"keyCode\":40,\"modifiers\":2304})"));

        // Then the new key is the one held (a probing grab that succeeded
        // would hold it itself, so it waits for the registration first).
        QTRY_VERIFY(appLog.contains(u"Raccourci global enregistré : Ctrl+Alt+K"_s));
        QCOMPARE(other.grab(xKeyK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), 10);
        QCOMPARE(other.grab(xKeyA, XCB_MOD_MASK_1), 0);
        QVERIFY(xdotool({u"key"_s, u"ctrl+alt+k"_s}));
        QTRY_COMPARE(app->showHide.count(), 1);
        QCOMPARE(fired.count(), 0);
    }
};

int main(int argc, char **argv)
{
    return DesktopSession::exec<QApplication, TestHotKeysOnX11>(
        argc, argv, DesktopSession::WindowManager::none);
}

#include "tst_hotkeysonx11.moc"
