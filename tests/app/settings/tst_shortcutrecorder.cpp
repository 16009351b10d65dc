/*
 * Tests the shortcut recorder by sending real key and mouse events to a window that holds a
 * recorder, a text field and an action bound to the same Ctrl+Alt+K the recorder is asked to take.
 * Each test builds a fresh Window through shownWindow, which stores its settings in its own INI
 * file inside a temporary directory, so no stored shortcut carries over between tests. press turns
 * names from keys() into Qt keys plus X scan codes and sends them to the focus widget. The checks
 * then read back the stored hot key, the recorder's listening state, the shared recording flag in
 * AppSettings and the visible button and label texts. The US layout is made once per test object
 * and must exist before any window is built.
 */
#include "app/settings/ShortcutRecorder.h"

#include "app/services/AppSettings.h"
#include "platform/x11/NamedKeyboardLayout.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;
using Shortcut = std::optional<KeyShortcut>;

// Registering std::optional<KeyShortcut> lets a QTest data column hold either no shortcut or a
// shortcut.
Q_DECLARE_METATYPE(Shortcut)

namespace {

// Expected result of pressing ctrl+alt+K; the data rows show that Ctrl is stored as command and
// Alt as option.
constexpr KeyShortcut ctrlAltK{40, M::command | M::option};
// Expected message when a key is pressed with no Ctrl, Alt or Super, as in the rows for K alone
// and Shift+K; it is compared as an exact string.
const QString needsModifier = u"Combinez la touche avec Ctrl, Alt ou Super."_s;
// Expected message for the combinations the rows treat as taken: Ctrl+Space, Super+Space,
// Ctrl+Escape and Alt+Tab.
const QString reserved = u"Ce raccourci est réservé par le système."_s;

// Pairs the Qt key with the native code that press puts in the event; the rows with scan code 0
// expect such a press to be ignored.
struct Key {
    Qt::Key key;
    quint32 scanCode; // the X key code, evdev + 8; 0 when the event has none
};

// Keys by name, with the scan codes of a pc105 keyboard.
const QHash<QString, Key> &keys()
{
    // Function-local static, built on the first call. NoScanCode reuses Qt::Key_K with code 0 to
    // model an event that has no key position.
    static const QHash<QString, Key> table{
        {u"K"_s, {Qt::Key_K, 45}},
        {u"Escape"_s, {Qt::Key_Escape, 9}},
        {u"Backspace"_s, {Qt::Key_Backspace, 22}},
        {u"Delete"_s, {Qt::Key_Delete, 119}},
        {u"Space"_s, {Qt::Key_Space, 65}},
        {u"Tab"_s, {Qt::Key_Tab, 23}},
        {u"F5"_s, {Qt::Key_F5, 71}},
        {u"Control"_s, {Qt::Key_Control, 37}},
        {u"Shift"_s, {Qt::Key_Shift, 50}},
        {u"Alt"_s, {Qt::Key_Alt, 64}},
        {u"AltGr"_s, {Qt::Key_AltGr, 108}},
        {u"Super"_s, {Qt::Key_Super_L, 133}},
        {u"CapsLock"_s, {Qt::Key_CapsLock, 66}},
        {u"NumLock"_s, {Qt::Key_NumLock, 85}},
        {u"NoScanCode"_s, {Qt::Key_K, 0}},
        {u"Mute"_s, {Qt::Key_VolumeMute, 121}},
    };
    return table;
}

// Presses keys written as "ctrl+alt+K Escape", each to the focus widget as
// the platform delivers them, with the native scan code.
void press(const QString &sequence)
{
    // Each space-separated item is one press, sent in order; empty parts are skipped, so doubled
    // spaces do no harm.
    for (const QString &item : sequence.split(u' ', Qt::SkipEmptyParts)) {
        // The last part after '+' names the key and the earlier parts are modifiers, e.g.
        // "ctrl+alt+K" gives parts ctrl, alt and the key K.
        QStringList parts = item.split(u'+');
        // An unknown name yields a value-initialised Key, that is key 0 with scan code 0, and not
        // a failure.
        const Key key = keys().value(parts.takeLast());
        Qt::KeyboardModifiers modifiers;
        // Only the lowercase words ctrl, alt, shift and super count; any other word adds no
        // modifier and is not reported.
        for (const QString &m : parts) {
            if (m == "ctrl"_L1) modifiers |= Qt::ControlModifier;
            if (m == "alt"_L1) modifiers |= Qt::AltModifier;
            if (m == "shift"_L1) modifiers |= Qt::ShiftModifier;
            if (m == "super"_L1) modifiers |= Qt::MetaModifier;
        }
        // Falls back to the active window when no widget has focus. QVERIFY only returns from
        // press, so the calling test keeps running after a failure here.
        QObject *target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        QVERIFY(target);
        // Only a KeyPress is sent, with no release, carrying the native scan code and zero for the
        // native modifiers and virtual key; sendEvent delivers it synchronously before the next
        // item.
        QKeyEvent event(QEvent::KeyPress, key.key, modifiers, key.scanCode, 0, 0);
        QApplication::sendEvent(target, &event);
    }
}

} // namespace

// Each window gets a new settings file from m_dir and m_files, and every recorder and AppSettings
// shares the one layout in m_layout.
class TestShortcutRecorder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Incremented before use, so the files are settings-1.conf, settings-2.conf and so on.
    int m_files = 0;
    // Created along with the test object; initTestCase checks it is non-null before any test uses
    // it.
    std::unique_ptr<NamedKeyboardLayout> m_layout = NamedKeyboardLayout::create(u"us"_s);

    // A window with a recorder of the show/hide key, a text field and an
    // action on Ctrl+Alt+K.
    struct Window {
        // Declared before settings, so it is built first and destroyed last. settings keeps its
        // address.
        QSettings store;
        AppSettings settings;
        // Declared after settings, so it is destroyed first, together with the recorder, field and
        // action it owns, while settings still exists.
        QWidget window;
        // These raw pointers are owned by window once the layout or the QAction parent adopts
        // them; a test that deletes recorder must not use it again.
        ShortcutRecorder *recorder;
        QLineEdit *field;
        QAction *action;
        // Counts triggers of the competing action; the tests expect 0 whenever the recorder should
        // have swallowed the keys.
        int actionFired = 0;

        Window(const QString &path, const KeyboardLayout &layout, bool allowsClear)
            : store(path, QSettings::IniFormat), settings(&store, layout)
        {
            // Edits the hotKey setting and shows "Alt+A" when nothing is stored. allowsClear
            // decides what the reset button offers, as the tooltip rows in
            // showsTheShortcutOrWhatItDoes check.
            recorder = new ShortcutRecorder(&settings, ShortcutRecorder::Setting::hotKey,
                                            u"Alt+A"_s, allowsClear, layout);
            field = new QLineEdit;
            field->setObjectName(u"field"_s);
            action = new QAction(&window);
            action->setObjectName(u"otherAction"_s);
            // The same combination the recorder is given, so a press that leaks past the recorder
            // would fire this action and change actionFired.
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
            window.addAction(action);
            // The lambda captures this, so the Window must not move after construction;
            // shownWindow keeps it on the heap for that reason.
            QObject::connect(action, &QAction::triggered, [this] { ++actionFired; });
            // Setting the layout on window makes the recorder and field children of window.
            auto *layoutBox = new QVBoxLayout(&window);
            layoutBox->addWidget(recorder);
            layoutBox->addWidget(field);
        }

        // Found by object name, so these helpers return null if the recorder names its child
        // widgets differently.
        QPushButton *recordButton() const
        {
            return recorder->findChild<QPushButton *>(u"recordButton"_s);
        }
        QToolButton *resetButton() const
        {
            return recorder->findChild<QToolButton *>(u"resetButton"_s);
        }
        QLabel *messageLabel() const { return recorder->findChild<QLabel *>(u"messageLabel"_s); }
    };

    // Builds a shown, active window whose focus is in the text field. Typed text that escapes the
    // recorder then ends up in the field, where the text checks see it.
    std::unique_ptr<Window> shownWindow(bool allowsClear = true)
    {
        auto w = std::make_unique<Window>(m_dir.filePath(u"settings-%1.conf"_s.arg(++m_files)),
                                          *m_layout, allowsClear);
        w->window.show();
        w->window.activateWindow();
        // A window that fails to become active only logs a warning; the test goes on and its own
        // checks decide.
        if (!QTest::qWaitForWindowActive(&w->window)) qWarning("window not active");
        w->field->setFocus();
        return w;
    }

private Q_SLOTS:
    // Runs once before all tests; every other test depends on both checks.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_layout);
    }

    void recordsTheNextAcceptablePress_data()
    {
        QTest::addColumn<bool>("allowsClear");
        QTest::addColumn<Shortcut>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("message");
        const Shortcut none;
        const Shortcut set(ctrlAltK);
        // Each modifier is pressed as a key, with its own flag where the platform would set it.
        // AltGr, CapsLock and NumLock carry no flag. None should be recorded or give a message.
        const QString modifierKeys =
            u"ctrl+Control shift+Shift alt+Alt AltGr super+Super CapsLock NumLock"_s;
        // Presses with scan code 0, with and without Ctrl, plus the Mute key; all are expected to
        // leave recording on with no message.
        const QString unknownKeys = u"NoScanCode ctrl+NoScanCode ctrl+Mute"_s;
        // clang-format off
        QTest::newRow("Ctrl+Alt+K")                   << true  << none << u"ctrl+alt+K"_s        << set                         << false << u""_s;
        // A key with no modifier is refused but recording goes on, so the next acceptable press
        // can still be taken.
        QTest::newRow("K alone")                      << true  << none << u"K"_s                 << none                        << true  << needsModifier;
        // The refused K does not end recording, and the following Ctrl+K is stored as key 40 with
        // command.
        QTest::newRow("K, then Ctrl+K")               << true  << none << u"K ctrl+K"_s          << Shortcut({40, M::command})  << false << u""_s;
        QTest::newRow("Shift+K")                      << true  << none << u"shift+K"_s           << none                        << true  << needsModifier;
        QTest::newRow("Super+Alt+Shift+K")            << true  << none << u"super+alt+shift+K"_s << Shortcut({40, 0x1A00})      << false << u""_s;
        QTest::newRow("Ctrl+Space")                   << true  << none << u"ctrl+Space"_s        << none                        << true  << reserved;
        QTest::newRow("Super+Space")                  << true  << none << u"super+Space"_s       << none                        << true  << reserved;
        QTest::newRow("Ctrl+Escape")                  << true  << none << u"ctrl+Escape"_s       << none                        << true  << reserved;
        QTest::newRow("Alt+Tab")                      << true  << none << u"alt+Tab"_s           << none                        << true  << reserved;
        // Unlike Alt+Tab, Ctrl+Tab is not refused and is stored.
        QTest::newRow("Ctrl+Tab")                     << true  << none << u"ctrl+Tab"_s          << Shortcut({48, M::command})  << false << u""_s;
        // F5 is accepted with no modifier, unlike K.
        QTest::newRow("F5 alone")                     << true  << none << u"F5"_s                << Shortcut({96, 0})           << false << u""_s;
        // Escape ends recording and leaves the initial shortcut in place.
        QTest::newRow("Escape cancels")               << true  << set  << u"Escape"_s            << set                         << false << u""_s;
        // K first sets the needsModifier message, and Escape then removes it as well as ending
        // recording.
        QTest::newRow("Escape clears the message")    << true  << set  << u"K Escape"_s          << set                         << false << u""_s;
        // With clearing allowed, a bare Delete or Backspace empties the setting and ends
        // recording.
        QTest::newRow("Delete clears")                << true  << set  << u"Delete"_s            << none                        << false << u""_s;
        QTest::newRow("Backspace clears")             << true  << set  << u"Backspace"_s         << none                        << false << u""_s;
        // With clearing off, a bare Delete is handled like any key without a modifier: refused,
        // with recording still on.
        QTest::newRow("Delete where clearing is off") << false << set  << u"Delete"_s            << set                         << true  << needsModifier;
        // Delete counts as clear only when pressed bare; with Shift it is refused like K alone.
        QTest::newRow("Shift+Delete")                 << true  << set  << u"shift+Delete"_s      << set                         << true  << needsModifier;
        // With Ctrl, Delete is recorded as an ordinary shortcut.
        QTest::newRow("Ctrl+Delete")                  << true  << none << u"ctrl+Delete"_s       << Shortcut({117, M::command}) << false << u""_s;
        QTest::newRow("modifiers alone")              << true  << none << modifierKeys           << none                        << true  << u""_s;
        QTest::newRow("keys without a position")      << true  << none << unknownKeys            << none                        << true  << u""_s;
        // A modifier press after a refused K leaves the earlier message in place.
        QTest::newRow("modifier keeps the message")   << true  << none << u"K ctrl+Control"_s    << none                        << true  << needsModifier;
        // clang-format on
    }
    void recordsTheNextAcceptablePress()
    {
        QFETCH(bool, allowsClear);
        QFETCH(Shortcut, initial);
        QFETCH(QString, typed);
        QFETCH(Shortcut, shortcut);
        QFETCH(bool, listening);
        QFETCH(QString, message);
        auto w = shownWindow(allowsClear);
        // The starting value is set through AppSettings before recording starts, so the rows can
        // check whether it survives.
        w->settings.setHotKey(initial);
        // Recording is started the way a user starts it, by clicking the button.
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        QVERIFY(w->recorder->isRecording());
        press(typed);
        QCOMPARE(w->settings.hotKey(), shortcut);
        QCOMPARE(w->recorder->isRecording(), listening);
        // The shared flag in AppSettings must match the recorder's own state after every row.
        QCOMPARE(w->settings.isRecordingShortcut(), listening);
        // message() is optional, and an absent message is compared as an empty string.
        QCOMPARE(w->recorder->message().value_or(QString()), message);
        // The label must be visible exactly when there is a message.
        QCOMPARE(w->messageLabel()->isVisible(), !message.isEmpty());
        QCOMPARE(w->messageLabel()->text(), message);
        // Nothing reached the rest of the window.
        QCOMPARE(w->field->text(), u""_s);
        QCOMPARE(w->actionFired, 0);
    }

    void showsTheShortcutOrWhatItDoes_data()
    {
        QTest::addColumn<bool>("allowsClear");
        QTest::addColumn<QString>("resetTip");
        // The reset tooltip depends on allowsClear: it offers to remove the shortcut, or to
        // restore the "Alt+A" default.
        QTest::newRow("clears") << true << u"Supprimer le raccourci"_s;
        QTest::newRow("restores the default") << false << u"Rétablir Alt+A"_s;
    }
    void showsTheShortcutOrWhatItDoes()
    {
        QFETCH(bool, allowsClear);
        QFETCH(QString, resetTip);
        auto w = shownWindow(allowsClear);
        // With nothing stored, the button shows the default text passed to the constructor and the
        // reset button is hidden.
        QCOMPARE(w->recordButton()->text(), u"Alt+A"_s);
        QCOMPARE(w->recordButton()->toolTip(), u"Cliquer pour changer"_s);
        QVERIFY(!w->resetButton()->isVisible());

        // Named keys as the menus write them.
        w->settings.setHotKey(KeyShortcut{121, M::command | M::shift});
        // The layout supplies the key's name, so the stored code shows as a readable label rather
        // than as a number.
        QCOMPARE(w->recordButton()->text(), u"Ctrl+Maj+Page suiv"_s);
        w->settings.setHotKey(ctrlAltK);
        QCOMPARE(w->recordButton()->text(), u"Ctrl+Alt+K"_s);
        QVERIFY(w->resetButton()->isVisible());
        QCOMPARE(w->resetButton()->toolTip(), resetTip);

        // While recording, the button shows a prompt and tooltip in place of the shortcut, and
        // reset is hidden.
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        QCOMPARE(w->recordButton()->text(), u"Tapez le raccourci\u2026"_s);
        QCOMPARE(w->recordButton()->toolTip(), u"Échap pour annuler"_s);
        QVERIFY(!w->resetButton()->isVisible());
        press(u"Escape"_s);
        QCOMPARE(w->recordButton()->text(), u"Ctrl+Alt+K"_s);
        QVERIFY(w->resetButton()->isVisible());

        // In both rows, clicking reset empties the stored value and brings back the placeholder.
        QTest::mouseClick(w->resetButton(), Qt::LeftButton);
        QCOMPARE(w->settings.hotKey(), std::nullopt);
        QCOMPARE(w->recordButton()->text(), u"Alt+A"_s);
        QVERIFY(!w->resetButton()->isVisible());
    }

    // Listening does not move the row: the button keeps its place and its
    // width whatever it shows, the placeholder, a short or a long label, or
    // the prompt to type.
    void buttonKeepsItsPlace_data()
    {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::newRow("placeholder") << Shortcut();
        QTest::newRow("short label") << Shortcut(ctrlAltK);
        QTest::newRow("long label")
            << Shortcut(KeyShortcut{121, M::command | M::option | M::shift | M::control});
    }
    void buttonKeepsItsPlace()
    {
        QFETCH(Shortcut, shortcut);
        auto w = shownWindow();
        // Widens the window so the button has room beyond its size hint, letting a change of label
        // show up as a change of geometry.
        w->window.resize(600, w->window.height());
        w->settings.setHotKey(shortcut);
        // Lets the layout handle the new label before the idle geometry is measured.
        QApplication::processEvents();
        const QRect idle = w->recordButton()->geometry();
        QVERIFY(w->recordButton()->width() >= w->recordButton()->sizeHint().width());
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        QVERIFY(w->recorder->isRecording());
        QApplication::processEvents();
        // Listening must not move or resize the button, whatever label it showed before.
        QCOMPARE(w->recordButton()->geometry(), idle);
        QVERIFY(w->recordButton()->width() >= w->recordButton()->sizeHint().width());
        press(u"Escape"_s);
        QApplication::processEvents();
        QCOMPARE(w->recordButton()->geometry(), idle);
    }

    void secondClickCancelsAndKeepsTheMessage()
    {
        auto w = shownWindow();
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        press(u"K"_s);
        // K alone leaves recording on with the needsModifier message.
        QCOMPARE(w->recorder->message(), std::optional(needsModifier));
        // A second click on the record button stops recording.
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        QVERIFY(!w->recorder->isRecording());
        QVERIFY(!w->settings.isRecordingShortcut());
        // Stopping by a click keeps the message, unlike Escape in the data rows.
        QCOMPARE(w->recorder->message(), std::optional(needsModifier));
        QVERIFY(w->messageLabel()->isVisible());
        // A new start clears it.
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        // Starting again removes the message and hides its label.
        QCOMPARE(w->recorder->message(), std::nullopt);
        QVERIFY(!w->messageLabel()->isVisible());
    }

    void takesKeysFromActionsOnlyWhileListening()
    {
        auto w = shownWindow();
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        // Focus goes back to the field, since the click may have moved it to the button.
        w->field->setFocus();
        // Through the toolkit's own path: shortcut first, then the press.
        QTest::keyClick(w->field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClicks(w->field, u"abc"_s);
        // While recording, neither the action's shortcut nor plain typing reaches the window.
        QCOMPARE(w->actionFired, 0);
        QCOMPARE(w->field->text(), u""_s);
        QVERIFY(w->recorder->isRecording());

        // Once Escape ends recording, the same events fire the action once and type into the
        // field.
        press(u"Escape"_s);
        QTest::keyClick(w->field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClicks(w->field, u"abc"_s);
        QCOMPARE(w->actionFired, 1);
        QCOMPARE(w->field->text(), u"abc"_s);
    }

    void stopsWhenHiddenClosedOrDestroyed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window hidden") << u"hide"_s;
        QTest::newRow("window closed") << u"close"_s;
        QTest::newRow("recorder hidden") << u"hideRecorder"_s;
        QTest::newRow("recorder destroyed") << u"destroy"_s;
    }
    // Each row ends recording a different way; the shared flag must clear in all of them.
    void stopsWhenHiddenClosedOrDestroyed()
    {
        QFETCH(QString, how);
        auto w = shownWindow();
        QTest::mouseClick(w->recordButton(), Qt::LeftButton);
        QVERIFY(w->settings.isRecordingShortcut());
        if (how == "hide"_L1) w->window.hide();
        if (how == "close"_L1) w->window.close();
        if (how == "hideRecorder"_L1) w->recorder->hide();
        // After this the recorder pointer dangles, so the next check skips it for this row.
        if (how == "destroy"_L1) delete w->recorder;
        QVERIFY(!w->settings.isRecordingShortcut());
        if (how != "destroy"_L1) QVERIFY(!w->recorder->isRecording());
        // Keys go where they would again.
        w->window.show();
        w->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w->window));
        w->field->setFocus();
        QTest::keyClicks(w->field, u"abc"_s);
        QCOMPARE(w->field->text(), u"abc"_s);
    }

    void sharesOneRecordingFlag()
    {
        auto w = shownWindow();
        // A second recorder on captureHotKey shares the same AppSettings, so both use one
        // recording flag.
        auto *capture = new ShortcutRecorder(&w->settings, ShortcutRecorder::Setting::captureHotKey,
                                             u"Aucun"_s, true, *m_layout);
        // Added to the window's layout, which makes the window its parent and owner.
        w->window.layout()->addWidget(capture);
        capture->show();
        w->recorder->start();
        capture->start();
        QVERIFY(w->settings.isRecordingShortcut());
        // The last one started takes the press, into its own setting.
        press(u"ctrl+alt+K"_s);
        QCOMPARE(w->settings.captureHotKey(), Shortcut(ctrlAltK));
        QCOMPARE(w->settings.hotKey(), std::nullopt);
        QVERIFY(!capture->isRecording());
        // Either one stopping clears the flag.
        QVERIFY(w->recorder->isRecording());
        QVERIFY(!w->settings.isRecordingShortcut());
        // It still takes the next press into hotKey, then stops.
        press(u"F5"_s);
        QCOMPARE(w->settings.hotKey(), Shortcut({96, 0}));
        QVERIFY(!w->recorder->isRecording());
    }
};

// Builds the QApplication the widgets need and runs the private slots in order, each _data slot
// feeding the test of the same name.
QTEST_MAIN(TestShortcutRecorder)
#include "tst_shortcutrecorder.moc"
