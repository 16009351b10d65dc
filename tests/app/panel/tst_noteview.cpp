#include "app/editor/NoteEditor.h"
#include "app/editor/ResultsColumn.h"
#include "app/panel/NoteView.h"
#include "app/panel/PanelFixture.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"
#include "app/shared/SymbolIcons.h"
#include "support/IconChecks.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A note view over the fixture's services, shown.
struct Shown {
    explicit Shown(PanelFixture &f) : view(*f.notes, *f.settings, search, *f.clipboard)
    {
        view.resize(420, 460);
        view.show();
    }
    QToolButton *button(const char *name) const
    {
        return view.findChild<QToolButton *>(QLatin1String(name));
    }
    QLabel *label(const char *name) const { return view.findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *summaryButton() const
    {
        return view.findChild<QPushButton *>(QStringLiteral("summaryButton"));
    }
    QString symbol(const char *name) const
    {
        return button(name)->property(SymbolIcons::symbolProperty).toString();
    }
    // Whether the button shows `symbol` in the view's text colour.
    bool shows(const char *name, const QString &symbol) const
    {
        const QIcon expected =
            SymbolIcons::icon(symbol, view.palette().color(QPalette::ButtonText));
        return this->symbol(name) == symbol &&
               button(name)->icon().pixmap(16, 16).toImage() == expected.pixmap(16, 16).toImage();
    }
    SearchModel search;
    NoteView view;
};

// A bundled symbol drawn in `color` at `size` the plain way, for each use
// anew: the SVG rendered, each pixel given the colour at the coverage it
// had; a "….circle.fill" symbol's white glyph cut out of its grey disc.
QImage drawnAfresh(const QString &symbol, const QColor &color, int size)
{
    const QImage drawn = QIcon(QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg"))
                             .pixmap(QSize(size, size))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QImage out(drawn.size(), QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            double alpha = qAlpha(pixel) / 255.0;
            if (symbol.endsWith(QLatin1String(".circle.fill")))
                alpha *= 1.0 - std::clamp((qGreen(pixel) - 128) / 127.0, 0.0, 1.0);
            out.setPixel(x, y,
                         qRgba(color.red(), color.green(), color.blue(),
                               int(std::lround(alpha * color.alphaF() * 255))));
        }
    // Kept as a pixmap, as an icon keeps it.
    return QPixmap::fromImage(out).toImage().convertToFormat(QImage::Format_ARGB32);
}

using IconChecks::inkOf;

const QString left = QStringLiteral("Ctrl+Alt+") + QChar(0x2190);
const QString right = QStringLiteral("Ctrl+Alt+") + QChar(0x2192);

} // namespace

class TestNoteView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("fr_FR"))); }

    // The counter, the enabled states and the newer button's help follow
    // the stack.
    void footerStates_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("older");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("newerHelp");
        const QStringList three{"A", "B", "C"};
        // clang-format off
        QTest::newRow("blank only")  << QStringList{}    << -1 << "1 / 1" << false << false << "Nouvelle note";
        QTest::newRow("one note")    << QStringList{"A"} << 0  << "1 / 1" << false << true  << "Nouvelle note";
        QTest::newRow("oldest of 3") << three            << 0  << "1 / 3" << false << true  << "Note suivante";
        QTest::newRow("middle of 3") << three            << 1  << "2 / 3" << true  << true  << "Note suivante";
        QTest::newRow("newest of 3") << three            << 2  << "3 / 3" << true  << true  << "Nouvelle note";
        // clang-format on
    }
    void footerStates()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, current);
        QFETCH(QString, counter);
        QFETCH(bool, older);
        QFETCH(bool, newer);
        QFETCH(QString, newerHelp);
        PanelFixture f(texts.isEmpty() ? NoteStack() : PanelFixture::stackOf(texts, current));
        Shown s(f);
        QCOMPARE(s.label("counterLabel")->text(), counter);
        QCOMPARE(s.button("olderButton")->isEnabled(), older);
        QCOMPARE(s.button("newerButton")->isEnabled(), newer);
        const QString help = newerHelp + QStringLiteral(" (") + right + QStringLiteral(")");
        QCOMPARE(s.button("newerButton")->toolTip(), help);
        QCOMPARE(s.button("newerButton")->accessibleName(), help);
    }

    // Each tool's help text (also its accessible name) with the project's
    // key labels, and the symbol it shows.
    void tooltipsAndIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("symbol");
        // clang-format off
        QTest::newRow("older")   << "olderButton"   << "Note précédente (" + left + ")"                              << "chevron.left";
        QTest::newRow("restore") << "restoreButton" << "Restaurer la note supprimée (Ctrl+Alt+Z)"                    << "arrow.uturn.backward";
        QTest::newRow("search")  << "searchButton"  << "Rechercher dans les notes (Ctrl+Maj+F)"                      << "magnifyingglass";
        QTest::newRow("capture") << "captureButton" << "Capturer du texte à l’écran (Ctrl+Maj+T)"                    << "text.viewfinder";
        QTest::newRow("pin")     << "pinButton"     << "Garder au premier plan"                                      << "pin";
        QTest::newRow("delete")  << "deleteButton"  << "Supprimer la note (Ctrl+Alt+Effacement)"                      << "trash";
        // clang-format on
    }
    void tooltipsAndIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, help);
        QFETCH(QString, symbol);
        PanelFixture f;
        Shown s(f);
        QToolButton *b = s.button(name.toLatin1().constData());
        QVERIFY(b);
        QCOMPARE(b->toolTip(), help);
        QCOMPARE(b->accessibleName(), help);
        QCOMPARE(b->property(SymbolIcons::symbolProperty).toString(), symbol);
        QVERIFY(!b->icon().pixmap(22, 22).isNull());
    }

    void counterIsPlainInteger()
    {
        QStringList texts;
        for (int i = 0; i < 10000; ++i)
            texts.append(QString::number(i));
        PanelFixture f(PanelFixture::stackOf(texts, 0));
        Shown s(f);
        QCOMPARE(s.label("counterLabel")->text(), QStringLiteral("1 / 10000"));
    }

    // The footer's buttons change the stack and save at once; the restore
    // button is there only while a deleted note can come back.
    void buttonsSaveAtOnce()
    {
        PanelFixture f(PanelFixture::stackOf({"A", "B"}, 1));
        Shown s(f);
        QVERIFY(s.button("restoreButton")->isHidden());
        QFile::remove(f.notesPath());
        s.button("deleteButton")->click();
        QCOMPARE(f.notes->stack().count(), 1);
        QTRY_VERIFY(!f.notes->isDirty());
        QVERIFY(QFile::exists(f.notesPath()));
        QVERIFY(!s.button("restoreButton")->isHidden());
        QCOMPARE(s.label("counterLabel")->text(), QStringLiteral("1 / 1"));
        QCOMPARE(s.view.editor()->textView()->text(), QStringLiteral("A"));

        s.button("restoreButton")->click();
        QVERIFY(s.button("restoreButton")->isHidden());
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("B"));
        QCOMPARE(s.view.editor()->textView()->text(), QStringLiteral("B"));

        s.button("olderButton")->click();
        QCOMPARE(f.notes->stack().currentIndex(), 0);
        QCOMPARE(s.view.editor()->textView()->text(), QStringLiteral("A"));
        s.button("newerButton")->click();
        QCOMPARE(f.notes->stack().currentIndex(), 1);
    }

    // Typing in the editor reaches the current note (and its debounced save).
    void typingEditsCurrentNote()
    {
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        Shown s(f);
        PlainTextView *text = s.view.editor()->textView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("bc"));
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("Abc"));
        QVERIFY(f.notes->hasPendingSave());
    }

    // Typing changes the note and leaves the editor as the user left it: its
    // text, its caret, its undo history. The footer follows: the newer button
    // once the newest note is no longer blank, the summary. The stack is not
    // announced anew, so nothing loads the note into the editor again.
    void typingLeavesTheEditorAlone()
    {
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        f.notes->perform(NoteCommand::NewNote);
        Shown s(f);
        QVERIFY(!s.button("newerButton")->isEnabled());
        QVERIFY(s.summaryButton()->isHidden());
        PlainTextView *text = s.view.editor()->textView();
        text->setFocus();
        QSignalSpy reloads(f.notes.get(), &NoteController::stackChanged);
        QTest::keyClicks(text, QStringLiteral("somme"));
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("12"));
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("somme\n12"));
        QVERIFY(s.button("newerButton")->isEnabled());
        QCOMPARE(s.label("counterLabel")->text(), QStringLiteral("2 / 2"));
        QTRY_COMPARE(s.summaryButton()->text(), QStringLiteral("Somme  12"));

        // In the middle of a line the caret stays where the key left it.
        text->moveCursor(QTextCursor::Left);
        QTest::keyClicks(text, QStringLiteral("0"));
        QCOMPARE(text->text(), QStringLiteral("somme\n102"));
        QCOMPARE(text->textCursor().position(), 8);
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("somme\n102"));
        QTRY_COMPARE(s.summaryButton()->text(), QStringLiteral("Somme  102"));

        // Undo and redo go edit by edit, and the note follows them.
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text->text(), QStringLiteral("somme\n12"));
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("somme\n12"));
        QTRY_COMPARE(s.summaryButton()->text(), QStringLiteral("Somme  12"));
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(text->text(), QStringLiteral("somme\n102"));
        QVERIFY(text->document()->isUndoAvailable());
        QCOMPARE(reloads.size(), 0);
    }

    // A change of the current note that does not come from the editor
    // reaches it: another note loads (caret at its end, nothing to undo);
    // a new text of the same note, by a stack operation or given to the
    // controller as if typed, replaces the old one in place, and undo brings
    // the old one back.
    void outsideChangesReachTheEditor_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("undoable");
        // clang-format off
        QTest::newRow("older note")          << "older"   << "B"     << false;
        QTest::newRow("search result")       << "select"  << "A"     << false;
        QTest::newRow("deleted, restored")   << "restore" << "Cx"    << false;
        QTest::newRow("new note")            << "new"     << ""      << false;
        QTest::newRow("text from elsewhere") << "text"    << "autre" << true;
        QTest::newRow("text not typed")      << "update"  << "autre" << true;
        // clang-format on
    }
    void outsideChangesReachTheEditor()
    {
        QFETCH(QString, change);
        QFETCH(QString, shown);
        QFETCH(bool, undoable);
        PanelFixture f(PanelFixture::stackOf({"A", "B", "C"}, 2));
        Shown s(f);
        PlainTextView *text = s.view.editor()->textView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("x"));
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("Cx"));
        if (change == u"older") {
            f.notes->perform(NoteCommand::Older);
        } else if (change == u"select") {
            QVERIFY(f.notes->select(f.notes->stack().notes().first().id));
        } else if (change == u"restore") {
            f.notes->perform(NoteCommand::Delete);
            QCOMPARE(text->text(), QStringLiteral("B"));
            f.notes->perform(NoteCommand::Restore);
        } else if (change == u"new") {
            f.notes->perform(NoteCommand::NewNote);
        } else if (change == u"update") {
            f.notes->updateText(QStringLiteral("autre"));
        } else {
            f.notes->modifyStack([](NoteStack &stack, const QDateTime &now) {
                stack.updateCurrentText(QStringLiteral("autre"), now);
            });
        }
        QCOMPARE(text->text(), shown);
        QCOMPARE(f.notes->stack().current().text, shown);
        QCOMPARE(text->document()->isUndoAvailable(), undoable);
        if (undoable) {
            QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(text->text(), QStringLiteral("Cx"));
            QCOMPARE(f.notes->stack().current().text, QStringLiteral("Cx"));
        } else {
            QCOMPARE(text->textCursor().position(), int(shown.size()));
        }
    }

    // Shift+Return is a plain Return: the list goes on, and the note holds
    // a line feed, never U+2028 (Qt's break inside a line).
    void shiftReturnContinuesTheList()
    {
        PanelFixture f(PanelFixture::stackOf({"- un"}, 0));
        Shown s(f);
        PlainTextView *text = s.view.editor()->textView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(text, QStringLiteral("deux"));
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("- un\n- deux"));
    }

    // The keyword summary in fr_FR: plain text without a result, a button
    // that copies the result without grouping otherwise.
    void summary_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("isButton");
        QTest::addColumn<QString>("copied");
        const QString nnbsp(QChar(0x202F));
        // clang-format off
        QTest::newRow("list 1 of 3")   << "liste\n- [x] a\n- [ ] b\n- [ ] c" << true  << "1 / 3 cochée"               << false << "";
        QTest::newRow("list 2 of 3")   << "liste\n- [x] a\n- [x] b\n- [ ] c" << true  << "2 / 3 cochées"              << false << "";
        QTest::newRow("sum")           << "somme\n1200\n34,5"                << true  << "Somme  1" + nnbsp + "234,5" << true  << "1234,5";
        QTest::newRow("sum empty")     << "somme\n"                          << true  << "Somme  0"                   << true  << "0";
        QTest::newRow("avg no values") << "moyenne\nrien"                    << true  << "Moyenne  \u2014"            << false << "";
        QTest::newRow("avg")           << "moyenne\n2\n3"                    << true  << "Moyenne  2,5"               << true  << "2,5";
        QTest::newRow("count 0")       << "compte"                           << true  << "0 élément"                  << true  << "0";
        QTest::newRow("count 1")       << "compte\nun"                       << true  << "1 élément"                  << true  << "1";
        QTest::newRow("count 2")       << "compte\nun\ndeux"                 << true  << "2 éléments"                 << true  << "2";
        QTest::newRow("keywords off")  << "somme\n1200"                      << false << ""                           << false << "";
        QTest::newRow("no keyword")    << "courses\n12"                      << true  << ""                           << false << "";
        // clang-format on
    }
    void summary()
    {
        QFETCH(QString, note);
        QFETCH(bool, keywords);
        QFETCH(QString, shown);
        QFETCH(bool, isButton);
        QFETCH(QString, copied);
        PanelFixture f(PanelFixture::stackOf({note}, 0));
        f.settings->setKeywords(keywords);
        Shown s(f);
        // The summary comes from the editor's pass over the note, after the
        // load.
        QTRY_COMPARE(s.view.editor()->resultsColumn()->summarizedText(), note);
        QLabel *label = s.label("summaryLabel");
        QPushButton *button = s.summaryButton();
        QCOMPARE(!button->isHidden(), isButton);
        QCOMPARE(!label->isHidden(), !isButton && !shown.isEmpty());
        QCOMPARE(isButton ? button->text() : label->text(), shown);
        if (isButton) {
            QCOMPARE(button->toolTip(), QStringLiteral("Copier le résultat"));
            QGuiApplication::clipboard()->clear();
            button->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        }
    }

    // Typing into a sum note updates the footer from the editor's own pass,
    // after the key, one evaluation per keystroke for the editor and the
    // footer together.
    void summaryFollowsTyping()
    {
        PanelFixture f(PanelFixture::stackOf({"somme\n1"}, 0));
        Shown s(f);
        PlainTextView *text = s.view.editor()->textView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClick(text, Qt::Key_Return);
        QTRY_COMPARE(s.summaryButton()->text(), QStringLiteral("Somme  1"));
        QSignalSpy passes(s.view.editor()->resultsColumn(), &ResultsColumn::refreshed);
        QTest::keyClicks(text, QStringLiteral("2"));
        QTRY_COMPARE(s.summaryButton()->text(), QStringLiteral("Somme  3"));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(passes.size(), 1);
        QCOMPARE(s.view.editor()->resultsColumn()->summarizedText(), QStringLiteral("somme\n1\n2"));
    }

    // The error line is there only while there is a message.
    void errorLine()
    {
        PanelFixture f;
        QVERIFY(TestSupport::writeFile(f.notesPath(), "not json"));
        f.makeServices();
        QVERIFY(!f.notes->persistenceError().isEmpty());
        Shown s(f);
        QLabel *line = s.label("persistenceErrorLabel");
        QVERIFY(!line->isHidden());
        QCOMPARE(line->text(), f.notes->persistenceError());
        QVERIFY(line->geometry().bottom() <= s.view.editor()->geometry().top());

        PanelFixture clean;
        Shown t(clean);
        QVERIFY(t.label("persistenceErrorLabel")->isHidden());
    }

    // The pin's icon follows the setting, from the footer or from elsewhere.
    void pinFollowsSetting()
    {
        PanelFixture f;
        Shown s(f);
        QVERIFY(s.shows("pinButton", QStringLiteral("pin")));
        s.button("pinButton")->click();
        QVERIFY(f.settings->pinOnTop());
        QVERIFY(s.shows("pinButton", QStringLiteral("pin.fill")));
        f.settings->setPinOnTop(false);
        QVERIFY(s.shows("pinButton", QStringLiteral("pin")));
    }

    // Search and capture go out as commands.
    void commandButtons()
    {
        PanelFixture f;
        Shown s(f);
        QList<NoteCommand::Kind> commands;
        connect(&s.view, &NoteView::commandRequested, this,
                [&](NoteCommand c) { commands.append(c.kind()); });
        s.button("searchButton")->click();
        s.button("captureButton")->click();
        QCOMPARE(commands,
                 (QList<NoteCommand::Kind>{NoteCommand::Search, NoteCommand::CaptureText}));
    }

    // The overlay covers the view while the search model is active.
    void overlayCovers()
    {
        PanelFixture f;
        Shown s(f);
        QVERIFY(s.view.searchView()->isHidden());
        s.search.open(SearchModel::Mode::notes);
        QVERIFY(s.view.searchView()->isVisible());
        QCOMPARE(s.view.searchView()->geometry(), s.view.rect());
        s.search.setActive(false);
        QVERIFY(s.view.searchView()->isHidden());
    }

    // The footer's icons are drawn in the text colour of the panel's palette,
    // light or dark; a disabled one in a fainter form of it, never brighter;
    // the summary that copies its result in the tint (accent) colour.
    void footerColors_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("accent");
        QTest::newRow("dark text") << QColor(0x2b, 0x2a, 0x27) << QColor(0xb4, 0x57, 0x2e);
        QTest::newRow("light text") << QColor(0xc9, 0xd1, 0xd9) << QColor(0x58, 0xa6, 0xff);
    }
    void footerColors()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, accent);
        PanelFixture f(PanelFixture::stackOf({QStringLiteral("somme\n1200\n34,5")}));
        Shown s(f);
        QPalette p = s.view.palette();
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Highlight, accent);
        s.view.setPalette(p);
        auto checkIcons = [&] {
            for (const char *name : {"olderButton", "newerButton", "searchButton", "captureButton",
                                     "pinButton", "deleteButton"}) {
                const QIcon icon = s.button(name)->icon();
                const QColor normal = inkOf(icon, QIcon::Normal);
                const QColor disabled = inkOf(icon, QIcon::Disabled);
                QCOMPARE(normal.rgb(), text.rgb());
                QCOMPARE(normal.alpha(), 255);
                for (int channel : {0, 1, 2})
                    QVERIFY(qAbs(std::array{disabled.red(), disabled.green(),
                                            disabled.blue()}[channel] -
                                 std::array{text.red(), text.green(), text.blue()}[channel]) <= 3);
                QVERIFY2(disabled.alpha() < normal.alpha() / 2, name);
            }
        };
        checkIcons();
        // The older button is disabled on the only note: it shows the faint form.
        QVERIFY(!s.button("olderButton")->isEnabled());
        QPushButton *summary = s.summaryButton();
        QTRY_VERIFY(summary->isVisible());
        QCOMPARE(summary->palette().color(QPalette::ButtonText), accent);
        const QImage drawn = summary->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int accentPixels = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                accentPixels += QColor(drawn.pixel(x, y)).rgb() == accent.rgb();
        QVERIFY(accentPixels > 5);
        // The buttons show their actions again as those change: the icons
        // keep the colour, the pin's new one too.
        f.settings->setPinOnTop(true);
        f.notes->modifyStack([](NoteStack &stack, const QDateTime &now) { stack.goNewer(now); });
        QVERIFY(s.button("olderButton")->isEnabled());
        QCOMPARE(s.symbol("pinButton"), QStringLiteral("pin.fill"));
        checkIcons();
    }

    // Every bundled icon draws something at the footer's size.
    void iconsRender()
    {
        const QStringList symbols = SymbolIcons::symbols();
        QVERIFY(symbols.size() >= 11);
        const QColor text = QApplication::palette().color(QPalette::ButtonText);
        for (const QString &symbol : symbols) {
            const QPixmap pixmap = SymbolIcons::icon(symbol, text).pixmap(22, 22);
            QVERIFY2(!pixmap.isNull(), qPrintable(symbol));
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            bool painted = false;
            for (int y = 0; y < image.height() && !painted; ++y)
                for (int x = 0; x < image.width() && !painted; ++x)
                    painted = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(painted, qPrintable(symbol));
        }
        QVERIFY(SymbolIcons::icon(QStringLiteral("nope"), text).isNull());
    }

    // An icon is drawn once per symbol and colour and shared; it holds what
    // drawing the symbol afresh at the size asked gives (40: a 20-pixel
    // button on a screen of twice the density), its disabled form the same
    // at the disabled opacity.
    void iconsDrawnOnce_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        QTest::newRow("chevron, dark") << "chevron.left" << QColor(0x2b, 0x2a, 0x27);
        QTest::newRow("trash, light") << "trash" << QColor(0xc9, 0xd1, 0xd9);
        QTest::newRow("pin.fill, translucent") << "pin.fill" << QColor(0x58, 0xa6, 0xff, 140);
        QTest::newRow("cut out, grey") << "xmark.circle.fill" << QColor(0x8e, 0x8e, 0x93);
        QTest::newRow("cut out, translucent")
            << "arrow.uturn.backward.circle.fill" << QColor(0xd7, 0x00, 0x15, 200);
    }
    void iconsDrawnOnce()
    {
        QFETCH(QString, symbol);
        QFETCH(QColor, color);
        const QIcon icon = SymbolIcons::icon(symbol, color);
        QCOMPARE(SymbolIcons::icon(symbol, color).cacheKey(), icon.cacheKey());
        QVERIFY(SymbolIcons::icon(symbol, QColor(0x12, 0x34, 0x56)).cacheKey() != icon.cacheKey());
        QColor faint = color;
        faint.setAlphaF(float(color.alphaF() * SymbolIcons::disabledOpacity));
        for (int size : {16, 22, 40, 44}) {
            const auto drawn = [&](QIcon::Mode mode) {
                return icon.pixmap(QSize(size, size), mode)
                    .toImage()
                    .convertToFormat(QImage::Format_ARGB32);
            };
            QCOMPARE(drawn(QIcon::Normal), drawnAfresh(symbol, color, size));
            QCOMPARE(drawn(QIcon::Disabled), drawnAfresh(symbol, faint, size));
        }
    }
};

QTEST_MAIN(TestNoteView)
#include "tst_noteview.moc"
