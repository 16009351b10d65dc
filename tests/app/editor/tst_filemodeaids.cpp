/*
 * Checks the aids a file-mode PlainTextView adds. In env files, the lines under the caret, the
 * selection and the pointer are revealed to the styler. Env value masking follows AppSettings but
 * can be flipped per window with Ctrl+Shift+M. JSON is validated on a 300 ms single-shot timer,
 * and the issue is reported, underlined and revealable. FileWindow builds an active, focused view
 * with a chosen language and text. Since focus, timers and painting are asynchronous, tests wait
 * with QTRY.
 */
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/FileModeAids.h"
#include "app/editor/MarkdownStyler.h"
#include "app/editor/NoteEditor.h"
#include "app/editor/PlainTextView.h"
#include "app/editor/TextViewChecks.h"
#include "app/services/AppSettings.h"

#include "fakes/FakeKeyboardLayout.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

using Starts = QSet<qsizetype>;
using TextViewChecks::formatAt;
// Lets a set of line starts serve as a QTest column type.
Q_DECLARE_METATYPE(Starts)

namespace {

// A shown, active window holding a focused file view.
struct FileWindow {
    // The view is created in file mode under a fresh id. Focus arrives asynchronously, so tests
    // wait on ready().
    explicit FileWindow(SyntaxLanguage language, const QString &text)
    {
        auto *layout = new QVBoxLayout(&widget);
        view = new PlainTextView(PlainTextView::Mode::file);
        layout->addWidget(view);
        view->setSyntaxLanguage(language, false);
        view->apply(QUuid::createUuid(), text);
        widget.resize(500, 400);
        widget.show();
        QApplication::setActiveWindow(&widget);
        view->setFocus();
    }
    bool ready() const { return view->hasFocus(); }
    FileModeAids *aids() const { return view->fileModeAids(); }
    Starts revealed() const { return view->styler()->revealedLineStarts(); }
    // With no anchor the caret is placed bare. Otherwise the selection runs from anchor to
    // position, so (9, 1) selects 1..9 with the caret at 9.
    void placeCaret(int position, int anchor = -1)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    // The vertical centre of the line holding `position`, in the viewport.
    QPoint pointAt(int position) const
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        return view->cursorRect(cursor).center();
    }
    // A button-less MouseMove at a viewport point, with the global position mapped from it, as a
    // real hover would deliver.
    void hover(QPoint point)
    {
        QMouseEvent move(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    void leave()
    {
        // Sent directly to the viewport, as when the pointer exits the view.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
    }

    QWidget widget;
    PlainTextView *view;
};

// A minified JSON array of records on one line, about `length` characters.
QString minifiedJson(qsizetype length)
{
    // Records are appended until the length is reached, so the result is slightly longer than
    // length. For i = 12 the score is "-12.25e-3". Every record is valid JSON, so the whole array
    // is valid.
    QString out = QStringLiteral("[");
    for (int i = 0; out.size() < length; ++i) {
        if (i) out += u',';
        out += QStringLiteral("{\"id\":%1,\"name\":\"Elodie Dupont %1\",\"tags\":[\"notes\","
                              "\"cafe\"],\"score\":-%1.25e-3,\"active\":true}")
                   .arg(i);
    }
    return out + u']';
}

// How many times the view's blocks have been laid out.
int layouts(const PlainTextView &view)
{
    // The document's layout is assumed to be an EditorDocumentLayout, which counts block layouts.
    return static_cast<const EditorDocumentLayout *>(view.document()->documentLayout())
        ->blockLayouts();
}

bool underlined(const PlainTextView &view, int position)
{
    // Checks for a drawn underline in the palette's red at one character position.
    return TextViewChecks::drawnUnderline(view, position,
                                          view.editorPalette().color(EditorPalette::Role::red));
}

// Three lines starting at 0, 4 and 8. The final break makes 12 the start of an empty last line.
const QString envText = QStringLiteral("A=1\nB=2\nC=3\n");

} // namespace

class TestFileModeAids : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeKeyboardLayout m_layout;
    int m_files = 0;

    QString settingsFile(const QByteArray &ini)
    {
        // Each call writes a new numbered file, so rows never share stored settings. An incomplete
        // write aborts the run.
        const QString path = m_dir.filePath(QStringLiteral("s%1.conf").arg(++m_files));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size()) qFatal("cannot write");
        return path;
    }

private Q_SLOTS:
    // linesTouched returns the start of every line that start..end touches. An end at a line start
    // includes that line, so 0..4 gives {0, 4}. A caret after a final break gives the empty last
    // line. Positions past the end fall on the last line, so "A=1" with 10..20 gives {0}. Empty
    // text gives no lines.
    void linesTouched_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<Starts>("expected");

        // clang-format off
        QTest::newRow("caret")                   << "A=1\nB=2\nC=3"   << 5  << 5  << Starts{4};
        QTest::newRow("three lines")             << "A=1\nB=2\nC=3"   << 1  << 9  << Starts{0, 4, 8};
        QTest::newRow("line with its break")     << "A=1\nB=2\nC=3"   << 0  << 4  << Starts{0, 4};
        QTest::newRow("caret at a line start")   << "A=1\nB=2\nC=3"   << 4  << 4  << Starts{4};
        QTest::newRow("end, no final break")     << "A=1\nB=2\nC=3"   << 11 << 11 << Starts{8};
        QTest::newRow("end after final break")   << "A=1\nB=2\n"      << 8  << 8  << Starts{8};
        QTest::newRow("all with final break")    << "A=1\nB=2\n"      << 0  << 8  << Starts{0, 4, 8};
        QTest::newRow("all without final break") << "A=1\nB=2"        << 0  << 7  << Starts{0, 4};
        QTest::newRow("beyond the end")          << "A=1"             << 10 << 20 << Starts{0};
        QTest::newRow("empty text")              << ""                << 0  << 0  << Starts{};
        // clang-format on
    }

    void linesTouched()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(Starts, expected);
        QCOMPARE(FileModeAids::linesTouched(text, start, end), expected);
    }

    // The caret's lines are revealed; moving within a line restyles nothing.
    void revealFollowsTheCaret()
    {
        FileWindow w(SyntaxLanguage::env, envText);
        QTRY_VERIFY(w.ready());
        QCOMPARE(w.revealed(), Starts{0}); // a file opens with the caret at the start
        w.placeCaret(5);
        QCOMPARE(w.revealed(), Starts{4});
        QSignalSpy relaid(w.view->document(), &QTextDocument::contentsChanged);
        w.placeCaret(6);
        QCOMPARE(relaid.count(), 0);
        // The selection 1..9 touches all three lines.
        w.placeCaret(9, 1);
        QCOMPARE(w.revealed(), (Starts{0, 4, 8}));
        QVERIFY(relaid.count() > 0);

        // Typing keeps its own line revealed.
        w.placeCaret(9);
        // Position 9 is just after "C", so Return splits that line and the caret's new line starts
        // at 10.
        QTest::keyClick(w.view, Qt::Key_Return);
        QCOMPARE(w.revealed(), Starts{10});
    }

    // The pointer's line is revealed while the window is active, and
    // forgotten when the pointer leaves.
    void revealFollowsThePointer()
    {
        FileWindow w(SyntaxLanguage::env, envText);
        QTRY_VERIFY(w.ready());
        // Position 9 lies on the line starting at 8, which is revealed together with the caret's
        // line at 0.
        w.hover(w.pointAt(9));
        QCOMPARE(w.revealed(), (Starts{0, 8}));
        QCOMPARE(w.aids()->hoveredLineStart().value_or(-1), qsizetype(8));
        w.hover(w.pointAt(5));
        QCOMPARE(w.revealed(), (Starts{0, 4}));
        w.leave();
        QCOMPARE(w.revealed(), Starts{0});

        // An inactive window ignores the pointer.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!w.widget.isActiveWindow());
        w.hover(w.pointAt(9));
        QCOMPARE(w.revealed(), Starts{0});
    }

    void otherLanguagesRevealNothing()
    {
        // JSON text is given env content; neither the caret nor the pointer reveals anything in
        // it.
        FileWindow w(SyntaxLanguage::json, envText);
        QTRY_VERIFY(w.ready());
        w.placeCaret(5);
        w.hover(w.pointAt(9));
        QCOMPARE(w.revealed(), Starts{});
    }

    void storedPreference_data()
    {
        // An empty INI file leaves masking on; a stored value is used as written.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("masked");

        // clang-format off
        QTest::newRow("missing")        << QByteArray("")                                << true;
        QTest::newRow("stored false")   << QByteArray("[General]\nmaskEnvValues=false\n") << false;
        QTest::newRow("stored true")    << QByteArray("[General]\nmaskEnvValues=true\n")  << true;
        // clang-format on
    }

    // The preference as a restarted application reads it from its INI file.
    void storedPreference()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, masked);
        QSettings store(settingsFile(ini), QSettings::IniFormat);
        // AppSettings reads the preference from this INI store. followMaskPreference then applies
        // it to both the view and its styler.
        AppSettings settings(&store, m_layout);
        FileWindow w(SyntaxLanguage::env, envText);
        w.aids()->followMaskPreference(&settings);
        QCOMPARE(w.view->envMaskingEnabled(), masked);
        QCOMPARE(w.view->styler()->envMaskingEnabled(), masked);
    }

    // Ctrl+Shift+M switches one window, once per press even with an action
    // of the same keys; the preference overrides it only when it changes.
    void toggleAgainstThePreference()
    {
        QSettings store(settingsFile(""), QSettings::IniFormat);
        AppSettings settings(&store, m_layout);
        FileWindow first(SyntaxLanguage::env, envText);
        FileWindow second(SyntaxLanguage::env, envText);
        first.aids()->followMaskPreference(&settings);
        second.aids()->followMaskPreference(&settings);
        QApplication::setActiveWindow(&first.widget);
        first.view->setFocus();
        QTRY_VERIFY(first.ready());

        // An action with the same shortcut must not fire while the env view takes the keys.
        auto *menuAction = new QAction(&first.widget);
        menuAction->setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_M));
        first.widget.addAction(menuAction);
        QSignalSpy menu(menuAction, &QAction::triggered);

        QTest::keyClick(first.view, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(menu.count(), 0);
        QVERIFY(!first.view->envMaskingEnabled());
        QVERIFY(second.view->envMaskingEnabled());
        // The toggle changes only the first window; the stored preference keeps its default of
        // true.
        QVERIFY(store.value(QStringLiteral("maskEnvValues"), true).toBool());

        // Other settings, and the same value again, leave the toggle alone.
        settings.setOpacity(0.8);
        settings.setMaskEnvValues(true);
        QVERIFY(!first.view->envMaskingEnabled());

        // A real change of preference overrides the toggle and applies to every window that
        // follows it.
        settings.setMaskEnvValues(false);
        QVERIFY(!first.view->envMaskingEnabled());
        QVERIFY(!second.view->envMaskingEnabled());
        settings.setMaskEnvValues(true);
        QVERIFY(first.view->envMaskingEnabled());
        QVERIFY(second.view->envMaskingEnabled());

        // In another language the keys do nothing here and reach the action.
        first.view->setSyntaxLanguage(SyntaxLanguage::json, false);
        QTest::keyClick(first.view, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(menu.count(), 1);
        QVERIFY(first.view->envMaskingEnabled());
    }

    // A burst of edits in one event loop pass gives one check, each edit
    // restarting the timer; the issue is reported and underlined, an edit
    // removes the underline, the next check restores it.
    void jsonCheck()
    {
        FileWindow w(SyntaxLanguage::json, QStringLiteral("{\"a\": 1}"));
        QTRY_VERIFY(w.ready());
        QSignalSpy checked(w.aids(), &FileModeAids::jsonChecked);
        QTRY_COMPARE(checked.count(), 1);
        // The signal's argument is a std::optional issue; no value means the text is valid.
        QVERIFY(!checked.last().at(0).value<std::optional<JsonValidationIssue>>());
        QVERIFY(!w.aids()->jsonCheckTimer().isActive());
        QCOMPARE(w.aids()->jsonCheckTimer().interval(), 300);

        // Position 6 is just before the "1", so typing there makes the value invalid.
        w.placeCaret(6);
        const QTimer &timer = w.aids()->jsonCheckTimer();
        QTest::keyClicks(w.view, QStringLiteral("xy"));
        QVERIFY(timer.isActive());
        QVERIFY(timer.isSingleShot());
        // A later edit starts the wait again.
        QTRY_VERIFY(timer.remainingTime() < 150);
        QCOMPARE(checked.count(), 1);
        QTest::keyClicks(w.view, QStringLiteral("z"));
        QVERIFY(timer.remainingTime() > 200);
        QCOMPARE(w.view->text(), QStringLiteral("{\"a\": xyz1}"));
        QTRY_COMPARE(checked.count(), 2);
        const auto issue = w.aids()->jsonIssue();
        QVERIFY(issue);
        // The issue starts at the first typed character, and exactly that one character is
        // underlined.
        QCOMPARE(issue->offset, qsizetype(6));
        QVERIFY(underlined(*w.view, 6));
        QVERIFY(!underlined(*w.view, 7));
        QVERIFY(!underlined(*w.view, 5));

        // An edit drops the underline at once.
        QTest::keyClick(w.view, Qt::Key_Backspace);
        QVERIFY(!underlined(*w.view, 6));
        QTRY_COMPARE(checked.count(), 3);
        QVERIFY(underlined(*w.view, 6));

        // Fixed: no issue, no underline.
        w.view->apply(*w.view->noteId(), QStringLiteral("{\"a\": 12}"));
        QTRY_COMPARE(checked.count(), 4);
        QVERIFY(!w.aids()->jsonIssue());
        QVERIFY(!w.view->issueUnderline());
    }

    // In a long JSON line an edit lays the line out once, and the check that
    // follows it, underline included, not again.
    void longLineLaidOutOncePerEdit_data()
    {
        QTest::addColumn<int>("length");
        // Two sizes, the larger one named as too large for colours. The layout count must be the
        // same for both.
        QTest::newRow("coloured") << 100'000;
        QTest::newRow("too large for colours") << 600'000;
    }
    void longLineLaidOutOncePerEdit()
    {
        QFETCH(int, length);
        const QString json = minifiedJson(length);
        FileWindow w(SyntaxLanguage::json, json);
        QTRY_VERIFY(w.ready());
        // The caret goes just after a "{" in the second half, so a typed "e" breaks that record at
        // the caret's position.
        const int record = int(json.indexOf(u'{', json.size() / 2)) + 1;
        w.placeCaret(record);
        // The first paint happens before counting, so the initial layout is not counted.
        w.view->viewport()->repaint();
        QTRY_VERIFY(!w.aids()->jsonCheckTimer().isActive());
        QVERIFY(!w.aids()->jsonIssue());

        // Counts the block layouts that one step causes, including pending events and a
        // synchronous repaint.
        auto laidOut = [&](auto &&step) {
            const int before = layouts(*w.view);
            step();
            QCoreApplication::processEvents();
            w.view->viewport()->repaint();
            return layouts(*w.view) - before;
        };
        QCOMPARE(laidOut([&] { QTest::keyClick(w.view, Qt::Key_E); }), 1);
        // The check that follows, and its underline, must not lay the line out again.
        QCOMPARE(laidOut([&] { QTRY_VERIFY(w.aids()->jsonIssue()); }), 0);
        QCOMPARE(w.aids()->jsonIssue()->offset, qsizetype(record));
        QVERIFY(underlined(*w.view, record));
        QCOMPARE(laidOut([&] { QTest::keyClick(w.view, Qt::Key_Backspace); }), 1);
        QVERIFY(!underlined(*w.view, record));
        QCOMPARE(laidOut([&] { QTRY_VERIFY(!w.aids()->jsonCheckTimer().isActive()); }), 0);
        QVERIFY(!w.aids()->jsonIssue());
        QCOMPARE(w.view->text(), json);
    }

    // An issue at the very end underlines the last character; revealing it
    // selects the empty range at the end and focuses the text.
    void issueAtTheEnd()
    {
        // The text ends before the closing brace, so the issue offset equals the length (7). Its
        // range is the last character, at 6.
        FileWindow w(SyntaxLanguage::json, QStringLiteral("{\"a\": 1"));
        QTRY_VERIFY(w.ready());
        QTRY_VERIFY(w.aids()->jsonIssue());
        const qsizetype length = w.view->text().size();
        QCOMPARE(w.aids()->jsonIssue()->offset, length);
        QVERIFY(w.aids()->jsonIssueRange());
        QCOMPARE(*w.aids()->jsonIssueRange(), (TextRange{length - 1, 1}));
        QVERIFY(underlined(*w.view, int(length - 1)));

        // Focus and caret are moved away first, so the reveal must be what restores them.
        w.view->clearFocus();
        w.placeCaret(0);
        w.view->revealJsonIssue();
        QCOMPARE(w.view->textCursor().selectionStart(), length);
        QCOMPARE(w.view->textCursor().selectionEnd(), length);
        QTRY_VERIFY(w.view->hasFocus());

        // Elsewhere the issue's character is selected.
        w.view->apply(*w.view->noteId(), QStringLiteral("[1,,2]"));
        // value_or keeps the comparison valid while no issue exists yet. Offset 3 is the second
        // comma.
        QTRY_COMPARE(w.aids()->jsonIssue().value_or(JsonValidationIssue()).offset, qsizetype(3));
        w.view->revealJsonIssue();
        QCOMPARE(w.view->textCursor().selectedText(), QStringLiteral(","));
    }

    // Leaving JSON reports no issue at once and removes the underline; a
    // pending check does nothing.
    void languageChangeClearsTheIssue()
    {
        // The same check through NoteEditor: update applies a whole state, and jsonChecked is
        // relayed out of the view.
        NoteEditor editor(PlainTextView::Mode::file);
        QList<std::optional<JsonValidationIssue>> reports;
        connect(&editor, &NoteEditor::jsonChecked, this,
                [&](const std::optional<JsonValidationIssue> &issue) { reports.append(issue); });
        NoteEditor::State state;
        state.noteId = QUuid::createUuid();
        state.text = QStringLiteral("{\"a\": }");
        state.syntaxLanguage = SyntaxLanguage::json;
        editor.update(state);
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(reports.last());
        QVERIFY(editor.textView()->issueUnderline());

        // An edit starts a pending check.
        editor.textView()->insertAtCaret(QStringLiteral("x"));
        QVERIFY(editor.textView()->fileModeAids()->jsonCheckTimer().isActive());
        state.text = editor.textView()->text();
        state.syntaxLanguage = SyntaxLanguage::plain;
        // Switching to plain text reports no issue during update itself, with no wait. It also
        // clears the underline and stops the pending timer.
        editor.update(state);
        QCOMPARE(reports.size(), 2);
        QVERIFY(!reports.last());
        QVERIFY(!editor.textView()->issueUnderline());
        QVERIFY(!editor.textView()->fileModeAids()->jsonCheckTimer().isActive());
    }
};

// The moc include is needed for the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(TestFileModeAids)
#include "tst_filemodeaids.moc"
