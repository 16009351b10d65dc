/*
 * Tests HotKeyRegistrar against a fake hot-key service and a real xkb keymap, and once against the
 * X11 service with no display. Each test builds a Fixture of settings store, switchable layout,
 * AppSettings, fake service and registrar. It sets shortcuts and injected failures, then either
 * calls registerHotKeys or changes a setting and lets the event loop run the deferred pass.
 * Results are read three ways: the held keys rendered by heldText, the error strings stored in
 * AppSettings, and the lines AppLog catches from the "ondrel.hotkeys" category, whose info lines
 * initTestCase switches on.
 */
#include "app/shell/HotKeyRegistrar.h"

#include "app/services/AppSettings.h"
#include "fakes/FakeHotKeyService.h"
#include "fakes/FakeKeyboardLayout.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/XkbKeyboardLayout.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <xkbcommon/xkbcommon.h>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;
using Shortcut = std::optional<KeyShortcut>;

// Lets QTest data columns and QFETCH carry optional shortcuts and HotKeyError values.
Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(HotKeyError)

namespace {

// The expected labels come from registrar.label: in these tests option shows as Alt,
// command|option as Ctrl+Alt and control as Super, with the key name taken from the layout.
constexpr KeyShortcut altA{0, M::option};
constexpr KeyShortcut altAFr{12, M::option}; // the key that types "a" in French
constexpr KeyShortcut ctrlAltK{40, M::command | M::option};
constexpr KeyShortcut superF5{96, M::control};
// Starts with a space because it follows a key label; for example "Alt+A" + inUse is the whole
// message stored in the settings and logged.
const QString inUse = u" est indisponible : un autre programme l\u2019utilise déjà."_s;
const QString noX11 = u"Raccourci indisponible : les raccourcis globaux demandent une session X11 "
                      "ou XWayland."_s;
const QString sameAsShowHide = u"Identique au raccourci d\u2019affichage."_s;

// An xkb layout list whose active group a test switches, as a user
// switching between the layouts of "us,fr" does.
class SwitchableLayout final : public XkbKeyboardLayout {
public:
    // Compiles an evdev/pc105 keymap for a comma-separated layout list with no variant or options,
    // ignoring environment names so the host cannot change the rules; qFatal stops the run if the
    // list does not compile, since every expectation depends on it.
    explicit SwitchableLayout(const char *layouts)
        : m_context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES))
    {
        const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
        m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!m_keymap) qFatal("no keymap for %s", layouts);
    }
    ~SwitchableLayout() override
    {
        // The keymap is released before the context it was made in.
        xkb_keymap_unref(m_keymap);
        xkb_context_unref(m_context);
    }
    void setGroup(qint32 group) { m_group = group; }

protected:
    // Only the group varies; the other fields stay 0, so switching layout is simulated by setGroup
    // followed by the service's layout-change notice.
    std::optional<Current> current() const override { return Current{m_keymap, 0, 0, m_group}; }

private:
    xkb_context *m_context;
    xkb_keymap *m_keymap = nullptr;
    // Group 0 is the first layout of the list, so "us" for "us,fr"; setGroup(1) makes "fr" active.
    qint32 m_group = 0;
};

// The held keys as "id:keyCode:label", in id order.
QString heldText(const FakeHotKeyService &service, const HotKeyRegistrar &registrar)
{
    QStringList out;
    const auto held = service.held();
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        out << u"%1:%2:%3"_s.arg(it.key()).arg(it->keyCode).arg(registrar.label(*it));
    // Nothing held yields an empty string, which the "both taken" row and the recording test
    // expect.
    return out.join(u' ');
}

// Messages of the hot keys' category while it lives.
class AppLog {
public:
    // Keeps the previous handler for the destructor and clears the lines, so each AppLog holds
    // only messages from its own lifetime; the list is static because a Qt message handler is a
    // plain function with no object.
    AppLog() : m_previous(qInstallMessageHandler(handler)) { s_lines.clear(); }
    ~AppLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Messages from any other category are dropped.
        if (QLatin1StringView(context.category) != "ondrel.hotkeys"_L1) return;
        // Only info messages get "info: "; every other type, warnings included, is tagged "error:
        // ".
        s_lines << (type == QtInfoMsg ? u"info: "_s : u"error: "_s) + text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

class TestHotKeyRegistrar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the settings files, so each fixture, and each data row, starts from its own empty
    // settings.
    int m_files = 0;

    // Members are built in declaration order, so store and layout exist before AppSettings, and
    // service and settings exist before the registrar; destruction reverses this, so the registrar
    // goes first.
    struct Fixture {
        QSettings store;
        SwitchableLayout layout;
        AppSettings settings;
        FakeHotKeyService service;
        HotKeyRegistrar registrar;

        Fixture(const QString &path, const char *layouts)
            : store(path, QSettings::IniFormat), layout(layouts), settings(&store, layout),
              registrar(&service, &settings, layout)
        {}
        QString held() const { return heldText(service, registrar); }
    };

    std::unique_ptr<Fixture> fixture(const char *layouts = "us")
    {
        return std::make_unique<Fixture>(m_dir.filePath(u"settings-%1.conf"_s.arg(++m_files)),
                                         layouts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every settings path lives in this directory.
        QVERIFY(m_dir.isValid());
        // The informational lines are off by default; these tests read them.
        QLoggingCategory::setFilterRules(u"ondrel.hotkeys.info=true"_s);
    }

    // Registering, as every start and every change of keyboard map does,
    // writes nothing unless the category is switched on.
    void registrationIsQuietByDefault()
    {
        // Puts the category back to its defaults for this test only.
        QLoggingCategory::setFilterRules(QString());
        // Static because the capture-less lambda below must convert to a plain handler function.
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
        auto f = fixture();
        f->registrar.registerHotKeys();
        // A second pass must stay silent as well.
        f->registrar.registerHotKeys();
        qInstallMessageHandler(previous);
        // Rules and handler are restored before any comparison, so a failing check leaves the
        // later tests with the info lines on.
        QLoggingCategory::setFilterRules(u"ondrel.hotkeys.info=true"_s);
        QCOMPARE(f->held(), u"1:0:Alt+A"_s);
        QCOMPARE(messages, QStringList());
    }

    void registersFromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("layouts");
        QTest::addColumn<Shortcut>("hotKey");
        QTest::addColumn<Shortcut>("capture");
        QTest::addColumn<QList<KeyShortcut>>("taken");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("hotKeyError");
        QTest::addColumn<QString>("captureError");
        QTest::addColumn<QStringList>("log");

        const Shortcut none;
        const QList<KeyShortcut> noneTaken;
        const QString noError;
        const QString altATaken = u"Alt+A"_s + inUse;
        const QString f5Taken = u"Super+F5"_s + inUse;
        const QStringList logAltA{u"info: Raccourci global enregistré : Alt+A"_s};
        const QStringList logCtrlAltK{u"info: Raccourci global enregistré : Ctrl+Alt+K"_s};
        // The log says what the settings window says.
        const QStringList logFailed{u"error: "_s + altATaken};
        const Shortcut kCtrlAltK(ctrlAltK), kSuperF5(superF5), kAltA(altA);
        // Differs from altA only by an extra modifier bit, so the registrar treats it as another
        // shortcut, and both are held although both show as Alt+A.
        const Shortcut altA1(KeyShortcut{0, M::option | 0x1});
        // clang-format off
        QTest::newRow("default key")              << "us"_ba << none      << none      << noneTaken              << u"1:0:Alt+A"_s                     << noError   << noError        << logAltA;
        QTest::newRow("default key, French")      << "fr"_ba << none      << none      << noneTaken              << u"1:12:Alt+A"_s                    << noError   << noError        << logAltA;
        // No key in this layout types "a", so the default falls back to key code 0, labelled by
        // what that key types there.
        QTest::newRow("no key types a")           << "ru"_ba << none      << none      << noneTaken              << u"1:0:Alt+\u0424"_s                << noError   << noError        << QStringList{u"info: Raccourci global enregistré : Alt+\u0424"_s};
        QTest::newRow("chosen key and capture")   << "us"_ba << kCtrlAltK << kSuperF5  << noneTaken              << u"1:40:Ctrl+Alt+K 2:96:Super+F5"_s << noError   << noError        << logCtrlAltK;
        QTest::newRow("capture equal to chosen")  << "us"_ba << kCtrlAltK << kCtrlAltK << noneTaken              << u"1:40:Ctrl+Alt+K"_s               << noError   << sameAsShowHide << logCtrlAltK;
        QTest::newRow("capture equal to default") << "us"_ba << none      << kAltA     << noneTaken              << u"1:0:Alt+A"_s                     << noError   << sameAsShowHide << logAltA;
        QTest::newRow("capture differs by a bit") << "us"_ba << none      << altA1     << noneTaken              << u"1:0:Alt+A 2:0:Alt+A"_s           << noError   << noError        << logAltA;
        QTest::newRow("show/hide taken")          << "us"_ba << none      << kSuperF5  << QList{altA}            << u"2:96:Super+F5"_s                 << altATaken << noError        << logFailed;
        QTest::newRow("capture taken")            << "us"_ba << kCtrlAltK << kSuperF5  << QList{superF5}         << u"1:40:Ctrl+Alt+K"_s               << noError   << f5Taken        << logCtrlAltK;
        // With "fr" the default key is code 12, which altAFr makes fail, so nothing is held; only
        // the show/hide failure is logged.
        QTest::newRow("both taken")               << "fr"_ba << none      << kSuperF5  << QList{altAFr, superF5} << u""_s                              << altATaken << f5Taken        << logFailed;
        // clang-format on
    }
    void registersFromTheSettings()
    {
        QFETCH(QByteArray, layouts);
        QFETCH(Shortcut, hotKey);
        QFETCH(Shortcut, capture);
        QFETCH(QList<KeyShortcut>, taken);
        QFETCH(QString, held);
        QFETCH(QString, hotKeyError);
        QFETCH(QString, captureError);
        QFETCH(QStringList, log);
        auto f = fixture(layouts.constData());
        // Registering any taken shortcut fails with badAccess, which the registrar reports with
        // the inUse wording.
        for (const KeyShortcut &k : taken)
            f->service.failWith(k, {HotKeyError::Kind::register_, HotKeyError::badAccess});
        f->settings.setHotKey(hotKey);
        f->settings.setCaptureHotKey(capture);
        // Errors of an earlier pass are replaced.
        f->settings.setHotKeyError(u"old"_s);
        f->settings.setCaptureHotKeyError(u"old"_s);
        // Made after the setup, so only this registration pass is compared.
        AppLog appLog;
        f->registrar.registerHotKeys();
        QCOMPARE(f->held(), held);
        // No error becomes an empty string, so it matches noError.
        QCOMPARE(f->settings.hotKeyError().value_or(QString()), hotKeyError);
        QCOMPARE(f->settings.captureHotKeyError().value_or(QString()), captureError);
        QCOMPARE(appLog.lines(), log);
    }

    void reregistersOnLaterPassAfterChanges()
    {
        auto f = fixture();
        // Lets queued work from construction run; with no registration counted, the starting
        // values did not trigger a pass.
        QCoreApplication::processEvents();
        // The values current when it starts are not changes.
        QCOMPARE(f->service.registrations(), 0);
        f->registrar.registerHotKeys();
        QCOMPARE(f->held(), u"1:0:Alt+A"_s);

        f->settings.setHotKey(ctrlAltK);
        // A settings change does not register at once; the pass runs from the event loop, which
        // QTRY_COMPARE spins.
        QCOMPARE(f->held(), u"1:0:Alt+A"_s);
        QTRY_COMPARE(f->held(), u"1:40:Ctrl+Alt+K"_s);
        f->settings.setCaptureHotKey(superF5);
        QTRY_COMPARE(f->held(), u"1:40:Ctrl+Alt+K 2:96:Super+F5"_s);
        // Clearing the capture key releases it and its error.
        f->settings.setCaptureHotKey(ctrlAltK);
        // A capture key equal to the show/hide key is refused with sameAsShowHide.
        QTRY_COMPARE(f->settings.captureHotKeyError(), std::optional(sameAsShowHide));
        f->settings.setCaptureHotKey(std::nullopt);
        QTRY_COMPARE(f->settings.captureHotKeyError(), std::nullopt);
        QCOMPARE(f->held(), u"1:40:Ctrl+Alt+K"_s);
        // Clearing the chosen key falls back to the default.
        f->settings.setHotKey(std::nullopt);
        QTRY_COMPARE(f->held(), u"1:0:Alt+A"_s);
    }

    void releasesEverythingWhileRecording()
    {
        auto f = fixture();
        f->service.failWith(superF5, {HotKeyError::Kind::register_, HotKeyError::badAccess});
        f->settings.setCaptureHotKey(superF5);
        f->registrar.registerHotKeys();
        const std::optional<QString> captureError = f->settings.captureHotKeyError();
        QVERIFY(captureError);

        // Recording releases every key and clears the show/hide error but leaves the capture error
        // as it was.
        f->settings.setIsRecordingShortcut(true);
        QTRY_COMPARE(f->held(), u""_s);
        QCOMPARE(f->settings.hotKeyError(), std::nullopt);
        QCOMPARE(f->settings.captureHotKeyError(), captureError);
        // A new capture key is not taken while recording goes on.
        f->settings.setCaptureHotKey(ctrlAltK);
        // Gives any deferred pass its chance; while recording, nothing is taken.
        QCoreApplication::processEvents();
        QCOMPARE(f->held(), u""_s);
        QCOMPARE(f->settings.captureHotKeyError(), captureError);

        // The pass run when recording ends takes both keys, and the now-working capture key clears
        // its old error.
        f->settings.setIsRecordingShortcut(false);
        QTRY_COMPARE(f->held(), u"1:0:Alt+A 2:40:Ctrl+Alt+K"_s);
        QCOMPARE(f->settings.captureHotKeyError(), std::nullopt);
    }

    void layoutChanges_data()
    {
        QTest::addColumn<Shortcut>("hotKey");
        QTest::addColumn<int>("registrations");
        QTest::addColumn<QString>("heldAfter");
        // Switching "us,fr" to group 1 moves the default key to code 12, re-registering both keys;
        // a chosen key needs no new registration.
        QTest::newRow("default key follows the layout")
            << Shortcut() << 2 << u"1:12:Alt+A 2:96:Super+F5"_s;
        QTest::newRow("chosen key stays")
            << Shortcut(ctrlAltK) << 0 << u"1:40:Ctrl+Alt+K 2:96:Super+F5"_s;
    }
    void layoutChanges()
    {
        QFETCH(Shortcut, hotKey);
        QFETCH(int, registrations);
        QFETCH(QString, heldAfter);
        auto f = fixture("us,fr");
        f->settings.setHotKey(hotKey);
        f->settings.setCaptureHotKey(superF5);
        f->registrar.registerHotKeys();
        const int before = f->service.registrations();
        f->layout.setGroup(1);
        // Compared without spinning the loop, so the registrar answers the layout notice before
        // changeLayout returns.
        f->service.changeLayout();
        QCOMPARE(f->service.registrations() - before, registrations);
        QCOMPARE(f->held(), heldAfter);
    }

    void pressesReachTheirOwnSignal()
    {
        auto f = fixture();
        f->settings.setCaptureHotKey(superF5);
        f->registrar.registerHotKeys();
        QSignalSpy showHide(&f->registrar, &HotKeyRegistrar::showHideRequested);
        QSignalSpy capture(&f->registrar, &HotKeyRegistrar::captureRequested);
        // The second argument comes back as the signal's argument, and a press reaches only the
        // signal of its own id.
        QVERIFY(f->service.press(HotKeyRegistrar::showHideId, 1234));
        QCOMPARE(showHide.count(), 1);
        QCOMPARE(showHide.front().front().toUInt(), 1234u);
        QCOMPARE(capture.count(), 0);
        QVERIFY(f->service.press(HotKeyRegistrar::captureId, 99));
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.front().front().toUInt(), 99u);
        QCOMPARE(showHide.count(), 1);
    }

    void withoutX11EverythingElseWorks()
    {
        // Offscreen here: the X11 service has no display to grab keys on,
        // and no keymap names the keys. The session is the cause, whatever
        // the key: no key label, never a raw key code.
        QSettings store(m_dir.filePath(u"settings-offscreen.conf"_s), QSettings::IniFormat);
        // A fake layout with the real X11 service: offscreen, both keys are refused for the
        // session.
        FakeKeyboardLayout layout;
        AppSettings settings(&store, layout);
        X11HotKeyService service;
        HotKeyRegistrar registrar(&service, &settings, layout);
        settings.setCaptureHotKey(superF5);
        AppLog appLog;
        registrar.registerHotKeys();
        QCOMPARE(settings.hotKeyError(), std::optional(noX11));
        QCOMPARE(settings.captureHotKeyError(), std::optional(noX11));
        // One log line, although both keys carry the error.
        QCOMPARE(appLog.lines(), QStringList{u"error: "_s + noX11});
    }

    // Each cause of a refused key in the words of the system it runs on.
    void failureWords_data()
    {
        QTest::addColumn<HotKeyError>("error");
        QTest::addColumn<QString>("message");
        using K = HotKeyError::Kind;
        // clang-format off
        QTest::newRow("held by another program") << HotKeyError{K::register_, HotKeyError::badAccess} << u"Ctrl+Alt+K"_s + inUse;
        QTest::newRow("no such key")             << HotKeyError{K::register_, HotKeyError::badValue}  << u"Ctrl+Alt+K est indisponible : cette touche n\u2019existe pas sur ce clavier."_s;
        // Any other X error code appears in the message as given.
        QTest::newRow("other X error")           << HotKeyError{K::register_, 11}                     << u"Ctrl+Alt+K est indisponible : le serveur X l\u2019a refusé (erreur 11)."_s;
        QTest::newRow("no X11 session")          << HotKeyError{K::installHandler, HotKeyError::noDisplay} << noX11;
        // clang-format on
    }
    void failureWords()
    {
        QFETCH(HotKeyError, error);
        QFETCH(QString, message);
        auto f = fixture();
        f->settings.setHotKey(ctrlAltK);
        f->settings.setCaptureHotKey(superF5);
        f->service.failWith(ctrlAltK, error);
        f->service.failWith(superF5, error);
        AppLog appLog;
        f->registrar.registerHotKeys();
        QCOMPARE(f->settings.hotKeyError(), std::optional(message));
        QCOMPARE(f->settings.captureHotKeyError(),
                 std::optional(QString(message).replace(u"Ctrl+Alt+K"_s, u"Super+F5"_s)));
        // Only the show/hide failure is logged; the capture failure lives only in its settings
        // error.
        QCOMPARE(appLog.lines(), QStringList{u"error: "_s + message});
        // Neither the stored error nor the log may contain these names or a "#".
        for (const QString &text : {*f->settings.hotKeyError(), appLog.lines().join(u' ')}) {
            QVERIFY2(!text.contains(u"EventHandler"_s) && !text.contains(u"EventHotKey"_s) &&
                         !text.contains(u'#'),
                     qPrintable(text));
        }
    }
};

// Supplies main, with the application object the event-loop and settings code needs.
QTEST_MAIN(TestHotKeyRegistrar)
#include "tst_hotkeyregistrar.moc"
