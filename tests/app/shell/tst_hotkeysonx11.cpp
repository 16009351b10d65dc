// The hot keys end to end on a private Xvfb server: the settings, the
// registration, the X11 grabs and the shortcut recorder together, with keys
// typed by xdotool and a second X connection playing another program.
#include "app/services/AppSettings.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/shell/HotKeyRegistrar.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;

namespace {

QString display;
const QString registeredAltA = u"Raccourci global enregistre : Alt+A"_s;

void run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    QVERIFY2(p.waitForFinished(30000), qPrintable(program));
    QCOMPARE(p.exitCode(), 0);
}

void xdotoolKey(const QStringList &keys)
{
    run(u"xdotool"_s, QStringList{u"key"_s} + keys);
}

void setLayout(const QString &layout)
{
    run(u"setxkbmap"_s, {u"-display"_s, display, u"-rules"_s, u"evdev"_s, u"-model"_s, u"pc105"_s,
                         u"-layout"_s, layout});
}

// Another program grabbing keys on its own connection.
class OtherClient {
public:
    OtherClient() : m_c(xcb_connect(qPrintable(display), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_c); }

    // The server's error code, 0 when the grab succeeded.
    int grab(quint8 keycode, quint16 modifiers)
    {
        xcb_generic_error_t *error =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 0, m_root, modifiers, keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    void ungrab(quint8 keycode, quint16 modifiers)
    {
        xcb_request_check(m_c, xcb_ungrab_key_checked(m_c, keycode, m_root, modifiers));
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

// X key codes (evdev + 8) of us-layout keys.
constexpr quint8 xKeyA = 38, xKeyK = 45, xKeyF5 = 71;

// Messages of the "app" category.
QStringList appLog;
QtMessageHandler previousHandler = nullptr;
void logHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (QLatin1StringView(context.category) == "app"_L1) appLog << text;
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
        xdotoolKey(keys + QStringList{u"super+F5"_s});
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
        previousHandler = qInstallMessageHandler(logHandler);
        setLayout(u"us"_s);
    }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void showHideKeyFollowsTheLayout()
    {
        appLog.clear();
        auto app = launch();
        QVERIFY(appLog.contains(registeredAltA));
        QCOMPARE(app->settings.hotKeyError(), std::nullopt);
        QCOMPARE(app->settings.captureHotKeyError(), std::nullopt);
        xdotoolKey({u"alt+a"_s});
        QTRY_COMPARE(app->showHide.count(), 1);
        QVERIFY(app->showHide.front().front().toUInt() != 0);

        // "a" and "q" swap places between the two layouts: the grab follows
        // "a", and the key that typed "a" before does nothing.
        for (const QString &layout : {u"fr"_s, u"us"_s}) {
            appLog.clear();
            setLayout(layout);
            settle(*app);
            QVERIFY(appLog.contains(registeredAltA));
            const qsizetype before = app->showHide.count();
            typeThenMarker(*app, {u"alt+q"_s});
            QCOMPARE(app->showHide.count(), before);
            xdotoolKey({u"alt+a"_s});
            QTRY_COMPARE(app->showHide.count(), before + 1);
        }
    }

    void keyHeldByAnotherProgram()
    {
        OtherClient other;
        QCOMPARE(other.grab(xKeyA, XCB_MOD_MASK_1), 0);
        appLog.clear();
        auto app = launch();
        QCOMPARE(app->settings.hotKeyError(),
                 u"Alt+A est indisponible (RegisterEventHotKey 10) : un autre logiciel "
                 u"l\u2019utilise peut-etre."_s);
        QVERIFY(appLog.contains(u"Echec du raccourci global : RegisterEventHotKey 10"_s));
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
        OtherClient other;
        QTRY_COMPARE(other.grab(xKeyA, XCB_MOD_MASK_1), 0);
        other.ungrab(xKeyA, XCB_MOD_MASK_1);

        xdotoolKey({u"ctrl+alt+k"_s});
        QTRY_VERIFY(!recorder->isRecording());
        const KeyShortcut ctrlAltK{40, M::command | M::option};
        QCOMPARE(app->settings.hotKey(), std::optional(ctrlAltK));
        QCOMPARE(fired.count(), 0);
        app->store.sync();
        QVERIFY(TestSupport::readFile(app->store.fileName())
                    .contains(R"({\"keyCode\":40,\"modifiers\":2304})"));

        // Then the new key is the one held (a probing grab that succeeded
        // would hold it itself, so it waits for the registration first).
        QTRY_VERIFY(appLog.contains(u"Raccourci global enregistre : Ctrl+Alt+K"_s));
        QCOMPARE(other.grab(xKeyK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), 10);
        QCOMPARE(other.grab(xKeyA, XCB_MOD_MASK_1), 0);
        xdotoolKey({u"ctrl+alt+k"_s});
        QTRY_COMPARE(app->showHide.count(), 1);
        QCOMPARE(fired.count(), 0);
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(&error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    display = server.display();
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestHotKeysOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeysonx11.moc"
