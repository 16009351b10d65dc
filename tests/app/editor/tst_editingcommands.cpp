/*
 * Checks how Return, Tab, Shift-Tab, paste, the keyword palette and clicks on task boxes change a
 * TestTextView's text, with one data table of before and after texts per behaviour. load turns a
 * marked text into document text plus a caret or selection, and state renders the document and
 * cursor back in the same notation, so each case compares plain strings. Most cases then undo
 * once, and sometimes redo, to show the change is a single undo step. The view's mode flags
 * (markdown, keywords, fileMode, presentPalette) pick which behaviour a row exercises. Window
 * supplies a shown, focused view for keys that could otherwise move focus away.
 */
#include "app/editor/EditingCommands.h"
#include "app/editor/EditorText.h"
#include "app/editor/KeywordPalette.h"
#include "app/editor/TestTextView.h"
#include "app/editor/TextViewChecks.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using TextViewChecks::glyphCentre;
using TextViewChecks::typeText;

// Texts in the tables mark the caret with "|" and a selection with "{" "}".
namespace {

// Strips the markers and sets the text and cursor. The index of "}" is taken after "{" is removed,
// so both are positions in the final text. For example, "- a{bc}d" gives open 3, then "- abc}d"
// gives close 5, which selects "bc". A text holding "{" must also hold "}".
void load(QPlainTextEdit &view, QString marked)
{
    const qsizetype open = marked.indexOf(u'{');
    // The brace form wins: a "|" in the same text would stay in the document as an ordinary
    // character.
    if (open >= 0) {
        marked.remove(open, 1);
        const qsizetype close = marked.indexOf(u'}');
        marked.remove(close, 1);
        view.setPlainText(marked);
        QTextCursor cursor(view.document());
        cursor.setPosition(int(open));
        // The anchor is at the opening brace, so the selection runs forward with the cursor at its
        // end.
        cursor.setPosition(int(close), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        return;
    }
    const qsizetype caret = marked.indexOf(u'|');
    if (caret >= 0) marked.remove(caret, 1);
    view.setPlainText(marked);
    QTextCursor cursor(view.document());
    // With no "|", the caret goes to the end, so "abc" puts it at 3.
    cursor.setPosition(int(caret >= 0 ? caret : marked.size()));
    view.setTextCursor(cursor);
}

// Inverse of load. "}" is inserted first because it sits at or after "{", so selectionStart stays
// valid. A selection of 3..5 in "- abcd" becomes "- abc}d", then "- a{bc}d". The direction of the
// selection is not recorded.
QString state(const QPlainTextEdit &view)
{
    QString text = EditorText::text(*view.document());
    const QTextCursor cursor = view.textCursor();
    if (!cursor.hasSelection()) return text.insert(cursor.position(), u'|');
    text.insert(cursor.selectionEnd(), u'}');
    return text.insert(cursor.selectionStart(), u'{');
}

// A shown window holding the view and a button after it in the focus chain.
struct Window {
    // view and button are created without a parent. Adding them to the layout in the constructor
    // reparents them to window, which then deletes them.
    QWidget window;
    TestTextView *view = new TestTextView;
    QPushButton *button = new QPushButton(QStringLiteral("suivant"));

    // Focus is set after show and activation. Activation is asynchronous, so tests still wait for
    // the window to become active and for the view to take focus.
    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(button);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        view->setFocus();
    }
};

} // namespace

class TestEditingCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the markdown and keywords flags and the text before and after one Return, in
    // the marked notation. Markdown markers (bullet, number, task, quote) repeat on the new line.
    // An empty item loses its marker instead. Text after the caret moves to the new item. With
    // keywords on, Return on a "list" line starts an empty task and turns the following lines into
    // tasks, whatever the markdown flag.
    void returnKey_data()
    {
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // clang-format off
        QTest::newRow("list item continues")        << true  << true  << "- un|"       << "- un\n- |";
        // The number is incremented, so "1." continues as "2.".
        QTest::newRow("numbered item")              << true  << true  << "1. un|"      << "1. un\n2. |";
        QTest::newRow("task gets an empty box")     << true  << true  << "- [x] fait|" << "- [x] fait\n- [ ] |";
        QTest::newRow("quote continues")            << true  << true  << "> cite|"     << "> cite\n> |";
        // An empty item ends the list: its "- " is removed and no new marker is added.
        QTest::newRow("empty item ends list")       << true  << true  << "- a\n- |"    << "- a\n|";
        QTest::newRow("split in the middle")        << true  << true  << "- ab|cd"     << "- ab\n- |cd";
        QTest::newRow("selection replaced")         << true  << true  << "- a{bc}d"    << "- a\n- |d";
        QTest::newRow("plain line")                 << true  << true  << "texte|"      << "texte\n|";
        QTest::newRow("markdown off")               << false << false << "- un|"       << "- un\n|";
        QTest::newRow("list keyword")               << true  << true  << "list|\nlait" << "list\n- [ ] |\n- [ ] lait";
        QTest::newRow("list keyword, markdown off") << false << true  << "list|"       << "list\n- [ ] |";
        QTest::newRow("keywords off")               << true  << false << "list|"       << "list\n|";
        // clang-format on
    }

    // Each command is one undo step; the standard newline also undoes at once.
    void returnKey()
    {
        // The text is captured before the key so that a single undo can be shown to restore it
        // exactly.
        QFETCH(bool, markdown);
        QFETCH(bool, keywords);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TestTextView view;
        view.mode.markdown = markdown;
        view.mode.keywords = keywords;
        load(view, before);
        const QString text = EditorText::text(*view.document());

        // keyClick goes through normal event dispatch, so the press reaches the view's own key
        // handling.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(state(view), after);
        view.undo();
        QCOMPARE(EditorText::text(*view.document()), text);
        view.redo();
        // after is copied before the caret mark is removed, and only the text is compared, because
        // the cursor position after a redo is not checked.
        QCOMPARE(EditorText::text(*view.document()), QString(after).remove(u'|'));
    }

    void returnAfterTypedText()
    {
        TestTextView view;
        load(view, "- caf|");
        // A typed character right before Return, which must remain a separate undo step from the
        // continuation.
        typeText(&view, QStringLiteral("é"));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(state(view), QStringLiteral("- café\n- |"));
        // Undo takes back the continuation only, not the typing before it.
        view.undo();
        QCOMPARE(state(view), QStringLiteral("- café|"));
    }

    // While an input method holds uncommitted text, Return must not produce a list continuation.
    // handleKey is expected to return false and leave the key alone.
    void returnWhileComposing()
    {
        TestTextView view;
        load(view, "- un|");
        // A pre-edit string with no attributes puts the view into composition without committing
        // anything.
        QInputMethodEvent preedit(QStringLiteral("e"), {});
        QApplication::sendEvent(&view, &preedit);
        QVERIFY(EditingCommands::isComposing(&view));
        // The event is handed straight to handleKey rather than sent, so only the command layer's
        // decision is tested.
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QVERIFY(!EditingCommands::handleKey(&view, &ret, view.mode));
    }

    // Tab on a list line inserts a tab at the line start and moves the caret or selection with the
    // text. Otherwise Tab inserts at the caret. Shift-Tab removes one tab or four leading spaces,
    // so six spaces become two. Without indentation, on plain text or with markdown off, Shift-Tab
    // changes nothing.
    void tabKeys_data()
    {
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // clang-format off
        QTest::newRow("tab indents an item")      << true  << false << "- a|"       << "\t- a|";
        QTest::newRow("tab keeps a selection")    << true  << false << "- {ab}"     << "\t- {ab}";
        QTest::newRow("tab on plain text")        << true  << false << "ab|"        << "ab\t|";
        QTest::newRow("tab, markdown off")        << false << false << "- a|"       << "- a\t|";
        QTest::newRow("shift-tab removes a tab")  << true  << true  << "\t- a|"     << "- a|";
        QTest::newRow("shift-tab removes spaces") << true  << true  << "      - a|" << "  - a|";
        QTest::newRow("shift-tab, no indent")     << true  << true  << "- a|"       << "- a|";
        QTest::newRow("shift-tab on plain text")  << true  << true  << "ab|"        << "ab|";
        QTest::newRow("shift-tab, markdown off")  << false << true  << "\t- a|"     << "\t- a|";
        // clang-format on
    }

    // Shift-Tab that changes nothing must still keep the focus in the text.
    void tabKeys()
    {
        QFETCH(bool, markdown);
        QFETCH(bool, back);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // A real window with a button after the view is needed: an unhandled Tab or Backtab would
        // move focus to the button, and hasFocus would fail.
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTRY_VERIFY(w.view->hasFocus());
        w.view->mode.markdown = markdown;
        load(*w.view, before);
        const QString text = EditorText::text(*w.view->document());

        if (back)
            QTest::keyClick(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(w.view, Qt::Key_Tab);
        QCOMPARE(state(*w.view), after);
        QVERIFY(w.view->hasFocus());
        // Rows that leave the text unchanged add no undo step, so undo is checked only when the
        // text differs.
        if (QString(after).remove(u'|') != QString(before).remove(u'|')) {
            w.view->undo();
            QCOMPARE(EditorText::text(*w.view->document()), text);
        }
    }

    // kind picks the clipboard content. Plain text has its "•" bullets turned into "- ", CRLF
    // turned into a newline, and the trailing blanks dropped. In file mode only the line break
    // changes. HTML pastes its plain-text part. HTML without text, or an image, pastes nothing and
    // leaves any selection in place.
    void paste_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fileMode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // clang-format off
        QTest::newRow("bullets cleaned")        << "text"     << false << "a|b"   << "a- un\n- deux|b";
        QTest::newRow("file keeps bullets")     << "text"     << true  << "|"     << "• un\n• deux  |";
        QTest::newRow("selection replaced")     << "text"     << false << "{ab}c" << "- un\n- deux|c";
        QTest::newRow("html pastes its text")   << "html"     << false << "x|"    << "x- un\n- deux|";
        QTest::newRow("html without text")      << "htmlOnly" << false << "x|"    << "x|";
        QTest::newRow("image")                  << "image"    << false << "x|"    << "x|";
        QTest::newRow("image with a selection") << "image"    << false << "{x}y"  << "{x}y";
        // clang-format on
    }

    void paste()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fileMode);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // One string combines a bullet character, a CRLF break and trailing spaces, so a single
        // row shows every cleanup at once.
        const QString pasted = QStringLiteral("• un\r\n• deux  ");
        // setMimeData passes ownership of this object to the clipboard.
        auto *mime = new QMimeData;
        if (kind == u"text") {
            mime->setText(pasted);
        } else if (kind == u"html") {
            mime->setHtml(QStringLiteral("<ul><li><b>un</b></li><li>deux</li></ul>"));
            mime->setText(pasted);
        } else if (kind == u"htmlOnly") {
            mime->setHtml(QStringLiteral("<p><b>gras</b></p>"));
        } else {
            // The image content does not matter; it only makes the clipboard hold image data and
            // no text.
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            mime->setImageData(image);
        }
        QGuiApplication::clipboard()->setMimeData(mime);

        TestTextView view;
        view.mode.fileMode = fileMode;
        load(view, before);
        const QString text = EditorText::text(*view.document());
        // paste() reads the application clipboard set above, so these rows depend on the platform
        // providing one.
        view.paste();
        QCOMPARE(state(view), after);
        if (EditorText::text(*view.document()) != text) {
            view.undo();
            QCOMPARE(EditorText::text(*view.document()), text);
        }
    }

    // Typing "/" at a line start, or after blanks only, with keywords on, shows the palette. A
    // chosen keyword becomes the note's first line and the slash is removed; "list" also turns the
    // lines into tasks. Closing without a choice leaves the slash. After a letter, inside a word,
    // for another character, or with keywords off, nothing is shown.
    void palette_data()
    {
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("after");

        // clang-format off
        QTest::newRow("sum")             << true  << "courses\n|" << "/" << "sum"  << true  << "sum\ncourses\n|";
        QTest::newRow("list")            << true  << "lait\n|"    << "/" << "list" << true  << "list\n- [ ] lait\n- [ ] |";
        QTest::newRow("blanks around")   << true  << "a\n  |"     << "/" << "avg"  << true  << "avg\na\n  |";
        QTest::newRow("closed unchosen") << true  << "a\n|"       << "/" << ""     << true  << "a\n/|";
        QTest::newRow("after a letter")  << true  << "a|"         << "/" << "sum"  << false << "a/|";
        QTest::newRow("inside a word")   << true  << "a|b"        << "/" << "sum"  << false << "a/|b";
        QTest::newRow("other character") << true  << "|"          << "-" << "sum"  << false << "-|";
        QTest::newRow("keywords off")    << false << "a\n|"       << "/" << "sum"  << false << "a\n/|";
        // clang-format on
    }

    // The palette is presented through the view's presenter, which chooses.
    void palette()
    {
        QFETCH(bool, keywords);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, choice);
        QFETCH(bool, offered);
        QFETCH(QString, after);
        TestTextView view;
        view.mode.keywords = keywords;
        int shown = 0;
        QString withSlash;
        // The presenter is replaced so the test can count presentations, inspect the palette and
        // pick an item synchronously. The document text is captured at that moment, when it
        // already holds the slash, so undoing a choice returns to the text with the slash.
        view.mode.presentPalette = [&](KeywordPalette *palette, QPoint pos, QWidget *where) {
            ++shown;
            withSlash = EditorText::text(*view.document());
            QCOMPARE(where, view.viewport());
            // Four keyword actions with "list" first, the same order paletteItems checks.
            QCOMPARE(palette->actions().size(), 4);
            QCOMPARE(palette->actions().first()->text().section(u'\t', 0, 0),
                     QStringLiteral("list"));
            // Just under the slash.
            QTextCursor slash(view.document());
            // slashAt is the slash's document position. The palette must appear below the top of
            // that character's cursor rectangle.
            slash.setPosition(int(palette->slashAt()));
            QCOMPARE(withSlash.at(palette->slashAt()), u'/');
            QVERIFY(pos.y() > view.cursorRect(slash).top());
            // An empty choice leaves the palette closed with nothing chosen.
            if (!choice.isEmpty()) palette->action(*NoteKeyword::fromRawValue(choice))->trigger();
        };
        load(view, before);
        // toLatin1 is enough because the typed characters "/" and "-" are ASCII.
        QTest::keyClick(&view, typed.at(0).toLatin1());
        QCOMPARE(shown, offered ? 1 : 0);
        QCOMPARE(state(view), after);
        if (offered && !choice.isEmpty()) {
            view.undo();
            QCOMPARE(EditorText::text(*view.document()), withSlash);
        }
    }

    // Only the slash committed by an input method opens the palette. The pre-edit slash before it
    // does not.
    void paletteFromInputMethod()
    {
        TestTextView view;
        int shown = 0;
        view.mode.presentPalette = [&](KeywordPalette *palette, QPoint, QWidget *) {
            ++shown;
            palette->action(NoteKeyword::count)->trigger();
        };
        load(view, "a\n|");
        QInputMethodEvent preedit(QStringLiteral("/"), {});
        QApplication::sendEvent(&view, &preedit);
        QCOMPARE(shown, 0);
        // A default event carrying only a commit string ends composition and inserts "/".
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("/"));
        QApplication::sendEvent(&view, &commit);
        QCOMPARE(shown, 1);
        QCOMPARE(state(view), QStringLiteral("count\na\n|"));
    }

    void paletteItems()
    {
        KeywordPalette palette(3);
        // The title, item texts and tooltips are compared with fixed strings. Each item text is
        // the keyword, a tab, then a label.
        QCOMPARE(palette.title(), QStringLiteral("Mots-clés"));
        QStringList texts;
        for (QAction *item : palette.actions()) {
            texts << item->text();
            QVERIFY(!item->toolTip().isEmpty());
        }
        QCOMPARE(texts, QStringList({"list\tListe de tâches", "sum\tSomme", "avg\tMoyenne",
                                     "count\tCompte"}));
        // Each tooltip is the keyword's summary.
        QCOMPARE(palette.action(NoteKeyword::avg)->toolTip(),
                 NoteKeyword(NoteKeyword::avg).summary());
    }

    // target names a spot relative to the first "- [". Clicking "[", the mark or "]" toggles the
    // box. Clicking the following space, the dash, right of an empty task, below the last task,
    // with Ctrl held, or with markdown off toggles nothing. With keywords on, a "list" note moves
    // a newly ticked task to the end.
    void taskClick_data()
    {
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("after");

        const QString task = QStringLiteral("- [ ] a\nb");
        const QString done = QStringLiteral("- [x] a\nb");
        // The column holds an int; taskClick turns it back into KeyboardModifiers.
        const int none = Qt::NoModifier;
        // clang-format off
        QTest::newRow("on the [")                 << true  << true  << task                              << "["     << none                     << done;
        QTest::newRow("on the mark")              << true  << true  << task                              << "mark"  << none                     << done;
        QTest::newRow("on the ]")                 << true  << true  << task                              << "]"     << none                     << done;
        QTest::newRow("unticks")                  << true  << true  << done                              << "mark"  << none                     << task;
        QTest::newRow("on the space after")       << true  << true  << task                              << "after" << none                     << task;
        QTest::newRow("on the marker")            << true  << true  << task                              << "-"     << none                     << task;
        QTest::newRow("right of empty task")      << true  << true  << "- [ ]"                           << "right" << none                     << "- [ ]";
        QTest::newRow("below the last task")      << true  << true  << "- [ ]"                           << "below" << none                     << "- [ ]";
        QTest::newRow("with ctrl")                << true  << true  << task                              << "mark"  << int(Qt::ControlModifier) << task;
        QTest::newRow("markdown off")             << false << true  << task                              << "mark"  << none                     << task;
        QTest::newRow("list note reorders")       << true  << true  << "list\n- [ ] a\n- [ ] b\n- [ ] c" << "mark"  << none                     << "list\n- [ ] b\n- [ ] c\n- [x] a";
        QTest::newRow("keywords off: no reorder") << true  << false << "list\n- [ ] a\n- [ ] b\n- [ ] c" << "mark"  << none                     << "list\n- [x] a\n- [ ] b\n- [ ] c";
        // clang-format on
    }

    // A toggle is one undo step; a click that toggles nothing places the caret.
    void taskClick()
    {
        QFETCH(bool, markdown);
        QFETCH(bool, keywords);
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(int, modifiers);
        QFETCH(QString, after);
        TestTextView view;
        view.mode.markdown = markdown;
        view.mode.keywords = keywords;
        // The view must be shown and exposed so that glyph positions exist for the click.
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The caret starts at the end, so a click that places it can be detected afterwards.
        load(view, text + u'|');

        // The first task box of the text.
        const int box = int(text.indexOf(QStringLiteral("- [")) + 2);
        QPoint point;
        if (target == u"[")
            point = glyphCentre(view, box);
        else if (target == u"mark")
            point = glyphCentre(view, box + 1);
        else if (target == u"]")
            point = glyphCentre(view, box + 2);
        else if (target == u"after")
            point = glyphCentre(view, box + 3);
        else if (target == u"-")
            point = glyphCentre(view, box - 2);
        else if (target == u"right")
            point = QPoint(view.viewport()->width() - 10, glyphCentre(view, box).y());
        else
            point = QPoint(glyphCentre(view, box + 1).x(), glyphCentre(view, box).y() + 40);

        // The click goes to the viewport, which receives the view's mouse events.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), point);
        QCOMPARE(EditorText::text(*view.document()), after);
        if (after != text) {
            view.undo();
            QCOMPARE(EditorText::text(*view.document()), text);
        } else if (modifiers == Qt::NoModifier) {
            // The standard click moved the caret from the end.
            QVERIFY(view.textCursor().position() != text.size() || target == u"right" ||
                    target == u"below");
        }
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need. The moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEditingCommands)
#include "tst_editingcommands.moc"
