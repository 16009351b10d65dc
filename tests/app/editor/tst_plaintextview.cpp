/*
 * Drives PlainTextView through Qt Test and checks what it does: loading and host updates through
 * apply, typing through key and input-method events, direct document edits, undo and redo, pastes,
 * clicks and painting. Each check looks at the text, the caret, the signals the view emits, the
 * styler's restyle count, the wrap mode, the results column or the painted region. Tests that need
 * real focus, shortcuts or mouse input use the shown Window helper and wait for its focus; the
 * others build a bare view. Many checks compare view.text() with EditorText::text of the document,
 * read whole, so a change tracked over the wrong range shows up as a mismatch.
 */
#include "app/editor/EditorFonts.h"
#include "app/editor/EditorText.h"
#include "app/editor/KeywordPalette.h"
#include "app/editor/MarkdownStyler.h"
#include "app/editor/PlainTextView.h"
#include "app/editor/ResultsColumn.h"
#include "app/editor/TextViewChecks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using Outcome = PlainTextView::ApplyOutcome;
using TextViewChecks::drawnUnderline;
using TextViewChecks::glyphCentre;
using TextViewChecks::typeText;
// Registers the outcome enum with the meta-type system, which QTest::addColumn<Outcome> and QFETCH
// need to store it in test rows.
Q_DECLARE_METATYPE(Outcome)

namespace {

// A shown window holding a focused view, with a button after it in the
// focus chain.
struct Window {
    // The view and the button only become usable for key tests after the window is shown and
    // active. Focus set here may arrive later, which is why callers poll ready() with QTRY_VERIFY
    // before sending keys.
    explicit Window(PlainTextView::Mode mode = PlainTextView::Mode::note)
    {
        // The layout reparents the view and the button to widget, which then owns and deletes
        // them. The raw pointers stay valid as long as the Window lives.
        auto *layout = new QVBoxLayout(&widget);
        view = new PlainTextView(mode);
        button = new QPushButton(QStringLiteral("bouton"));
        layout->addWidget(view);
        layout->addWidget(button);
        widget.resize(500, 400);
        widget.show();
        // Window shortcuts and keyboard focus only work in an active window. Without this, tests
        // about Escape or command keys could not tell the view's handling from the window's.
        QApplication::setActiveWindow(&widget);
        view->setFocus();
    }
    // True once the view holds the keyboard focus. Tests wait on it because activation and focus
    // can land on a later event loop turn.
    bool ready() const { return view->hasFocus(); }

    // Declared before the pointers and destroyed after them; its destructor deletes the layout's
    // widgets.
    QWidget widget;
    // Owned by widget through the layout; the button follows it in the focus chain, so a Tab that
    // leaves the view would move focus there.
    PlainTextView *view;
    QPushButton *button;
};

// Sends one input-method event to target. A non-empty preedit starts or continues a composition;
// an empty preedit with a commit string inserts that string and ends it. The attribute list is
// left empty.
void commit(QWidget *target, const QString &preedit, const QString &commitText = QString())
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commitText);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Each private slot is one test; a slot named X_data fills the rows that X reads with QFETCH, one
// run per row.
class TestPlainTextView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each keystroke is reported once, with the text and the note's id.
    void typingReportsOnceWithNoteId()
    {
        // Typing needs the shown, focused window, so the keys go through the view's own key
        // handling.
        Window w;
        QTRY_VERIFY(w.ready());
        const QUuid id = QUuid::createUuid();
        // Loading first gives the note an id and a text, so the reports can be checked against
        // both.
        w.view->apply(id, QStringLiteral("x"));
        QSignalSpy edited(w.view, &PlainTextView::textEdited);
        QSignalSpy refreshed(w.view, &PlainTextView::refreshKeywordsRequested);
        // Three characters, a no-break space among them, give three edits and three keyword
        // refresh requests. The first report already holds "xé", so each signal carries the text
        // after its keystroke.
        typeText(w.view, QStringLiteral("é\u00a0a"));
        QCOMPARE(edited.count(), 3);
        QCOMPARE(refreshed.count(), 3);
        QCOMPARE(edited.at(0).at(0).value<QUuid>(), id);
        QCOMPARE(edited.at(0).at(1).toString(), QStringLiteral("xé"));
        QCOMPARE(edited.at(2).at(1).toString(), QStringLiteral("xé\u00a0a"));
        // Return is reported like any character, with the break stored as "\n".
        QTest::keyClick(w.view, Qt::Key_Return);
        QCOMPARE(edited.count(), 4);
        QCOMPARE(edited.last().at(1).toString(), QStringLiteral("xé\u00a0a\n"));
        // Undo is reported as an edit too, making the fifth report.
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edited.count(), 5);
    }

    // Loading reports nothing, puts the caret at the end of a note (the start
    // of a file) and leaves nothing to undo.
    void loadReportsNothing_data()
    {
        QTest::addColumn<bool>("fileMode");
        QTest::addColumn<int>("caret");
        QTest::newRow("note") << false << 500;
        QTest::newRow("file") << true << 0;
    }
    // The view here is never shown; load behaviour does not depend on focus.
    void loadReportsNothing()
    {
        QFETCH(bool, fileMode);
        QFETCH(int, caret);
        PlainTextView view(fileMode ? PlainTextView::Mode::file : PlainTextView::Mode::note);
        // A first note is loaded, then edited through a raw document cursor, so there is undo
        // history to clear.
        view.apply(QUuid::createUuid(), QStringLiteral("premier"));
        QTextCursor(view.document()).insertText(QStringLiteral("edit "));
        QVERIFY(view.document()->isUndoAvailable());
        QSignalSpy edited(&view, &PlainTextView::textEdited);
        QSignalSpy refreshed(&view, &PlainTextView::refreshKeywordsRequested);
        // 499 letters plus a break make 500 characters, so the note row expects the caret at 500,
        // the very end, and the file row at 0.
        const QString text = QString(499, u'a') + u'\n';
        // A different id means a new note, so the outcome is loaded whatever the previous text
        // was.
        QCOMPARE(view.apply(QUuid::createUuid(), text), Outcome::loaded);
        QCOMPARE(edited.count(), 0);
        // A load asks for one keyword refresh, but reports no edit.
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(view.textCursor().position(), caret);
        // The earlier edit's history is gone, so undo can never bring back the previous note's
        // text.
        QVERIFY(!view.document()->isUndoAvailable());
        QCOMPARE(view.text(), text);
    }

    // Host updates of the same note: nothing when the text is the same (line
    // breaks compared as "\n"), else a replacement in place that keeps the
    // caret where the text still reaches it and is one undo step.
    void hostUpdates_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("update");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        // clang-format off
        QTest::newRow("same text")        << "abc"       << 1 << "abc"        << Outcome::unchanged << "abc"      << 1;
        // A stored CR LF is shown as one "\n"; the same raw text given again compares equal, so
        // nothing is replaced.
        QTest::newRow("CR LF stored")     << "a\r\nb"    << 1 << "a\r\nb"     << Outcome::unchanged << "a\nb"     << 1;
        // Lone CRs are line breaks too: "a\rb\rc" shows as "a\nb\nc" and stays unchanged when
        // given again.
        QTest::newRow("lone CR stored")   << "a\rb\rc"   << 1 << "a\rb\rc"    << Outcome::unchanged << "a\nb\nc"  << 1;
        // A stored U+2029 shows as "\n", so an update spelled with "\n" counts as the same text.
        QTest::newRow("U+2029 stored")    << "a\u2029b"  << 1 << "a\nb"       << Outcome::unchanged << "a\nb"     << 1;
        // The caret at 3 still lies inside the longer text, so it stays at 3 and does not move to
        // the new end.
        QTest::newRow("longer")           << "abc"       << 3 << "abcdef"     << Outcome::replaced  << "abcdef"   << 3;
        // The caret at 6 lies past the shorter text, so it is clamped to its end, 3.
        QTest::newRow("shorter")          << "abcdef"    << 6 << "abc"        << Outcome::replaced  << "abc"      << 3;
        // "un deux" is 7 long and the caret sits at its end; after the change the text is 8 long,
        // but the caret keeps position 7 rather than following the end.
        QTest::newRow("middle changed")   << "un deux"   << 7 << "un trois"   << Outcome::replaced  << "un trois" << 7;
        // An empty update is a replacement too, and the caret falls back to 0.
        QTest::newRow("emptied")          << "abc"       << 2 << ""           << Outcome::replaced  << ""         << 0;
        // The emoji is a surrogate pair, so "a" plus it spans 3 UTF-16 units and the caret at 3 is
        // the end before and after.
        QTest::newRow("emoji changed")    << "a\U0001F600" << 3 << "a\U0001F601" << Outcome::replaced << "a\U0001F601" << 3;
        // New text with CR LF is stored with "\n", and the caret at 1 is kept.
        QTest::newRow("CR LF new text")   << "a"         << 1 << "a\r\nb"     << Outcome::replaced  << "a\nb"     << 1;
        // clang-format on
    }
    void hostUpdates()
    {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, update);
        QFETCH(Outcome, outcome);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        PlainTextView view;
        const QUuid id = QUuid::createUuid();
        view.apply(id, before);
        // The caret is placed after the load, so the test measures what the update does to it, not
        // what the load did.
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(caret);
        view.setTextCursor(cursor);
        QSignalSpy edited(&view, &PlainTextView::textEdited);
        QSignalSpy refreshed(&view, &PlainTextView::refreshKeywordsRequested);
        // The counters are read just before the update, so only the update's own restyles and
        // refreshes are counted.
        const int restyles = view.styler()->restyleCount();
        // Kept as shown rather than as given, since undo must bring back the normalised text of
        // the rows that store CR or U+2029.
        const QString shown = view.text();

        QCOMPARE(view.apply(id, update), outcome);
        QCOMPARE(view.text(), after);
        QCOMPARE(view.textCursor().position(), caretAfter);
        QCOMPARE(edited.count(), 0);
        const bool replaced = outcome == Outcome::replaced;
        QCOMPARE(refreshed.count(), replaced ? 1 : 0);
        // A replacement restyles exactly once; an unchanged update does no styling work.
        QCOMPARE(view.styler()->restyleCount() - restyles, replaced ? 1 : 0);
        QCOMPARE(view.document()->isUndoAvailable(), replaced);
        // The load left nothing to undo, so one undo removes the whole replacement and leaves the
        // history empty, which proves the replacement is a single step.
        if (replaced) {
            view.undo();
            QCOMPARE(view.text(), shown);
            QVERIFY(!view.document()->isUndoAvailable());
        }
    }

    // Typing, then a replacement from the host: one undo takes back the
    // replacement only.
    void replacementIsItsOwnUndoStep()
    {
        // Real key events are used so the typed characters go through the view's own editing path.
        Window w;
        QTRY_VERIFY(w.ready());
        const QUuid id = QUuid::createUuid();
        w.view->apply(id, QString());
        // The three typed characters form one undo step of their own. The second undo below
        // empties the view, which shows they are not merged with the replacement.
        QTest::keyClicks(w.view, QStringLiteral("abc"));
        QCOMPARE(w.view->apply(id, QStringLiteral("abcdef")), Outcome::replaced);
        w.view->undo();
        QCOMPARE(w.view->text(), QStringLiteral("abc"));
        w.view->undo();
        QCOMPARE(w.view->text(), QString());
    }

    // While an input method composes, the host's text waits and nothing is
    // restyled; the commit restyles.
    void composing()
    {
        // Compositions need the focused window, where input-method events are handled.
        Window w;
        QTRY_VERIFY(w.ready());
        const QUuid id = QUuid::createUuid();
        // A heading line gives the styler something visible to keep during the composition.
        w.view->apply(id, QStringLiteral("# a"));
        // A preedit with no commit leaves the view composing, with nothing added to its text.
        commit(w.view, QStringLiteral("e"));
        QVERIFY(w.view->isComposing());
        // A host update that arrives during a composition is not applied; it reports deferred and
        // the shown text stays.
        QCOMPARE(w.view->apply(id, QStringLiteral("autre")), Outcome::deferred);
        QCOMPARE(w.view->text(), QStringLiteral("# a"));

        // A commit that starts a new composition is not restyled yet.
        const int restyles = w.view->styler()->restyleCount();
        // Commits "é" and at once opens a new preedit, so the view is still composing. The commit
        // shows in text() but the preedit does not.
        commit(w.view, QStringLiteral("`"), QStringLiteral("é"));
        QCOMPARE(w.view->text(), QStringLiteral("# aé"));
        QCOMPARE(w.view->styler()->restyleCount(), restyles);
        // The heading keeps its look around the preedit.
        const QTextBlock block = w.view->document()->firstBlock();
        bool headingShown = false;
        // The styles are layout formats of the block, so the check looks for a range that starts
        // at column 0 with a 24-pixel font.
        for (const auto &r : block.layout()->formats())
            headingShown |= r.start == 0 && EditorFonts::pixelSize(r.format.font()) == 24;
        QVERIFY(headingShown);

        // An empty preedit with a commit ends the composition; only now does the styler run once
        // and stop waiting.
        commit(w.view, QString(), QStringLiteral("è"));
        QVERIFY(!w.view->isComposing());
        QCOMPARE(w.view->text(), QStringLiteral("# aéè"));
        QCOMPARE(w.view->styler()->restyleCount(), restyles + 1);
        QVERIFY(!w.view->styler()->isWaitingForComposition());
    }

    // No-break spaces, line separators and paragraph separators come back as
    // they were given; a paste with CR LF arrives with LF.
    void textFidelity()
    {
        // A bare view is enough here: loading and pasting need no focus.
        PlainTextView view;
        // Holds a no-break space, U+2028, U+202F and a tab; text() must hand each back unchanged
        // rather than folding them into spaces or breaks.
        const QString text = QStringLiteral("1\u00a0000\u00a0€\u2028suite\u202fet\tfin");
        view.apply(QUuid::createUuid(), text);
        QCOMPARE(view.text(), text);

        QSignalSpy edited(&view, &PlainTextView::textEdited);
        // The clipboard takes ownership of the mime data once it is set.
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("a\r\nb\rc"));
        QApplication::clipboard()->setMimeData(mime);
        // Both the CR LF and the lone CR arrive as "\n", and the whole paste is reported once.
        view.paste();
        QCOMPARE(view.text(), text + QStringLiteral("a\nb\nc"));
        QCOMPARE(edited.count(), 1);
    }

    // Escape in the view emits escapePressed and the window action bound to Escape never runs.
    // During a composition, Escape emits nothing, so the input method can cancel its preedit.
    void escape()
    {
        Window w;
        QTRY_VERIFY(w.ready());
        auto *windowEscape = new QAction(&w.widget);
        windowEscape->setShortcut(QKeySequence(Qt::Key_Escape));
        w.widget.addAction(windowEscape);
        QSignalSpy windowEscapes(windowEscape, &QAction::triggered);
        QSignalSpy escaped(w.view, &PlainTextView::escapePressed);
        QTest::keyClick(w.view, Qt::Key_Escape);
        QCOMPARE(escaped.count(), 1);
        QCOMPARE(windowEscapes.count(), 0);
        // Starts a composition; the second Escape must leave the count at 1.
        commit(w.view, QStringLiteral("e"));
        QTest::keyClick(w.view, Qt::Key_Escape);
        QCOMPARE(escaped.count(), 1);
    }

    // In note mode the note commands' keys reach the editor, never a window
    // action with the same keys; in file mode they are left to the window.
    void noteCommandKeys_data()
    {
        QTest::addColumn<bool>("fileMode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // A command of -1 means the key must request no command; actionRuns is how often the
        // window action fires.
        QTest::addColumn<int>("command"); // -1: none
        QTest::addColumn<int>("actionRuns");
        const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
        const int ctrl = int(Qt::ControlModifier);
        // clang-format off
        QTest::newRow("Ctrl+Alt+Right")      << false << int(Qt::Key_Right) << ctrlAlt << int(NoteCommand::Newer)   << 0;
        QTest::newRow("Ctrl+N")              << false << int(Qt::Key_N)     << ctrl    << int(NoteCommand::NewNote) << 0;
        QTest::newRow("Ctrl+Alt+Right file") << true  << int(Qt::Key_Right) << ctrlAlt << -1                       << 1;
        QTest::newRow("Ctrl+N file")         << true  << int(Qt::Key_N)     << ctrl    << -1                       << 1;
        // clang-format on
    }
    // Each row binds a window action to the same key, so the test shows whether the view or the
    // window handles it.
    void noteCommandKeys()
    {
        QFETCH(bool, fileMode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        QFETCH(int, actionRuns);
        Window w(fileMode ? PlainTextView::Mode::file : PlainTextView::Mode::note);
        QTRY_VERIFY(w.ready());
        auto *action = new QAction(&w.widget);
        // Builds the window shortcut from the row's int columns.
        action->setShortcut(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)));
        w.widget.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        QSignalSpy commands(w.view, &PlainTextView::commandRequested);
        QTest::keyClick(w.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered.count(), actionRuns);
        QCOMPARE(commands.count(), command < 0 ? 0 : 1);
        // The spy stores the argument as a QVariant; its data is read as a NoteCommand to compare
        // the kind.
        if (command >= 0)
            QCOMPARE(static_cast<const NoteCommand *>(commands.at(0).at(0).constData())->kind(),
                     NoteCommand::Kind(command));
    }

    // Shift-Tab that makes no list edit changes nothing and keeps the focus.
    void shiftTabKeepsFocus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift; both spellings are tried.
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
        QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << int(Qt::ShiftModifier);
    }
    void shiftTabKeepsFocus()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // The Window's button follows the view in the focus chain, so a Shift+Tab that the view
        // did not take would move focus away from it.
        Window w;
        QTRY_VERIFY(w.ready());
        w.view->apply(QUuid::createUuid(), QStringLiteral("ligne"));
        QSignalSpy edited(w.view, &PlainTextView::textEdited);
        QTest::keyClick(w.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A line that is not a list item gives Shift+Tab no outdent to make, yet focus stays in
        // the view.
        QVERIFY(w.view->hasFocus());
        QCOMPARE(edited.count(), 0);
        QCOMPARE(w.view->text(), QStringLiteral("ligne"));
    }

    void insertAtCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        // clang-format off
        QTest::newRow("middle of a line")  << "abcd"   << 2 << 2 << "ab\ntextecd"   << 8;
        // At the very start no break is added, so the caret ends at 5.
        QTest::newRow("start of the text") << "abcd"   << 0 << 0 << "texteabcd"     << 5;
        // Already at a line start after "\n", no break is added: 3 + 5 = 8.
        QTest::newRow("start of a line")   << "ab\ncd" << 3 << 3 << "ab\ntextecd"   << 8;
        // U+2028 does not count as a line start here, so a "\n" is still added and the caret ends
        // at 3 + 1 + 5 = 9.
        QTest::newRow("after U+2028")      << "ab\u2028cd" << 3 << 3 << "ab\u2028\ntextecd" << 9;
        // The selected "cd" is replaced; the caret at 3 is at a line start, so no break is added.
        QTest::newRow("replaces selection")<< "ab\ncd" << 3 << 5 << "ab\ntexte"     << 8;
        // An empty text takes the inserted text alone.
        QTest::newRow("empty text")        << ""       << 0 << 0 << "texte"         << 5;
        // clang-format on
    }
    // Each row also checks that the insertion is reported once with the note's id and undone in
    // one step.
    void insertAtCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(QString, after);
        QFETCH(int, caret);
        PlainTextView view;
        const QUuid id = QUuid::createUuid();
        view.apply(id, text);
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(selectionStart);
        cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        QSignalSpy edited(&view, &PlainTextView::textEdited);
        view.insertAtCaret(QStringLiteral("texte"));
        QCOMPARE(view.text(), after);
        QCOMPARE(view.textCursor().position(), caret);
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).value<QUuid>(), id);
        view.undo();
        QCOMPARE(view.text(), text);
    }

    // A format-only change of the document reports nothing and restyles
    // nothing.
    void formatChangeIsNoEdit()
    {
        // Bolding the whole document changes its formats but not a single character of its text.
        PlainTextView view;
        view.apply(QUuid::createUuid(), QStringLiteral("abc"));
        QSignalSpy edited(&view, &PlainTextView::textEdited);
        const int restyles = view.styler()->restyleCount();
        QTextCursor cursor(view.document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
        QCOMPARE(edited.count(), 0);
        QCOMPARE(view.styler()->restyleCount(), restyles);
    }

    // In this check, calculations and keywords are already on, so turning them on again asks for
    // no refresh. Turning each off asks once, two in all; turning Markdown off asks for none.
    void settingsRefresh()
    {
        PlainTextView view;
        view.apply(QUuid::createUuid(), QStringLiteral("sum\n1"));
        QSignalSpy refreshed(&view, &PlainTextView::refreshKeywordsRequested);
        view.setCalculationsEnabled(true); // unchanged
        view.setKeywordsEnabled(true);
        QCOMPARE(refreshed.count(), 0);
        view.setCalculationsEnabled(false);
        view.setKeywordsEnabled(false);
        QCOMPARE(refreshed.count(), 2);
        view.setMarkdownEnabled(false);
        QCOMPARE(refreshed.count(), 2);
    }

    // The view's text follows every kind of edit as the document holds it:
    // each change is read from its range only, so a wrong range would show.
    void textFollowsEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        // clang-format off
        QTest::newRow("typing at the end")       << "abc"               << 3  << 0  << "d";
        QTest::newRow("typing at the start")     << "abc\ndef"          << 0  << 0  << "x";
        QTest::newRow("line break")              << "ab"                << 1  << 0  << "\n";
        // Removing the break at 1 joins the two lines into "ab".
        QTest::newRow("lines joined")            << "a\nb"              << 1  << 1  << "";
        // Covers "e\ntwo\nt", seven characters across two breaks, so one change spans three
        // blocks.
        QTest::newRow("across lines")            << "one\ntwo\nthree"   << 2  << 7  << "X\nY";
        QTest::newRow("all replaced")            << "a\nb"              << 0  << 3  << "c";
        // The four characters are the whole text, final break included, leaving an empty document.
        QTest::newRow("all removed")             << "a\nb\n"            << 0  << 4  << "";
        // Position 2 is the end, after the final break, where the new text starts a line of its
        // own.
        QTest::newRow("after a final break")     << "a\n"               << 2  << 0  << "b";
        // Typing "b" over "b" changes nothing, so no edit may be reported.
        QTest::newRow("same text typed over")    << "abc"               << 1  << 1  << "b";
        QTest::newRow("no-break space, LS")      << "a b"               << 1  << 0  << "\u00a0\u2028";
        // The expected text is read from the document, so the row checks tracking of CR and CR LF
        // without relying on how the document stores them.
        QTest::newRow("CR LF pasted")            << "ab"                << 1  << 0  << "x\r\ny\rz";
        QTest::newRow("paragraph separator")     << "ab"                << 1  << 0  << "\u2029";
        // clang-format on
    }
    // File mode is used so no note-only editing behaviour alters the inserted text.
    void textFollowsEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        PlainTextView view(PlainTextView::Mode::file);
        view.apply(QUuid::createUuid(), text);
        QSignalSpy edited(&view, &PlainTextView::textEdited);
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
        // The document read whole is the reference; the view's text is kept up to date from each
        // change's range only.
        const QString expected = EditorText::text(*view.document());
        QCOMPARE(view.text(), expected);
        QCOMPARE(edited.count(), expected == text ? 0 : 1);
        // Undo and redo replay changes the view must track too, back to the loaded text and
        // forward again.
        view.undo();
        QCOMPARE(view.text(), EditorText::text(*view.document()));
        QCOMPARE(view.text(), text);
        view.redo();
        QCOMPARE(view.text(), expected);
    }

    // A key writes into the text what it changes, and no copy of the rest,
    // also while the host keeps each text the view reports (as the panel's
    // notes do).
    void keyCopiesOnlyItsEdit()
    {
        // Typing needs the focused window so the keys go through the view's key handling.
        Window w;
        QTRY_VERIFY(w.ready());
        QString text;
        // 20 000 lines of about twenty characters make a text of some 400 000 characters, so a
        // copy of it on a keystroke would far exceed the bound checked below.
        for (int i = 0; i < 20'000; ++i)
            text += QStringLiteral("ligne %1 de la note\n").arg(i);
        // std::exchange hands the text over and leaves the local string empty, so the test keeps
        // no shared reference to the loaded data.
        w.view->apply(QUuid::createUuid(), std::exchange(text, QString()));
        QString kept;
        connect(w.view, &PlainTextView::textEdited, this,
                [&kept](const QUuid &, const QString &reported) { kept = reported; });
        // The first keys after a load copy the text once.
        typeText(w.view, QStringLiteral("un"));
        // The count starts after the first keys, which may copy the text once after a load.
        const qint64 before = w.view->editorText().writtenCharacters();
        typeText(w.view, QStringLiteral("e fin"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.view, Qt::Key_Backspace);
        QTextCursor middle(w.view->document());
        middle.setPosition(int(w.view->text().size() / 2));
        w.view->setTextCursor(middle);
        typeText(w.view, QStringLiteral("au milieu"));
        // Seventeen more edits at the end and in the middle write fewer than 100 characters in
        // all, so no edit rewrites the rest of the text.
        const qint64 written = w.view->editorText().writtenCharacters() - before;
        QVERIFY2(written < 100, qPrintable(QString::number(written)));
        // The last report matches the view's text, and the view's text matches the document.
        QCOMPARE(kept, w.view->text());
        QCOMPARE(w.view->text(), EditorText::text(*w.view->document()));
    }

    // After any edit the text is the document's, read whole; a text handed
    // out earlier, kept or not, stays what it was.
    void textFollowsRandomEdits()
    {
        // The pieces mix breaks, a no-break space with U+2028, a multi-line run and a surrogate
        // pair, so random edits cross every kind of boundary.
        const QStringList pieces = {QStringLiteral("a"),
                                    QStringLiteral("\n"),
                                    QStringLiteral("mot "),
                                    QStringLiteral("é\u00a0\u2028"),
                                    QStringLiteral("deux\nlignes\n"),
                                    QStringLiteral("\U0001F600")};
        // Seeds 1 to 60 make each run repeatable; a failure message names its seed and the log of
        // steps, so it can be replayed.
        for (int seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random{quint32(seed)};
            PlainTextView view(PlainTextView::Mode::file);
            view.apply(QUuid::createUuid(), QStringLiteral("un\ndeux\ntrois"));
            QList<std::pair<QString, QString>> handedOut; // as handed out, and a copy
            connect(
                &view, &PlainTextView::textEdited, this,
                [&](const QUuid &, const QString &reported) {
                    // About one report in three clears the list, releasing earlier texts, so edits
                    // run both while old texts are kept and after they are dropped.
                    if (random.bounded(3) == 0) handedOut.clear();
                    // The second element is a deep copy of the characters, so a later write into a
                    // string already handed out would make the pair differ.
                    handedOut.append({reported, QString(reported.constData(), reported.size())});
                });
            QString log;
            for (int step = 0; step < 40; ++step) {
                const int length = int(view.text().size());
                QTextCursor cursor(view.document());
                // bounded(length + 1) yields 0 to length, so the end of the text is a possible
                // position.
                cursor.setPosition(random.bounded(length + 1));
                // Of five outcomes, two insert, one deletes, one undoes and one redoes.
                switch (random.bounded(5)) {
                case 0:
                case 1:
                    cursor.insertText(pieces[random.bounded(int(pieces.size()))]);
                    log += QStringLiteral("i");
                    break;
                case 2:
                    // Deletes 1 to 5 characters, clamped to the end; at the end the selection is
                    // empty and nothing is removed.
                    cursor.setPosition(std::min(length, cursor.position() + 1 + random.bounded(5)),
                                       QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                    log += QStringLiteral("d");
                    break;
                case 3:
                    view.undo();
                    log += QStringLiteral("u");
                    break;
                default:
                    view.redo();
                    log += QStringLiteral("r");
                    break;
                }
                // Checked after every step, so the first diverging step is the last letter of the
                // log.
                QVERIFY2(view.text() == EditorText::text(*view.document()),
                         qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(log)));
                for (const auto &[reported, copy] : std::as_const(handedOut))
                    QVERIFY2(reported == copy,
                             qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(log)));
            }
        }
    }

    // The issue underline is drawn in red under its character, and no other,
    // until the next edit.
    void issueUnderline()
    {
        PlainTextView view(PlainTextView::Mode::file);
        // JSON syntax in file mode gives a text where a value is missing.
        view.setSyntaxLanguage(SyntaxLanguage::json, false);
        view.resize(400, 200);
        // In "{"a": }" the indices run 0 "{", 1 quote, 2 "a", 3 quote, 4 ":", 5 space, 6 "}", so
        // index 6 is the character where a value was expected.
        view.apply(QUuid::createUuid(), QStringLiteral("{\"a\": }"));
        const QColor red = view.editorPalette().color(EditorPalette::Role::red);
        // Underlines one character starting at 6; the neighbour at 5 must stay clear.
        view.setIssueUnderline(TextRange{6, 1});
        QVERIFY(drawnUnderline(view, 6, red));
        QVERIFY(!drawnUnderline(view, 5, red));
        // Inserting a space at the start shifts the "}" to 7; the underline is not moved there but
        // cleared.
        QTextCursor(view.document()).insertText(QStringLiteral(" "));
        QVERIFY(!drawnUnderline(view, 7, red));
        QVERIFY(!view.issueUnderline());
    }

    // A word too long for Qt's quadratic word wrapping makes the text wrap
    // anywhere, until it is broken up.
    void longWordWrapsAnywhere()
    {
        PlainTextView view;
        // Backticks form one word exactly as long as the limit.
        const QString word(PlainTextView::longestWrappedWord, u'`');
        // One character under the limit keeps the usual word wrapping.
        view.apply(QUuid::createUuid(), QStringLiteral("court\n") + word.chopped(1));
        QCOMPARE(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        view.moveCursor(QTextCursor::End);
        // Reaching the limit while typing switches the whole view to wrapping anywhere.
        view.textCursor().insertText(QStringLiteral("`"));
        QCOMPARE(view.wordWrapMode(), QTextOption::WrapAnywhere);
        // Edits away from the word, before it and after it, keep it.
        QTextCursor(view.document()).insertText(QStringLiteral("a b\n"));
        view.moveCursor(QTextCursor::End);
        view.textCursor().insertText(QStringLiteral(" c"));
        QCOMPARE(view.wordWrapMode(), QTextOption::WrapAnywhere);
        QTextCursor middle(view.document());
        // 4 + 6 skips both lines before the word, so the space splits it after its first 2000
        // characters and wrapping falls back to word boundaries.
        middle.setPosition(4 + 6 + 2000);
        middle.insertText(QStringLiteral(" "));
        QCOMPARE(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Removing the space makes one word of the two halves again.
        middle.deletePreviousChar();
        QCOMPARE(view.wordWrapMode(), QTextOption::WrapAnywhere);
    }

    // Typing a calculation shows its result in the column, in the text's
    // secondary colour, with one evaluation per event loop turn; the column's
    // room comes out of the text's width.
    void resultsFollowTheText()
    {
        // Typing needs the focused window; the column exists only in note mode.
        Window w;
        QTRY_VERIFY(w.ready());
        ResultsColumn *column = w.view->resultsColumn();
        QVERIFY(column);
        // The right margin without any results, to compare the column's share against.
        const int bare = w.view->viewportMargins().right();
        w.view->apply(QUuid::createUuid(), QString());
        QSignalSpy refreshed(column, &ResultsColumn::refreshed);
        // The three keys are sent without running the event loop, so they all fall within one turn
        // and must give a single evaluation.
        QTest::keyClicks(w.view, "2+3");
        QTRY_COMPARE(column->results().size(), 1);
        QCOMPARE(column->results().first().display, QStringLiteral("5"));
        // One more turn shows that no second refresh was queued for the three keystrokes.
        QCoreApplication::processEvents();
        QCOMPARE(refreshed.count(), 1);
        QVERIFY(column->isVisible());
        // The column's room is taken from the text by widening the right viewport margin by its
        // shown width.
        QCOMPARE(w.view->viewportMargins().right(), bare + column->shownWidth());
        QCOMPARE(column->resultColor(),
                 w.view->editorPalette().color(EditorPalette::Role::secondary));

        // A new editor palette must reach the column's result colour at once.
        const EditorPalette dark(true, QGuiApplication::palette());
        w.view->setEditorPalette(dark);
        QCOMPARE(column->resultColor(), dark.color(EditorPalette::Role::secondary));

        // Settings reach the column at once.
        w.view->setCalculationsEnabled(false);
        QVERIFY(column->results().isEmpty());
        QCOMPARE(w.view->viewportMargins().right(), bare);
        // Turning them back on brings the result back at once.
        w.view->setCalculationsEnabled(true);
        QCOMPARE(column->results().size(), 1);
        // Same id, so the update replaces the note's text; its sum line and two numbers make a
        // summary, evaluated on a later turn.
        w.view->apply(w.view->noteId().value(), QStringLiteral("sum\n4\n5"));
        QTRY_VERIFY(column->summary());
        QCOMPARE(column->summary()->values.size(), 2);
        // Without keywords the summary is gone and no results remain.
        w.view->setKeywordsEnabled(false);
        QVERIFY(!column->summary());
        QVERIFY(column->results().isEmpty());
    }

    void fileViewHasNoResults()
    {
        // A file view has no column at all: the getter is null and no column child exists.
        PlainTextView view(PlainTextView::Mode::file);
        QVERIFY(!view.resultsColumn());
        QVERIFY(!view.findChild<ResultsColumn *>());
    }

    void editingCommands_data()
    {
        // mode picks the view: "note", "note-bare" with Markdown off, "file", or "file-md" with
        // Markdown syntax; input names the key or paste to send.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("undone");

        // clang-format off
        QTest::newRow("return continues a list")  << "note"     << "- un"      << "return" << "- un\n- "        << "- un";
        QTest::newRow("return, markdown off")     << "note-bare" << "- un"     << "return" << "- un\n"          << "- un";
        // A note whose first line is "list" starts a task item on Return.
        QTest::newRow("return in a list note")    << "note"     << "list"      << "return" << "list\n- [ ] "    << "list";
        QTest::newRow("return in a Markdown file") << "file-md" << "- un"      << "return" << "- un\n- "        << "- un";
        QTest::newRow("return in a plain file")   << "file"     << "- un"      << "return" << "- un\n"          << "- un";
        // Tab at the end of a list item indents the whole item with a tab at its line start.
        QTest::newRow("tab indents an item")      << "note"     << "- a"       << "tab"    << "\t- a"           << "- a";
        QTest::newRow("shift-tab outdents")       << "note"     << "\t- a"     << "backtab" << "- a"            << "\t- a";
        // The clipboard also holds HTML, yet only the plain text is pasted, with CR LF and CR as
        // "\n".
        QTest::newRow("paste: CR LF as LF")       << "note"     << "x"         << "paste"  << "xa\nb\nc"        << "x";
        // In a note, pasted "•" bullets become "- " and trailing spaces go; a file keeps both, as
        // the next row shows.
        QTest::newRow("paste cleans bullets")     << "note"     << "x"         << "bullets" << "x- un\n- deux"  << "x";
        QTest::newRow("file paste keeps bullets") << "file"     << "x"         << "bullets" << "x• un\n• deux  " << "x";
        // "/" in a note opens the palette; the chosen keyword goes at the start of the note and
        // the typed slash is gone. Undo brings back the state with the slash, so the insertion is
        // one step.
        QTest::newRow("palette inserts keyword")  << "note"     << "courses\n" << "/"      << "sum\ncourses\n"  << "courses\n/";
        // In a file "/" is plain text, undone like any typed character.
        QTest::newRow("no palette in files")      << "file-md"  << "courses\n" << "/"      << "courses\n/"      << "courses\n";
        // clang-format on
    }

    // The view's keys, pastes and the palette go through the editing
    // commands, each one undo step.
    void editingCommands()
    {
        QFETCH(QString, mode);
        QFETCH(QString, before);
        QFETCH(QString, input);
        QFETCH(QString, after);
        QFETCH(QString, undone);
        Window w(mode.startsWith(u"file") ? PlainTextView::Mode::file : PlainTextView::Mode::note);
        QTRY_VERIFY(w.ready());
        PlainTextView *view = w.view;
        if (mode == u"file-md") view->setSyntaxLanguage(SyntaxLanguage::markdown, false);
        if (mode == u"note-bare") view->setMarkdownEnabled(false);
        int offered = 0;
        // The presenter replaces showing the palette: it counts the offers and picks sum at once,
        // so no popup is needed.
        view->setPalettePresenter([&](KeywordPalette *palette, QPoint, QWidget *) {
            ++offered;
            palette->action(NoteKeyword::sum)->trigger();
        });
        view->apply(QUuid::createUuid(), before);
        // All inputs act at the end of the loaded text.
        view->moveCursor(QTextCursor::End);

        if (input == u"return") {
            QTest::keyClick(view, Qt::Key_Return);
        } else if (input == u"tab") {
            QTest::keyClick(view, Qt::Key_Tab);
        } else if (input == u"backtab") {
            QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (input == u"paste" || input == u"bullets") {
            auto *mime = new QMimeData;
            mime->setText(input == u"paste" ? QStringLiteral("a\r\nb\rc")
                                            : QStringLiteral("• un\r\n• deux  "));
            mime->setHtml(QStringLiteral("<p><b>gras</b></p>"));
            QGuiApplication::clipboard()->setMimeData(mime);
            QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        } else {
            // The remaining inputs are one character, sent as that key.
            QTest::keyClick(view, input.at(0).toLatin1());
        }
        QCOMPARE(view->text(), after);
        // No edit path may leave a CR in the text.
        QVERIFY(!view->text().contains(u'\r'));
        // The palette is offered only for "/" in a note.
        QCOMPARE(offered, input == u"/" && mode.startsWith(u"note") ? 1 : 0);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->text(), undone);
    }

    void taskBoxClick_data()
    {
        QTest::addColumn<QString>("text");
        // target is counted from the "[", so 1 is inside the box and 4 is on the item's text.
        QTest::addColumn<int>("target"); // from the "["
        QTest::addColumn<QString>("after");

        // clang-format off
        QTest::newRow("box toggles")         << "- [ ] a\n- [ ] b"         << 1  << "- [x] a\n- [ ] b";
        // In a list note a checked task moves after the unchecked ones.
        QTest::newRow("list note reorders")  << "list\n- [ ] a\n- [ ] b"   << 1  << "list\n- [ ] b\n- [x] a";
        QTest::newRow("beside the box")      << "- [ ] a\n- [ ] b"         << 4  << "- [ ] a\n- [ ] b";
        // clang-format on
    }

    // A click on a task box toggles it as one undo step; beside it, it places
    // the caret.
    void taskBoxClick()
    {
        QFETCH(QString, text);
        QFETCH(int, target);
        QFETCH(QString, after);
        Window w;
        QTRY_VERIFY(w.ready());
        w.view->apply(QUuid::createUuid(), text);
        // The index of "- [" plus 2 is the position of the "[".
        const int box = int(text.indexOf(QStringLiteral("- [")) + 2);
        // Clicks the middle of the glyph so the hit position is not on a glyph boundary.
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          glyphCentre(*w.view, box + target));
        QCOMPARE(w.view->text(), after);
        // Beside the box the text stays. The load put the caret at the end, so a position before
        // the end shows the click placed it.
        if (after == text) {
            QVERIFY(w.view->textCursor().position() < text.size());
            return;
        }
        // Ctrl+Z must restore the whole toggle, reordering included, in one step.
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.view->text(), text);
    }

    // A tab in a note indents by four spaces of the body font (not Qt's
    // 80 px); in a text file it spans eight columns of the file font.
    void tabStops_data()
    {
        QTest::addColumn<bool>("fileMode");
        QTest::addColumn<int>("spaces");
        QTest::newRow("note") << false << 4;
        QTest::newRow("file") << true << 8;
    }
    // The view is shown and exposed so cursorRect has real geometry.
    void tabStops()
    {
        QFETCH(bool, fileMode);
        QFETCH(int, spaces);
        PlainTextView view(fileMode ? PlainTextView::Mode::file : PlainTextView::Mode::note);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Position 1 is just after the tab and position 3 is the start of the second line, an
        // unindented reference.
        view.apply(QUuid::createUuid(), QStringLiteral("\tx\nx"));
        const QFont font = fileMode ? EditorFonts::fileFont() : EditorFonts::bodyFont();
        const qreal space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
        QTextCursor afterTab(view.document());
        afterTab.setPosition(1);
        QTextCursor plain(view.document());
        plain.setPosition(3);
        // The tab's width is the horizontal distance between the two caret rectangles.
        const int indent = view.cursorRect(afterTab).left() - view.cursorRect(plain).left();
        // Allows 1.5 pixels against 4 or 8 space advances of the mode's font, for rounding of the
        // layout.
        QVERIFY2(qAbs(indent - space * spaces) <= 1.5, qPrintable(QString::number(indent)));
    }

    // A keystroke repaints the line it changed, not the whole view: the
    // styles of the edited line go with the edit's own layout.
    void keystrokeRepaintsItsLine_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        using M = PlainTextView::Mode;
        // clang-format off
        QTest::newRow("prose")     << int(M::note) << int(SyntaxLanguage::plain) << "Une ligne de prose";
        QTest::newRow("markdown")  << int(M::note) << int(SyntaxLanguage::plain) << "- [ ] lait **bio** 1,20";
        QTest::newRow(".env")      << int(M::file) << int(SyntaxLanguage::env)   << "KEY=valeur";
        QTest::newRow("text file") << int(M::file) << int(SyntaxLanguage::plain) << "une ligne";
        // clang-format on
    }
    void keystrokeRepaintsItsLine()
    {
        QFETCH(int, mode);
        QFETCH(int, language);
        QFETCH(QString, line);
        // Accumulates the viewport's paint regions; returning false lets every paint go ahead.
        struct Painted : QObject {
            QRegion region;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    region += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } painted;
        // Each row sets the mode and the syntax language, so both the Markdown styler and the file
        // highlighters are covered.
        Window w{PlainTextView::Mode(mode)};
        w.view->setSyntaxLanguage(SyntaxLanguage::Value(language), false);
        QString text;
        // Sixty copies of the line make the view much taller than the edited line.
        for (int i = 0; i < 60; ++i)
            text += line + u'\n';
        w.view->apply(QUuid::createUuid(), text);
        QTRY_VERIFY(w.ready());
        QTextCursor caret = w.view->textCursor();
        // Five lines and their five breaks come before the sixth line; the extra 4 puts the caret
        // four characters into it.
        caret.setPosition(int(line.size()) * 5 + 5 + 4); // inside the sixth line
        w.view->setTextCursor(caret);
        // The load's own paints and passes are over once a turn of the event
        // loop paints nothing more.
        w.view->viewport()->installEventFilter(&painted);
        // The lambda is called inside QTRY_VERIFY, so each retry clears the region, runs a turn
        // and flushes update requests, until a turn paints nothing.
        QTRY_VERIFY([&] {
            painted.region = QRegion();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            return painted.region.isEmpty();
        }());
        // Types "e", then erases it, so the text ends as loaded and both kinds of keystroke are
        // measured.
        for (const bool erase : {false, true}) {
            const QString typed = erase ? QString() : QStringLiteral("e");
            painted.region = QRegion();
            // The event is built and sent by hand, and update requests are flushed right after, so
            // the paint is collected at once.
            QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_E, Qt::NoModifier,
                            typed);
            QApplication::sendEvent(w.view, &press);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            const QRect bounds = painted.region.boundingRect();
            // The repaint must not be empty, and at most three font lines high, about the edited
            // line and its neighbours.
            QVERIFY2(!bounds.isEmpty() && bounds.height() <= 3 * w.view->fontMetrics().height(),
                     qPrintable(QStringLiteral("%1 repainted %2x%3 of %4x%5")
                                    .arg(erase ? "BackSpace" : "e")
                                    .arg(bounds.width())
                                    .arg(bounds.height())
                                    .arg(w.view->viewport()->width())
                                    .arg(w.view->viewport()->height())));
        }
        QCOMPARE(w.view->text(), text);
    }

    // In a note too long to be styled at once, blocks get their styles (and
    // a heading its larger height) when they are first shown; the caret's
    // whole line is still on screen after a load and after Ctrl+End.
    void caretLineShownInLongNote_data()
    {
        QTest::addColumn<QString>("how");
        // clang-format off
        QTest::newRow("load")                << "load";
        QTest::newRow("load, then shown")    << "hidden load";
        QTest::newRow("restyled, Ctrl+End")  << "ctrl+end";
        // clang-format on
    }
    void caretLineShownInLongNote()
    {
        QFETCH(QString, how);
        QString text;
        // Five hundred blocks past the number styled at once, every other one a heading, with a
        // final heading at the end.
        for (int i = 0; i < MarkdownStyler::eagerStyleBlocks + 500; ++i)
            text +=
                i % 2 ? QStringLiteral("# Titre %1\n").arg(i) : QStringLiteral("ligne %1\n").arg(i);
        text += QStringLiteral("# Fin");
        Window w;
        QTRY_VERIFY(w.ready());
        // Hiding the window before the load tests styling that starts only once the view is shown
        // again.
        if (how == u"hidden load") w.widget.hide();
        w.view->apply(QUuid::createUuid(), text);
        if (how == u"hidden load") {
            w.widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        }
        if (how == u"ctrl+end") {
            // A theme change restyles the whole note, as it is shown.
            w.view->setEditorPalette(EditorPalette(true, QGuiApplication::palette()));
            QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
            QCoreApplication::processEvents();
            QCOMPARE(w.view->verticalScrollBar()->value(), 0);
            QTest::keyClick(w.view, Qt::Key_End, Qt::ControlModifier);
        }
        // Each way leaves the caret at the end of the note.
        QCOMPARE(w.view->textCursor().position(), text.size());
        // Painting styles what is shown; the caret's line must still fit.
        for (int i = 0; i < 3; ++i) {
            w.view->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        const QRect caret = w.view->cursorRect();
        const QRect viewport = w.view->viewport()->rect();
        QVERIFY2(viewport.contains(caret),
                 qPrintable(QStringLiteral("caret %1..%2, viewport %3..%4")
                                .arg(caret.top())
                                .arg(caret.bottom())
                                .arg(viewport.top())
                                .arg(viewport.bottom())));
        // The final line is "# Fin", so a caret taller than a body line shows its heading style
        // was applied.
        QVERIFY2(caret.height() > w.view->fontMetrics().height(),
                 "the last line is drawn as a heading");
    }

    // The results column's margin changes only with its width.
    void resultsColumnWidth()
    {
        // Works on a bare view; the margin depends only on the width given.
        PlainTextView view;
        const QMargins initial = view.viewportMargins();
        // A width of 56 adds 56 to the right margin and leaves the left one alone.
        view.setResultsColumnWidth(56);
        QCOMPARE(view.viewportMargins().right(), initial.right() + 56);
        QCOMPARE(view.viewportMargins().left(), initial.left());
        // Zero gives back exactly the margins from before.
        view.setResultsColumnWidth(0);
        QCOMPARE(view.viewportMargins(), initial);
    }
};

// Builds the application object and runs every private slot, each data slot before its test; the
// Q_OBJECT class is declared in this source, so its moc output is included after.
QTEST_MAIN(TestPlainTextView)
#include "tst_plaintextview.moc"
