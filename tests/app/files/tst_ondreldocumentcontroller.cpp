#include "app/editor/FileModeAids.h"
#include "app/editor/NoteEditor.h"
#include "app/editor/TextViewChecks.h"
#include "app/files/JsonStatusBar.h"
#include "app/files/OndrelDocumentController.h"
#include "app/files/TextFileDocument.h"
#include "app/files/TextFileView.h"
#include "app/files/TextFileWindow.h"
#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/shared/EditorPalette.h"
#include "fakes/FakeKeyboardLayout.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Prompts that record what they were asked and answer from a script.
struct ScriptedPrompts {
    struct Alert {
        QString text;
        QString informative;
    };
    QList<Alert> alerts;
    QStringList reviewed;  // file names
    QStringList confirmed; // question texts
    QList<DocumentPrompts::ReviewAnswer> reviewAnswers;
    bool confirmAnswer = true;
    QStringList chosen;

    DocumentPrompts prompts()
    {
        DocumentPrompts p;
        p.alert = [this](QWidget *, const QString &text, const QString &informative) {
            alerts.append({text, informative});
        };
        p.reviewChanges = [this](QWidget *, const QString &fileName) {
            reviewed.append(fileName);
            return reviewAnswers.isEmpty() ? DocumentPrompts::ReviewAnswer::cancel
                                           : reviewAnswers.takeFirst();
        };
        p.confirm = [this](QWidget *, const QString &text, const QString &, const QString &) {
            confirmed.append(text);
            return confirmAnswer;
        };
        p.chooseFiles = [this](QWidget *) { return chosen; };
        return p;
    }
};

void typeAtEnd(TextFileView *view, const QString &text)
{
    PlainTextView *textView = view->editor()->textView();
    textView->moveCursor(QTextCursor::End);
    QTest::keyClicks(textView, text);
}

// The character at `position` is drawn as a mask.
bool maskedAt(const PlainTextView &view, int position)
{
    const QTextCharFormat f = TextViewChecks::formatAt(view, position);
    const EditorPalette &palette = view.editorPalette();
    return f.foreground().color() == palette.color(EditorPalette::Role::clear) &&
           f.background().color() == palette.color(EditorPalette::Role::mask);
}

// Selects [from, to) of the editor's text.
void select(PlainTextView *view, qsizetype from, qsizetype to)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TestOndrelDocumentController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_script.reset(new ScriptedPrompts);
        m_controller.reset(new OndrelDocumentController);
        m_controller->setPrompts(m_script->prompts());
    }
    void cleanup() { m_controller.reset(); }

    // A refused file opens no window; the alert has the text and the reason.
    void openRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // clang-format off
        QTest::newRow("NUL byte") << QByteArray("a\0b", 3)    << TextFileDocument::binaryReason();
        QTest::newRow("Latin-1")  << QByteArray("caf\xe9\n")  << TextFileDocument::notUtf8Reason();
        // clang-format on
    }
    void openRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = file("bad.txt", bytes);
        QVERIFY(!m_controller->openFile(path));
        QCOMPARE(m_controller->windows().size(), 0);
        QCOMPARE(m_script->alerts.size(), 1);
        QCOMPARE(m_script->alerts[0].text, QStringLiteral("Impossible d’ouvrir ce fichier."));
        QCOMPARE(m_script->alerts[0].informative, reason);
        QCOMPARE(readFile(path), bytes);
    }

    // The window: its sizes, title with the modified marker, the editor in
    // file mode with the file's text, and the menu bar from the builder.
    void windowOfAFile()
    {
        int menuBars = 0;
        m_controller->setMenuBarBuilder([&](QMenuBar *bar) {
            ++menuBars;
            bar->addMenu(QStringLiteral("Fichier"));
        });
        TextFileDocument *document = m_controller->openFile(file("notes.md", "# Titre\n"));
        QVERIFY(document);
        TextFileWindow *window = m_controller->windowFor(document);
        QVERIFY(window);
        QCOMPARE(menuBars, 1);
        QCOMPARE(window->size(), TextFileWindow::defaultSize);
        QCOMPARE(window->minimumSize(), QSize(320, 200));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("notes.md[*]"));
        QVERIFY(!window->isWindowModified());
        TextFileView *view = window->currentView();
        QVERIFY(view->editor()->textView()->isFileMode());
        QCOMPARE(view->editor()->textView()->text(), QStringLiteral("# Titre\n"));
        QVERIFY(!view->jsonStatusBar());
        QVERIFY(window->tabs()->tabBar()->isHidden());

        typeAtEnd(view, QStringLiteral("x"));
        QVERIFY(document->isModified());
        QVERIFY(window->isWindowModified());
        QVERIFY(window->saveDocument());
        QVERIFY(!window->isWindowModified());
        QCOMPARE(readFile(document->filePath()), QByteArray("# Titre\nx"));

        // The edited text is the editor's, edit after edit and after a save.
        typeAtEnd(view, QStringLiteral("yz"));
        QVERIFY(window->isWindowModified());
        QCOMPARE(document->text(), QStringLiteral("# Titre\nxyz"));
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(document->filePath()), QByteArray("# Titre\nxyz"));
        QCOMPARE(document->text(), QStringLiteral("# Titre\nxyz"));
    }

    // An open file, by any name, raises its window instead of a second one.
    void registryRaisesOpenFile()
    {
        const QString path = file("a.txt", "a\n");
        const QString link = m_dir->filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(path, link));
        TextFileDocument *document = m_controller->openFile(path);
        QVERIFY(document);
        QCOMPARE(m_controller->openFile(link), document);
        QCOMPARE(m_controller->openFile(m_dir->path() + QStringLiteral("/./a.txt")), document);
        QCOMPARE(m_controller->windows().size(), 1);
        QCOMPARE(m_controller->windows()[0]->documentCount(), 1);
        QVERIFY(activate(m_controller->windows()[0]));
        QCOMPARE(m_controller->documentForPath(link), document);

        // Once closed, the file opens again as a new document.
        QVERIFY(m_controller->windows()[0]->close());
        QTRY_VERIFY(!m_controller->documentForPath(path));
        QVERIFY(m_controller->openFile(path));
    }

    // Closing an edited window asks; Save writes, Discard leaves the file,
    // Cancel keeps the window and its edit.
    void reviewAnswers_data()
    {
        QTest::addColumn<DocumentPrompts::ReviewAnswer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("onDisk");
        // clang-format off
        QTest::newRow("save")    << DocumentPrompts::ReviewAnswer::save    << true  << QByteArray("a\nx");
        QTest::newRow("discard") << DocumentPrompts::ReviewAnswer::discard << true  << QByteArray("a\n");
        QTest::newRow("cancel")  << DocumentPrompts::ReviewAnswer::cancel  << false << QByteArray("a\n");
        // clang-format on
    }
    void reviewAnswers()
    {
        QFETCH(DocumentPrompts::ReviewAnswer, answer);
        QFETCH(bool, closed);
        QFETCH(QByteArray, onDisk);
        const QString path = file("a.txt", "a\n");
        TextFileDocument *document = m_controller->openFile(path);
        QPointer<TextFileWindow> window = m_controller->windowFor(document);
        typeAtEnd(window->currentView(), QStringLiteral("x"));
        m_script->reviewAnswers = {answer};
        QCOMPARE(window->close(), closed);
        QCOMPARE(m_script->reviewed, QStringList{QStringLiteral("a.txt")});
        QCOMPARE(readFile(path), onDisk);
        if (closed) {
            QTRY_VERIFY(!window);
        } else {
            QVERIFY(window->isVisible());
            QVERIFY(window->currentDocument()->isModified());
            QCOMPARE(window->currentView()->editor()->textView()->text(), QStringLiteral("a\nx"));
        }
    }

    // The standard review box: the question and the three buttons.
    void reviewBox()
    {
        std::unique_ptr<QMessageBox> box(DocumentPrompts::makeReviewBox(nullptr, "a.txt"));
        QCOMPARE(box->text(), QStringLiteral("Enregistrer les modifications de a.txt ?"));
        QCOMPARE(box->button(QMessageBox::Save)->text(), QStringLiteral("Enregistrer"));
        QCOMPARE(box->button(QMessageBox::Discard)->text(), QStringLiteral("Ne pas enregistrer"));
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));

        std::unique_ptr<QFileDialog> dialog(DocumentPrompts::makeOpenDialog(nullptr));
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(dialog->filter().testFlag(QDir::Hidden));
    }

    // Quitting asks once per edited window; Annuler stops there.
    void closeAllAsksPerWindow()
    {
        TextFileDocument *a = m_controller->openFile(file("a.txt", "a"));
        TextFileWindow *first = m_controller->windowFor(a);
        // With another window active, the next file gets a window of its own.
        QWidget other;
        other.show();
        QVERIFY(activate(&other));
        TextFileDocument *b = m_controller->openFile(file("b.txt", "b"));
        QVERIFY(m_controller->windowFor(b) != first);
        typeAtEnd(m_controller->windowFor(a)->currentView(), QStringLiteral("1"));
        typeAtEnd(m_controller->windowFor(b)->currentView(), QStringLiteral("2"));

        m_script->reviewAnswers = {DocumentPrompts::ReviewAnswer::discard,
                                   DocumentPrompts::ReviewAnswer::cancel};
        QVERIFY(!m_controller->closeAll());
        QCOMPARE(m_script->reviewed.size(), 2);
        QTRY_COMPARE(m_controller->windows().size(), 1);

        m_script->reviewAnswers = {DocumentPrompts::ReviewAnswer::discard};
        QVERIFY(m_controller->closeAll());
        QCOMPARE(m_script->reviewed.size(), 3);
        QTRY_COMPARE(m_controller->windows().size(), 0);
    }

    // Revert asks when edited; Annuler keeps the edit.
    void revertAsks()
    {
        TextFileDocument *document = m_controller->openFile(file("a.txt", "a\n"));
        TextFileWindow *window = m_controller->windowFor(document);
        TextFileView *view = window->currentView();
        typeAtEnd(view, QStringLiteral("x"));
        m_script->confirmAnswer = false;
        QVERIFY(!window->revertDocumentToSaved());
        QCOMPARE(m_script->confirmed, QStringList{DocumentPrompts::revertQuestion()});
        QCOMPARE(view->editor()->textView()->text(), QStringLiteral("a\nx"));

        m_script->confirmAnswer = true;
        QVERIFY(window->revertDocumentToSaved());
        QCOMPARE(view->editor()->textView()->text(), QStringLiteral("a\n"));
        QVERIFY(!window->isWindowModified());
        QCOMPARE(DocumentPrompts::revertQuestion(),
                 QStringLiteral("Revenir à la version enregistrée ? Les modifications non "
                                "enregistrées seront perdues."));
    }

    // Another program's change is not overwritten unasked.
    void externalChangeAsks()
    {
        const QString path = file("a.txt", "a\n");
        TextFileDocument *document = m_controller->openFile(path);
        TextFileWindow *window = m_controller->windowFor(document);
        typeAtEnd(window->currentView(), QStringLiteral("x"));
        QVERIFY(writeFile(path, "theirs\n"));
        m_script->confirmAnswer = false;
        QVERIFY(!window->saveDocument());
        QCOMPARE(m_script->confirmed, QStringList{DocumentPrompts::externalChangeQuestion()});
        QCOMPARE(readFile(path), QByteArray("theirs\n"));
        QVERIFY(document->isModified());
        m_script->confirmAnswer = true;
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), QByteArray("a\nx"));
    }

    // A save that fails says why and keeps the edit.
    void failedSaveAlerts()
    {
        const QString folder = m_dir->filePath(QStringLiteral("sub"));
        QVERIFY(QDir().mkpath(folder));
        TextFileDocument *document = m_controller->openFile(file("sub/a.txt", "a\n"));
        TextFileWindow *window = m_controller->windowFor(document);
        typeAtEnd(window->currentView(), QStringLiteral("x"));
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeFile(folder, "not a folder"));
        QVERIFY(!window->saveDocument());
        QCOMPARE(m_script->alerts.size(), 1);
        QCOMPARE(m_script->alerts[0].text, QStringLiteral("Impossible d’enregistrer ce fichier."));
        QVERIFY(window->isWindowModified());
        QCOMPARE(window->currentView()->editor()->textView()->text(), QStringLiteral("a\nx"));
    }

    // A file whose line endings are mixed keeps the ending of each line an
    // edit does not touch; a line break typed takes the ending most lines
    // have. Nothing is rewritten that the user did not type, so the window
    // has nothing to warn about.
    void lineEndings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved"); // after typing "x", Return and "y" at the end
        // clang-format off
        QTest::newRow("mostly CR LF") << QByteArray("a\r\nb\r\nc\n") << QByteArray("a\r\nb\r\nc\nx\r\ny");
        QTest::newRow("mostly LF")    << QByteArray("a\nb\nc\r\n")   << QByteArray("a\nb\nc\r\nx\ny");
        QTest::newRow("lone CR")      << QByteArray("a\rb\r")        << QByteArray("a\rb\rx\ry");
        // clang-format on
    }
    void lineEndings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        TextFileDocument *document = m_controller->openFile(file("m.txt", bytes));
        TextFileWindow *window = m_controller->windowFor(document);
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(document->filePath()), bytes);
        typeAtEnd(window->currentView(), QStringLiteral("x"));
        QTest::keyClick(window->currentView()->editor()->textView(), Qt::Key_Return);
        typeAtEnd(window->currentView(), QStringLiteral("y"));
        QCOMPARE(readFile(document->filePath()), bytes);
        QVERIFY(!window->findChild<QStatusBar *>());
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(document->filePath()), saved);
    }

    // Undoing back to the saved text clears the mark: no "*", no question
    // on closing, and the bytes on disk as they were, mixed endings and
    // all. Redo marks again.
    void undoToSavedText()
    {
        const QByteArray bytes("a\r\nb\n");
        const QString path = file("u.txt", bytes);
        TextFileDocument *document = m_controller->openFile(path);
        QPointer<TextFileWindow> window = m_controller->windowFor(document);
        PlainTextView *text = window->currentView()->editor()->textView();
        typeAtEnd(window->currentView(), QStringLiteral("x"));
        text->moveCursor(QTextCursor::Start);
        QTest::keyClicks(text, QStringLiteral("y"));
        QVERIFY(window->isWindowModified());
        text->undo();
        QVERIFY(document->isModified());
        text->undo();
        QVERIFY(!document->isModified());
        QVERIFY(!window->isWindowModified());
        text->redo();
        QVERIFY(window->isWindowModified());
        text->undo();
        QVERIFY(!window->isWindowModified());
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), bytes);

        // After a save, the saved text is the new one.
        typeAtEnd(window->currentView(), QStringLiteral("z"));
        QVERIFY(window->saveDocument());
        typeAtEnd(window->currentView(), QStringLiteral("w"));
        text->undo();
        QVERIFY(!window->isWindowModified());
        text->undo();
        QVERIFY(window->isWindowModified());
        text->redo();
        QVERIFY(window->close());
        QVERIFY(m_script->reviewed.isEmpty());
        QCOMPARE(readFile(path), QByteArray("a\r\nb\nz"));
    }

    // U+2029, U+FDD0 and U+FDD1 stay in the file through an edit; the editor
    // breaks the line at U+2029, a line end, and not at the two others.
    void separatorsSurviveAnEdit()
    {
        const QByteArray bytes("a\xE2\x80\xA9"
                               "b\xEF\xB7\x90"
                               "c\xEF\xB7\x91"
                               "d\n");
        const auto [path, document, window, text] = open("s.txt", bytes);
        QCOMPARE(text->document()->blockCount(), 3);
        typeAtEnd(window->currentView(), QStringLiteral("e"));
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), bytes + 'e');
    }

    // A line that U+2029 ends is a line of its own in the window: the .env
    // value after the separator is masked like any other, and the separator
    // is saved back.
    void separatorEndsAnEnvLine()
    {
        const QByteArray bytes("# r\xc3\xa9glages\xe2\x80\xa9"
                               "API_KEY=hiddensecret42\nOTHER=1\n");
        const auto [path, document, window, text] = open("u.env", bytes);
        const int secret = int(text->text().indexOf(u"hiddensecret42"));
        QVERIFY(secret > 0);
        QVERIFY(maskedAt(*text, secret));
        QVERIFY(maskedAt(*text, secret + 13));
        QVERIFY(!maskedAt(*text, secret - 1)); // the "="
        QCOMPARE(text->document()->blockCount(), 4);
        QVERIFY(!text->textCursor().block().text().contains(u"hidden"));
        typeAtEnd(window->currentView(), QStringLiteral("B=2"));
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), bytes + "B=2");
    }

    // What leaves a file window is the file's own text: a copy of all or
    // part of it, and a drag of it, keep U+2029, U+FDD0, U+FDD1 and the
    // ending of each line; dropped back into the file, it lands as it was.
    void copiesCarryTheFileCharacters()
    {
        const QByteArray bytes("a\xE2\x80\xA9"
                               "b\xEF\xB7\x90"
                               "c\r\nd\re\nf\xEF\xB7\x91"
                               "g\r\n");
        const auto [path, document, window, text] = open("m.txt", bytes);
        // The engines read one "\n" per line end, every other character as
        // the file has it.
        QCOMPARE(text->text(), QStringLiteral("a\nb\uFDD0c\nd\ne\nf\uFDD1g\n"));
        QClipboard *clipboard = QGuiApplication::clipboard();
        text->selectAll();
        text->copy();
        QCOMPARE(clipboard->text(), QString::fromUtf8(bytes));

        // From "b" to "e": the lines' endings inside, none after.
        select(text, text->text().indexOf(u'b'), text->text().indexOf(u'e') + 1);
        text->copy();
        const QString part = QString::fromUtf8("b\xEF\xB7\x90"
                                               "c\r\nd\re");
        QCOMPARE(clipboard->text(), part);

        // A drag carries the selection as a copy does; dropped at the end,
        // each line keeps its ending.
        auto *dragged = new QMimeData;
        dragged->setText(clipboard->text());
        text->moveCursor(QTextCursor::End);
        const QPoint end = text->cursorRect().center();
        QDragEnterEvent enter(end, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &enter);
        QDragMoveEvent move(end, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &move);
        QDropEvent drop(end, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), bytes + part.toUtf8());
        delete dragged;
    }

    // An edit changes the bytes of the lines it touches only, whatever the
    // endings of the others: a line break typed takes the ending most lines
    // have, the line it splits and the line breaks that were there keep
    // theirs, through undo and redo; a paste is saved as pasted.
    void editsKeepEveryOtherLine()
    {
        const QByteArray bytes("one\r\ntwo\nthree\rfour\r\nfive\r\nsix\xE2\x80\xA9"
                               "seven\xEF\xB7\x90");
        const auto [path, document, window, text] = open("mixed.txt", bytes);
        // Named captures: clang before 16 cannot capture a structured binding.
        auto caretAfter = [text = text](const QString &word) {
            QTextCursor cursor(text->document());
            cursor.setPosition(int(text->text().indexOf(word) + word.size()));
            text->setTextCursor(cursor);
        };
        auto saved = [window = window, &path = path] {
            return window->saveDocument() ? readFile(path) : QByteArray("not saved");
        };
        QByteArray expected = bytes;

        caretAfter(QStringLiteral("two"));
        QTest::keyClicks(text, QStringLiteral("!"));
        expected.replace("two\n", "two!\n");
        QCOMPARE(saved(), expected);

        caretAfter(QStringLiteral("three"));
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("new"));
        const QByteArray withNewLine = QByteArray(expected).replace("three\r", "three\rnew\r\n");
        QCOMPARE(saved(), withNewLine);
        text->undo();
        text->undo();
        QCOMPARE(saved(), expected);
        text->redo();
        text->redo();
        QCOMPARE(saved(), withNewLine);
        expected = withNewLine;

        // Joining two lines and taking it back.
        caretAfter(QStringLiteral("four"));
        QTest::keyClick(text, Qt::Key_Delete);
        QCOMPARE(saved(), QByteArray(expected).replace("four\r\nfive", "fourfive"));
        text->undo();
        QCOMPARE(saved(), expected);

        auto *mime = new QMimeData;
        mime->setText(QString::fromUtf8("p\xEF\xB7\x92q\r\nr\xE2\x80\xA9s\rt"));
        QGuiApplication::clipboard()->setMimeData(mime);
        text->moveCursor(QTextCursor::End);
        text->paste();
        expected += "p\xEF\xB7\x92q\r\nr\xE2\x80\xA9s\rt";
        QCOMPARE(saved(), expected);
        text->undo();
        QCOMPARE(saved(), withNewLine);
        QCOMPARE(text->text(),
                 QStringLiteral("one\ntwo!\nthree\nnew\nfour\nfive\nsix\nseven\uFDD0"));

        // Typed after U+FDD0, a key is itself; U+FDD0 erased comes back whole.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("z"));
        QCOMPARE(saved(), withNewLine + 'z');
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(saved(), QByteArray(withNewLine).chopped(3));
        text->undo();
        QCOMPARE(saved(), withNewLine);
    }

    // Shift+Return is a plain Return: a line feed on disk (CR LF in a CR LF
    // file), never U+2028.
    void shiftReturn()
    {
        const QString path = file("r.txt", "a\r\n");
        TextFileDocument *document = m_controller->openFile(path);
        TextFileWindow *window = m_controller->windowFor(document);
        PlainTextView *text = window->currentView()->editor()->textView();
        typeAtEnd(window->currentView(), QStringLiteral("b"));
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(text, QStringLiteral("c"));
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), QByteArray("a\r\nb\r\nc"));
    }

    // A file another program deleted is made again only when the user says
    // so, with the mode it had.
    void deletedFileAsks()
    {
        const QString path = file("secret.env", "KEY=1\n");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        TextFileDocument *document = m_controller->openFile(path);
        TextFileWindow *window = m_controller->windowFor(document);
        typeAtEnd(window->currentView(), QStringLiteral("2"));
        QVERIFY(QFile::remove(path));
        m_script->confirmAnswer = false;
        QVERIFY(!window->saveDocument());
        QCOMPARE(m_script->confirmed, QStringList{DocumentPrompts::deletedQuestion()});
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(document->isModified());
        m_script->confirmAnswer = true;
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(path), QByteArray("KEY=1\n2"));
        QCOMPARE(TestSupport::fileMode(path), 0600u);
        QCOMPARE(DocumentPrompts::deletedQuestion(),
                 u"Le fichier a été supprimé par un autre programme. L’enregistrer à nouveau ?"_s);
    }

    // With a text-file window active, files open as its tabs; the title, the
    // commands and the review follow the current tab; the last tab closed
    // closes the window.
    void tabs()
    {
        TextFileDocument *a = nullptr;
        TextFileWindow *window = threeTabs(&a);
        QVERIFY(window);
        QCOMPARE(m_controller->windows().size(), 1);
        QVERIFY(window->tabs()->tabBar()->isVisible());
        TextFileDocument *c = window->currentDocument();
        QCOMPARE(c->fileName(), QStringLiteral("c.txt"));
        QCOMPARE(window->windowTitle(), QStringLiteral("c.txt[*]"));

        // Edit b, then make a current: the save goes to a, not to b.
        TextFileDocument *b = m_controller->documentForPath(m_dir->filePath("b.txt"));
        window->tabs()->setCurrentWidget(window->viewFor(b));
        QCOMPARE(window->windowTitle(), QStringLiteral("b.txt[*]"));
        typeAtEnd(window->currentView(), QStringLiteral("2"));
        QVERIFY(window->isWindowModified());
        window->tabs()->setCurrentWidget(window->viewFor(a));
        QVERIFY(!window->isWindowModified());
        QVERIFY(window->saveDocument());
        QCOMPARE(readFile(m_dir->filePath("b.txt")), QByteArray("b"));

        // Closing the window asks about b only, with its tab in front; Annuler
        // keeps b's tab.
        m_script->reviewAnswers = {DocumentPrompts::ReviewAnswer::cancel};
        QVERIFY(!window->close());
        QCOMPARE(m_script->reviewed, QStringList{QStringLiteral("b.txt")});
        QCOMPARE(window->currentDocument(), b);

        // Closing tabs one by one; the last one takes the window.
        QPointer<TextFileWindow> guard = window;
        QVERIFY(window->closeDocument(a));
        QVERIFY(window->closeDocument(c));
        QCOMPARE(window->documentCount(), 1);
        QTRY_VERIFY(!m_controller->documentForPath(m_dir->filePath("a.txt")));
        m_script->reviewAnswers = {DocumentPrompts::ReviewAnswer::discard};
        QVERIFY(window->closeDocument(b));
        QTRY_VERIFY(!guard);
        QCOMPARE(m_controller->windows().size(), 0);
    }

    // The tab keys, pressed in the editor: Ctrl+Page Up/Down and
    // Ctrl+(Shift+)Tab move between the tabs, round the ends, and the
    // text of the tab shown takes the keys; Ctrl+W closes the current tab,
    // asking about an edited one, and the window with its last tab.
    void tabKeys()
    {
        TextFileDocument *a = nullptr;
        TextFileWindow *window = threeTabs(&a);
        QVERIFY(window);
        const auto current = [window] { return window->currentDocument()->fileName(); };
        const auto press = [window](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QCOMPARE(focus, window->currentView()->editor()->textView());
            QTest::keyClick(focus, key, modifiers);
        };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        QCOMPARE(current(), u"c.txt"_s);
        press(Qt::Key_PageUp, ctrl);
        QCOMPARE(current(), u"b.txt"_s);
        // X11 gives Shift+Tab as Backtab.
        press(Qt::Key_Backtab, ctrl | Qt::ShiftModifier);
        QCOMPARE(current(), u"a.txt"_s);
        press(Qt::Key_Tab, ctrl | Qt::ShiftModifier);
        QCOMPARE(current(), u"c.txt"_s);
        press(Qt::Key_PageDown, ctrl);
        QCOMPARE(current(), u"a.txt"_s);
        press(Qt::Key_Tab, ctrl);
        QCOMPARE(current(), u"b.txt"_s);
        for (const char *name : {"closeTabAction", "nextTabAction", "previousTabAction"})
            QVERIFY2(window->findChild<QAction *>(QLatin1StringView(name)), name);
        // The editor of the tab shown takes what is typed; no key moved the
        // text.
        QTest::keyClicks(QApplication::focusWidget(), u"2"_s);
        QCOMPARE(window->currentView()->editor()->textView()->text(), u"2b"_s);
        QCOMPARE(window->viewFor(a)->editor()->textView()->text(), u"a"_s);

        // Ctrl+W on the edited tab asks; Annuler keeps it, Enregistrer saves
        // and closes it.
        m_script->reviewAnswers = {DocumentPrompts::ReviewAnswer::cancel};
        press(Qt::Key_W, ctrl);
        QCOMPARE(m_script->reviewed, QStringList{u"b.txt"_s});
        QCOMPARE(window->documentCount(), 3);
        m_script->reviewAnswers = {DocumentPrompts::ReviewAnswer::save};
        press(Qt::Key_W, ctrl);
        QCOMPARE(readFile(m_dir->filePath("b.txt")), QByteArray("2b"));
        QCOMPARE(window->documentCount(), 2);
        // Unedited tabs close at once; the last one takes the window.
        QPointer<TextFileWindow> guard = window;
        press(Qt::Key_W, ctrl);
        QCOMPARE(window->documentCount(), 1);
        press(Qt::Key_W, ctrl);
        QTRY_VERIFY(!guard);
        QCOMPARE(m_script->reviewed.size(), 2);
        QCOMPARE(m_controller->windows().size(), 0);
    }

    // A JSON file shows "JSON valide" until a check after the last change
    // reports an issue; the issue's button takes the caret to it.
    void jsonStatusBar()
    {
        TextFileDocument *document = m_controller->openFile(file("package.json", "{\"a\": 1}"));
        TextFileView *view = m_controller->windowFor(document)->currentView();
        JsonStatusBar *bar = view->jsonStatusBar();
        QVERIFY(bar);
        auto *valid = bar->findChild<QLabel *>(QStringLiteral("jsonValidLabel"));
        auto *issue = bar->findChild<QPushButton *>(QStringLiteral("jsonIssueButton"));
        QCOMPARE(valid->text(), QStringLiteral("JSON valide"));
        QVERIFY(valid->isVisible());
        QVERIFY(!issue->isVisible());

        typeAtEnd(view, QStringLiteral(","));
        QVERIFY(!issue->isVisible());
        QTRY_VERIFY(issue->isVisible());
        QVERIFY(!valid->isVisible());
        QCOMPARE(issue->text(), bar->issue()->display());
        QCOMPARE(issue->toolTip(), QStringLiteral("Aller à l’erreur"));

        PlainTextView *text = view->editor()->textView();
        text->moveCursor(QTextCursor::Start);
        issue->click();
        QCOMPARE(text->textCursor().selectionStart(), int(bar->issue()->offset));

        QTest::keyClick(text, Qt::Key_End);
        QTest::keyClick(text, Qt::Key_Backspace);
        QTRY_VERIFY(valid->isVisible());
        QVERIFY(!bar->issue());
    }

    // The bar's red issue text, its red mark and its green one stay
    // readable on a light and on a dark bar.
    void jsonStatusColours()
    {
        TextFileDocument *document = m_controller->openFile(file("package.json", "{\"a\": 1,}"));
        TextFileView *view = m_controller->windowFor(document)->currentView();
        JsonStatusBar *bar = view->jsonStatusBar();
        auto *issue = bar->findChild<QPushButton *>(QStringLiteral("jsonIssueButton"));
        auto *mark = bar->findChild<QLabel *>(QStringLiteral("jsonStatusIcon"));
        QTRY_VERIFY(bar->issue());
        for (const QColor &background : {QColor(0xef, 0xef, 0xef), QColor(0x31, 0x36, 0x3b)}) {
            QPalette p = bar->palette();
            p.setColor(QPalette::Button, background);
            bar->setPalette(p);
            const QColor red = issue->palette().color(QPalette::ButtonText);
            QVERIFY2(EditorPalette::contrast(red, background) >= 4.5, qPrintable(red.name()));
            QVERIFY(red.red() > red.green() + 60);
            // The colour the mark is drawn in.
            const QColor markRed = mark->palette().color(mark->foregroundRole());
            QVERIFY2(EditorPalette::contrast(markRed, background) >= 3.0,
                     qPrintable(markRed.name()));
            QVERIFY2(markRed.red() > markRed.green() + 60, qPrintable(markRed.name()));
        }
        PlainTextView *text = view->editor()->textView();
        text->moveCursor(QTextCursor::End);
        QTest::keyClick(text, Qt::Key_Left);
        QTest::keyClick(text, Qt::Key_Backspace);
        QTRY_VERIFY(!bar->issue());
        const QColor green = mark->palette().color(mark->foregroundRole());
        QVERIFY2(EditorPalette::contrast(green, QColor(0x31, 0x36, 0x3b)) >= 3.0,
                 qPrintable(green.name()));
        QVERIFY2(green.green() > green.red() + 60, qPrintable(green.name()));
    }

    // The JSON bar shows the editor's own check: one check after a burst of
    // typing, none while it goes on.
    void oneJsonCheck()
    {
        TextFileDocument *document = m_controller->openFile(file("package.json", "[]"));
        TextFileView *view = m_controller->windowFor(document)->currentView();
        FileModeAids *aids = view->editor()->textView()->fileModeAids();
        QTRY_VERIFY(!aids->jsonCheckTimer().isActive());
        QSignalSpy checked(aids, &FileModeAids::jsonChecked);
        typeAtEnd(view, QStringLiteral(" {"));
        QVERIFY(aids->jsonCheckTimer().isActive());
        QCOMPARE(checked.count(), 0);
        QTRY_COMPARE(checked.count(), 1);
        QVERIFY(!aids->jsonCheckTimer().isActive());
        QVERIFY(aids->jsonIssue());
        QCOMPARE(view->jsonStatusBar()->issue()->display(), aids->jsonIssue()->display());
    }

    // Each window's .env masking starts from the preference and follows its
    // changes; the window's own command switches it in .env files only.
    void maskingFollowsThePreference()
    {
        QSettings store(m_dir->filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
        FakeKeyboardLayout layout;
        AppSettings settings(&store, layout);
        settings.setMaskEnvValues(false);
        m_controller->setSettings(&settings);
        TextFileDocument *env = m_controller->openFile(file(".env", "KEY=secret\n"));
        TextFileWindow *window = m_controller->windowFor(env);
        PlainTextView *envText = window->currentView()->editor()->textView();
        QVERIFY(!envText->envMaskingEnabled());
        settings.setMaskEnvValues(true);
        QVERIFY(envText->envMaskingEnabled());
        window->toggleEnvMasking();
        QVERIFY(!envText->envMaskingEnabled());

        TextFileDocument *plain = m_controller->openFiles({file("a.txt", "a")}).value(0);
        TextFileWindow *plainWindow = m_controller->windowFor(plain);
        PlainTextView *plainText = plainWindow->currentView()->editor()->textView();
        const bool before = plainText->envMaskingEnabled();
        plainWindow->toggleEnvMasking();
        QCOMPARE(plainText->envMaskingEnabled(), before);
        m_controller.reset(); // before the settings
    }

    // Copies from a file window carry the tag that keeps them out of the
    // clipboard history.
    void copiesTagged()
    {
        TextFileDocument *document = m_controller->openFile(file(".env", "KEY=secret\n"));
        PlainTextView *text =
            m_controller->windowFor(document)->currentView()->editor()->textView();
        text->selectAll();
        text->copy();
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QVERIFY(copied->hasFormat(ClipboardMonitor::fileWindowCopyType));
        QCOMPARE(copied->text(), QStringLiteral("KEY=secret\n"));
    }

private:
    // One active window with the tabs a.txt, b.txt and c.txt (current),
    // opened as a user would, the first from the file manager and the others
    // from the open dialog; null when it went otherwise. `a` gets a.txt.
    TextFileWindow *threeTabs(TextFileDocument **a)
    {
        *a = m_controller->openFile(file("a.txt", "a"));
        TextFileWindow *window = m_controller->windowFor(*a);
        if (!window || !activate(window)) return nullptr;
        m_script->chosen = {file("b.txt", "b"), file("c.txt", "c")};
        m_controller->openDocument();
        return window->documentCount() == 3 ? window : nullptr;
    }

    // A file of `bytes`, open in its window with its text loaded.
    struct Opened {
        QString path;
        TextFileDocument *document = nullptr;
        TextFileWindow *window = nullptr;
        PlainTextView *text = nullptr;
    };
    Opened open(const char *name, const QByteArray &bytes)
    {
        Opened opened;
        opened.path = file(name, bytes);
        opened.document = m_controller->openFile(opened.path);
        opened.window = m_controller->windowFor(opened.document);
        opened.window->currentView()->ensureLoaded();
        opened.text = opened.window->currentView()->editor()->textView();
        return opened;
    }

    QString file(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(QString::fromUtf8(name));
        if (!writeFile(path, bytes)) return QString();
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_script;
    std::unique_ptr<OndrelDocumentController> m_controller;
};

QTEST_MAIN(TestOndrelDocumentController)
#include "tst_ondreldocumentcontroller.moc"
