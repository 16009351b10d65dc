/*
 * Checks KeyLabel::text, which turns a key combination, or a modifier set plus a key name, into
 * the French label a user reads. One data table covers named keys, arrows, function keys, letters,
 * punctuation and modifier order. A second slot checks the overload that takes the key's text
 * directly and adds only the modifiers.
 */
#include "core/desktop/KeyLabel.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestKeyLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every label a user reads: modifiers first (Ctrl, Alt, Maj, Super, each
    // at most once), then the key in the words of Qt's French translation,
    // the arrows as glyphs.
    void text_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("label");
        const auto keys = [](Qt::KeyboardModifiers m, Qt::Key k) { return QKeyCombination(m, k); };
        // A default-built KeyboardModifiers is empty, giving the unmodified rows.
        const Qt::KeyboardModifiers none;
        const auto ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier,
                   meta = Qt::MetaModifier;
        // clang-format off
        QTest::newRow("Escape")            << keys(none, Qt::Key_Escape)             << u"Échap"_s;
        QTest::newRow("Return")            << keys(none, Qt::Key_Return)             << u"Entrée"_s;
        QTest::newRow("Shift+Return")      << keys(shift, Qt::Key_Return)            << u"Maj+Entrée"_s;
        // Qt::Key_Enter is the keypad key and gets a Num+ prefix, which Key_Return does not.
        QTest::newRow("keypad Enter")      << keys(none, Qt::Key_Enter)              << u"Num+Entrée"_s;
        QTest::newRow("Tab")               << keys(none, Qt::Key_Tab)                << u"Tab"_s;
        QTest::newRow("Ctrl+Shift+Tab")    << keys(ctrl | shift, Qt::Key_Tab)        << u"Ctrl+Maj+Tab"_s;
        // Key_Backtab is labelled as Tab with Shift kept, so it reads the same as Shift with
        // Key_Tab.
        QTest::newRow("Shift+Backtab")     << keys(shift, Qt::Key_Backtab)           << u"Maj+Tab"_s;
        QTest::newRow("Space")             << keys(shift, Qt::Key_Space)             << u"Maj+Espace"_s;
        QTest::newRow("Backspace")         << keys(ctrl | alt, Qt::Key_Backspace)    << u"Ctrl+Alt+Effacement"_s;
        QTest::newRow("Delete")            << keys(none, Qt::Key_Delete)             << u"Suppr"_s;
        QTest::newRow("Insert")            << keys(shift, Qt::Key_Insert)            << u"Maj+Inser"_s;
        QTest::newRow("Home")              << keys(ctrl, Qt::Key_Home)               << u"Ctrl+Début"_s;
        QTest::newRow("End")               << keys(ctrl, Qt::Key_End)                << u"Ctrl+Fin"_s;
        QTest::newRow("Page Up")           << keys(ctrl, Qt::Key_PageUp)             << u"Ctrl+Page préc"_s;
        QTest::newRow("Page Down")         << keys(ctrl, Qt::Key_PageDown)           << u"Ctrl+Page suiv"_s;
        QTest::newRow("left")              << keys(ctrl | alt, Qt::Key_Left)         << u"Ctrl+Alt+←"_s;
        QTest::newRow("right")             << keys(ctrl | alt, Qt::Key_Right)        << u"Ctrl+Alt+→"_s;
        // Qt's MetaModifier is labelled Super and comes after Alt, whatever order the flags are
        // given in.
        QTest::newRow("up with Super")     << keys(meta | alt, Qt::Key_Up)           << u"Alt+Super+↑"_s;
        QTest::newRow("down")              << keys(ctrl, Qt::Key_Down)               << u"Ctrl+↓"_s;
        QTest::newRow("F1")                << keys(none, Qt::Key_F1)                 << u"F1"_s;
        QTest::newRow("F20")               << keys(meta, Qt::Key_F20)                << u"Super+F20"_s;
        QTest::newRow("letter")            << keys(ctrl | shift, Qt::Key_F)          << u"Ctrl+Maj+F"_s;
        QTest::newRow("comma")             << keys(ctrl, Qt::Key_Comma)              << u"Ctrl+,"_s;
        QTest::newRow("accented letter")   << keys(alt, Qt::Key_Eacute)              << u"Alt+É"_s;
        // The flags are OR-ed in scrambled order but come out as Ctrl, Alt, Maj, Super.
        QTest::newRow("all four in order") << keys(meta | shift | alt | ctrl, Qt::Key_Q) << u"Ctrl+Alt+Maj+Super+Q"_s;
        // KeypadModifier adds no text, so Ctrl with the plus key reads Ctrl++: the separator, then
        // the key.
        QTest::newRow("keypad flag hidden") << keys(ctrl | Qt::KeypadModifier, Qt::Key_Plus) << u"Ctrl++"_s;
        // clang-format on
    }
    void text()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, label);
        QCOMPARE(KeyLabel::text(keys), label);
    }

    // A key that only the layout names (what it types) takes the same
    // modifiers.
    void textWithKeyName()
    {
        QCOMPARE(KeyLabel::text(Qt::AltModifier, u"É"_s), u"Alt+É"_s);
        // The key name is used as given, not looked up, so a code such as #50 passes through after
        // the modifiers.
        QCOMPARE(
            KeyLabel::text(Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier, u"#50"_s),
            u"Ctrl+Maj+Super+#50"_s);
        // With no modifiers the name comes back alone, with no leading separator.
        QCOMPARE(KeyLabel::text({}, u"F5"_s), u"F5"_s);
    }
};

QTEST_APPLESS_MAIN(TestKeyLabel)
#include "tst_keylabel.moc"
