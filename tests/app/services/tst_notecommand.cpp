/*
 * Tests that NoteCommand::matching turns a key press into the right command, or none, from the key
 * code and modifiers. The matching rows are a table: each row builds a QKeyEvent from a key,
 * modifiers and text, and compares the optional command returned. Other tests walk
 * NoteCommand::all(): each command's own shortcut must match back to that command, and the titles
 * must come out in French in that order.
 */
#include "app/services/NoteCommand.h"

#include <QKeyEvent>
#include <QTest>

using Command = std::optional<NoteCommand>;
// Needed so QTest columns and QFETCH can hold an optional command; an empty optional means the key
// press matches nothing.
Q_DECLARE_METATYPE(Command)

class TestNoteCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matching_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Command>("expected");
        // Wrapped in the flags type because a row's value must have exactly its column's type; a
        // bare Qt::ControlModifier is the single-flag enum. The | combinations below already give
        // flags.
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        // An empty optional, used for rows where no command may match.
        const Command none;
        // On X11 the text under Ctrl is a control character; only key() counts.
        QTest::newRow("Ctrl+N as X11 sends it")
            << int(Qt::Key_N) << ctrl << "\x0e" << Command(NoteCommand::NewNote);
        QTest::newRow("Ctrl+N as QTest sends it")
            << int(Qt::Key_N) << ctrl << "n" << Command(NoteCommand::NewNote);
        QTest::newRow("Ctrl+N with Caps Lock")
            << int(Qt::Key_N) << ctrl << "N" << Command(NoteCommand::NewNote);
        QTest::newRow("Ctrl+N without text")
            << int(Qt::Key_N) << ctrl << "" << Command(NoteCommand::NewNote);
        QTest::newRow("Ctrl+J") << int(Qt::Key_J) << ctrl << "\x0a" << Command(NoteCommand::Newest);
        // The same letter with Shift added is refused, so extra modifiers are not ignored.
        QTest::newRow("Ctrl+Shift+N: only F V T take Shift")
            << int(Qt::Key_N) << ctrlShift << "N" << none;
        // Meta counts as an extra modifier and blocks the match.
        QTest::newRow("Ctrl+Meta+N") << int(Qt::Key_N) << (ctrl | Qt::MetaModifier) << "n" << none;
        QTest::newRow("Ctrl+Alt+N") << int(Qt::Key_N) << ctrlAlt << "n" << none;
        QTest::newRow("Alt+N") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::AltModifier) << "n"
                               << none;
        QTest::newRow("N alone") << int(Qt::Key_N) << Qt::KeyboardModifiers() << "n" << none;
        // Plain Ctrl+Z is left to the editor; Restore needs Alt as well (next row).
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << "\x1a" << none;
        QTest::newRow("Ctrl+Alt+Z")
            << int(Qt::Key_Z) << ctrlAlt << "z" << Command(NoteCommand::Restore);
        QTest::newRow("Ctrl+Alt+Shift+Z")
            << int(Qt::Key_Z) << (ctrlAlt | Qt::ShiftModifier) << "Z" << none;
        QTest::newRow("Ctrl+Alt+Backspace")
            << int(Qt::Key_Backspace) << ctrlAlt << "\b" << Command(NoteCommand::Delete);
        // Backspace is matched by its key code, so the text sent with it does not matter.
        QTest::newRow("Ctrl+Alt+Backspace, any text")
            << int(Qt::Key_Backspace) << ctrlAlt << "z" << Command(NoteCommand::Delete);
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << ctrl << "\b" << none;
        QTest::newRow("Ctrl+Alt+Left")
            << int(Qt::Key_Left) << ctrlAlt << "" << Command(NoteCommand::Older);
        // Unlike Meta, the keypad flag that arrow keys can carry does not block the match.
        QTest::newRow("Ctrl+Alt+Left, keypad flag")
            << int(Qt::Key_Left) << (ctrlAlt | Qt::KeypadModifier) << ""
            << Command(NoteCommand::Older);
        QTest::newRow("Ctrl+Alt+Right")
            << int(Qt::Key_Right) << ctrlAlt << "" << Command(NoteCommand::Newer);
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << ctrl << "" << none;
        QTest::newRow("Ctrl+Shift+F")
            << int(Qt::Key_F) << ctrlShift << "\x06" << Command(NoteCommand::Search);
        QTest::newRow("Ctrl+Shift+V")
            << int(Qt::Key_V) << ctrlShift << "\x16" << Command(NoteCommand::Clipboard);
        QTest::newRow("Ctrl+Shift+T")
            << int(Qt::Key_T) << ctrlShift << "\x14" << Command(NoteCommand::CaptureText);
        // F, V and T match only with Shift; without it they are left alone.
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << "\x06" << none;
        QTest::newRow("Ctrl+Alt+Shift+F")
            << int(Qt::Key_F) << (ctrlShift | Qt::AltModifier) << "F" << none;
        QTest::newRow("Ctrl+Shift+Meta+V")
            << int(Qt::Key_V) << (ctrlShift | Qt::MetaModifier) << "V" << none;
    }
    void matching()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(Command, expected);
        // The text is passed as the row gives it, control characters included, to show that
        // matching ignores it.
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCOMPARE(NoteCommand::matching(event), expected);
    }

    // Each command's own key equivalent is recognised as that command.
    void shortcutsMatchThemselves()
    {
        for (NoteCommand command : NoteCommand::all()) {
            const QKeyCombination k = command.shortcut();
            // Built without any text, so each shortcut must match from its key and modifiers
            // alone.
            const QKeyEvent event(QEvent::KeyPress, k.key(), k.keyboardModifiers());
            QCOMPARE(NoteCommand::matching(event), Command(command));
        }
    }

    void titles()
    {
        QStringList titles;
        for (NoteCommand command : NoteCommand::all())
            titles << command.title();
        // The order follows NoteCommand::all(). The last title is built with fromUtf16 to hold the
        // typographic apostrophe U+2019.
        QCOMPARE(titles, QStringList({"Note précédente", "Note suivante", "Nouvelle note",
                                      "Aller à la plus récente", "Supprimer la note",
                                      "Restaurer la note supprimée", "Rechercher dans les notes",
                                      "Historique du presse-papiers",
                                      QString::fromUtf16(u"Capturer du texte à l\u2019écran")}));
    }
};

// GUILESS: the tests only construct key events, so the test runs without a display.
QTEST_GUILESS_MAIN(TestNoteCommand)
#include "tst_notecommand.moc"
