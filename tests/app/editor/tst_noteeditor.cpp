#include "app/editor/FindBar.h"
#include "app/editor/NoteEditor.h"
#include "support/IconChecks.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Shown {
    explicit Shown(PlainTextView::Mode mode = PlainTextView::Mode::note) : editor(mode)
    {
        editor.resize(500, 400);
        editor.show();
        QApplication::setActiveWindow(&editor);
        editor.textView()->setFocus();
    }
    NoteEditor editor;
};

QPair<int, int> selection(const PlainTextView *view)
{
    return {view->textCursor().selectionStart(), view->textCursor().selectionEnd()};
}

} // namespace

class TestNoteEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first update loads whatever the id; later ones load another note
    // or replace the same note's text; the signals carry what the view saw.
    void updatesAndSignals()
    {
        Shown s;
        QTRY_VERIFY(s.editor.textView()->hasFocus());
        QList<QPair<QUuid, QString>> changes;
        QList<NoteCommand::Kind> commands;
        connect(&s.editor, &NoteEditor::textEdited, this,
                [&](const QUuid &id, const QString &text) {
                    changes.append({id, text});
                });
        connect(&s.editor, &NoteEditor::commandRequested, this,
                [&](NoteCommand c) { commands.append(c.kind()); });
        QSignalSpy escapes(&s.editor, &NoteEditor::escapePressed);

        const QUuid id = QUuid::createUuid();
        NoteEditor::State state{id,    QStringLiteral("sum\n1"), false, true,
                                false, SyntaxLanguage::plain,    false};
        QCOMPARE(s.editor.update(state), PlainTextView::ApplyOutcome::loaded);
        QVERIFY(!s.editor.textView()->markdownEnabled());
        QVERIFY(!s.editor.textView()->calculationsEnabled());
        QCOMPARE(s.editor.update(state), PlainTextView::ApplyOutcome::unchanged);
        state.text = QStringLiteral("sum\n12");
        QCOMPARE(s.editor.update(state), PlainTextView::ApplyOutcome::replaced);
        QVERIFY(changes.isEmpty());

        s.editor.textView()->moveCursor(QTextCursor::End);
        QTest::keyClicks(s.editor.textView(), QStringLiteral("3"));
        QCOMPARE(changes, (QList<QPair<QUuid, QString>>{{id, QStringLiteral("sum\n123")}}));
        QTest::keyClick(s.editor.textView(), Qt::Key_Escape);
        QCOMPARE(escapes.size(), 1);
        QTest::keyClick(s.editor.textView(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(commands, QList<NoteCommand::Kind>{NoteCommand::Newest});

        state.noteId = QUuid::createUuid();
        state.text = QStringLiteral("autre");
        QCOMPARE(s.editor.update(state), PlainTextView::ApplyOutcome::loaded);
        QCOMPARE(changes.size(), 1);
    }

    // Ctrl+F opens the bar; the field searches as the user types, Return and
    // Shift+Return go to the next and previous match, wrapping, case
    // ignored; Escape closes it and the text gets the focus back.
    void findBar_data()
    {
        QTest::addColumn<bool>("fileMode");
        QTest::newRow("note") << false;
        QTest::newRow("file") << true;
    }
    void findBar()
    {
        QFETCH(bool, fileMode);
        Shown s(fileMode ? PlainTextView::Mode::file : PlainTextView::Mode::note);
        PlainTextView *view = s.editor.textView();
        QTRY_VERIFY(view->hasFocus());
        s.editor.update({QUuid::createUuid(), QStringLiteral("Un chat, UN CHIEN, un oiseau")});
        view->moveCursor(QTextCursor::Start);
        QLineEdit *field = s.editor.findBar()->field();

        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s.editor.findBar()->isVisible());
        QTRY_VERIFY(field->hasFocus());
        // The buttons name their keys as the menus do.
        auto *bar = s.editor.findBar();
        QCOMPARE(bar->findChild<QAction *>(QStringLiteral("actionFindNext"))->toolTip(),
                 QStringLiteral("Suivant (Entrée)"));
        QCOMPARE(bar->findChild<QAction *>(QStringLiteral("actionFindPrevious"))->toolTip(),
                 QStringLiteral("Précédent (Maj+Entrée)"));

        using Range = QPair<int, int>;
        QTest::keyClicks(field, QStringLiteral("un"));
        QCOMPARE(selection(view), Range(0, 2));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(selection(view), Range(9, 11));
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(selection(view), Range(19, 21));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(selection(view), Range(0, 2)); // wrapped
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(selection(view), Range(19, 21)); // wrapped backwards
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(selection(view), Range(9, 11));
        // Typing on grows the match where it stands, or moves to the next.
        QTest::keyClicks(field, QStringLiteral(" c"));
        QCOMPARE(selection(view), Range(9, 13));
        QTest::keyClicks(field, QStringLiteral("ha"));
        QCOMPARE(selection(view), Range(0, 6));

        // Keys of the bar win over window actions with the same keys.
        auto *windowEscape = new QAction(&s.editor);
        windowEscape->setShortcut(QKeySequence(Qt::Key_Escape));
        s.editor.addAction(windowEscape);
        QSignalSpy windowEscapes(windowEscape, &QAction::triggered);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(windowEscapes.count(), 0);
        QVERIFY(!s.editor.findBar()->isVisible());
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->text(), QStringLiteral("Un chat, UN CHIEN, un oiseau"));
    }

    // The bar's buttons show the panel's monochrome icons, in the bar's text
    // colour (a dark one and a light one), and follow a new palette; the
    // field's clear button too, in the secondary colour, and it shows once
    // there is text to clear.
    void findBarIcons()
    {
        Shown s;
        FindBar *bar = s.editor.findBar();
        auto *clear = bar->findChild<QAction *>(QStringLiteral("actionClearFind"));
        QVERIFY(clear);
        const std::pair<QColor, QColor> colors[] = {
            {QColor(0x2b, 0x2a, 0x27), QColor(0x8a, 0x88, 0x80)},
            {QColor(0xc9, 0xd1, 0xd9), QColor(0x6e, 0x76, 0x81)}};
        for (const auto &[text, secondary] : colors) {
            QPalette p = bar->palette();
            p.setColor(QPalette::ButtonText, text);
            p.setColor(QPalette::PlaceholderText, secondary);
            bar->setPalette(p);
            s.editor.showFindBar();
            for (QAction *action : {bar->nextAction(), bar->previousAction(), clear}) {
                const QColor ink = IconChecks::inkOf(action->icon());
                QCOMPARE(ink.alpha(), 255);
                QCOMPARE(ink.rgb(), (action == clear ? secondary : text).rgb());
            }
        }
        QVERIFY(!clear->isVisible());
        bar->field()->setText(QStringLiteral("chat"));
        QVERIFY(clear->isVisible());
        clear->trigger();
        QCOMPARE(bar->field()->text(), QString());
    }

    // Nothing found: the selection collapses to its start.
    void findNothing()
    {
        Shown s;
        s.editor.update({QUuid::createUuid(), QStringLiteral("abc abc")});
        s.editor.showFindBar();
        QLineEdit *field = s.editor.findBar()->field();
        field->setText(QStringLiteral("zz"));
        QVERIFY(!s.editor.findBar()->findNext());
        field->setText(QStringLiteral("ABC"));
        QVERIFY(s.editor.findBar()->findPrevious());
        QCOMPARE(selection(s.editor.textView()), (QPair<int, int>(4, 7)));
    }
};

QTEST_MAIN(TestNoteEditor)
#include "tst_noteeditor.moc"
