#include "app/editor/NoteEditor.h"
#include "app/editor/PlainTextView.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/NoteView.h"
#include "app/panel/PanelFixture.h"
#include "app/panel/PanelTintView.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

struct Panel {
    explicit Panel(PanelFixture &f)
        : controller(*f.notes, *f.settings, *f.clipboard, *f.themes, f.windows)
    {}
    NotePanel *panel() const { return controller.panel(); }
    PlainTextView *text() const { return controller.textView(); }
    NotePanelController controller;
};

QColor rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

class TestNotePanelController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("fr_FR"))); }

    // Hidden: shown, active, editor focused. Shown and active: hidden, with
    // the pending edit written. Shown but not active: made active again.
    void toggle()
    {
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        Panel p(f);
        QVERIFY(p.panel()->isHidden());
        p.controller.toggle();
        QVERIFY(p.panel()->isVisible());
        QTRY_VERIFY(p.panel()->isActiveWindow());
        QTRY_VERIFY(p.text()->hasFocus());
        QCOMPARE(f.windows.activations.size(), 1);
        QVERIFY(!f.windows.stateCalls.isEmpty());
        QCOMPARE(f.windows.stateCalls.last().skipTaskbar, !f.settings->showInDock());

        p.text()->moveCursor(QTextCursor::End);
        QTest::keyClicks(p.text(), QStringLiteral("b"));
        QVERIFY(f.notes->isDirty());
        p.controller.toggle(false);
        QVERIFY(p.panel()->isVisible());
        QCOMPARE(f.windows.activations.size(), 2);
        QVERIFY(f.notes->isDirty());

        p.controller.toggle(true);
        QVERIFY(p.panel()->isHidden());
        QVERIFY(!f.notes->isDirty());
        QCOMPARE(NoteRepository(f.notesPath()).load(PanelFixture::now).stack().current().text,
                 QStringLiteral("Ab"));

        // The display server's account of the focus decides, not Qt's, which
        // lags a batch of events behind it.
        p.controller.show();
        // Offscreen, a window shown again is not activated again.
        QApplication::setActiveWindow(p.panel());
        QVERIFY(p.panel()->isActiveWindow());
        f.windows.inputFocus = false;
        p.controller.toggle();
        QVERIFY(p.panel()->isVisible());
        f.windows.inputFocus = true;
        QApplication::setActiveWindow(nullptr);
        p.controller.toggle();
        QVERIFY(p.panel()->isHidden());
    }

    // Escape in the editor and the close button hide the panel and save.
    void escapeAndCloseSave_data()
    {
        QTest::addColumn<bool>("byEscape");
        // clang-format off
        QTest::newRow("escape") << true;
        QTest::newRow("close")  << false;
        // clang-format on
    }
    void escapeAndCloseSave()
    {
        QFETCH(bool, byEscape);
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        Panel p(f);
        p.controller.show();
        QTRY_VERIFY(p.text()->hasFocus());
        p.text()->moveCursor(QTextCursor::End);
        QTest::keyClicks(p.text(), QStringLiteral("z"));
        if (byEscape)
            QTest::keyClick(p.text(), Qt::Key_Escape);
        else
            p.panel()->close();
        QVERIFY(p.panel()->isHidden());
        QVERIFY(!f.notes->isDirty());
        QVERIFY(f.store->contains(NotePanelController::frameKey));
    }

    // First show: the default size, centred; the frame comes back after a
    // restart over the same settings; garbage under the key centres it.
    void frame()
    {
        PanelFixture f;
        QRect moved;
        // Centred within a pixel or two: the frame adds its margins.
        auto centred = [](const QWidget *w) {
            const QPoint d = w->geometry().center() -
                             QGuiApplication::primaryScreen()->availableGeometry().center();
            return d.manhattanLength() <= 4;
        };
        {
            Panel p(f);
            p.controller.show();
            QCOMPARE(p.panel()->size(), NotePanel::defaultSize);
            QVERIFY(centred(p.panel()));
            p.panel()->setGeometry(30, 40, 500, 300);
            p.controller.hide();
            moved = p.panel()->geometry();
        }
        f.makeServices();
        {
            Panel p(f);
            p.controller.show();
            QCOMPARE(p.panel()->geometry(), moved);
            p.controller.hide();
        }
        f.store->setValue(NotePanelController::frameKey, QByteArray("garbage"));
        f.makeServices();
        {
            Panel p(f);
            p.controller.show();
            QCOMPARE(p.panel()->size(), NotePanel::defaultSize);
            QVERIFY(centred(p.panel()));
        }
    }

    // The tint: the theme's background with its alpha times the opacity;
    // the window colour for a theme without a valid background or an
    // unknown id; opaque without a compositor.
    void tint_data()
    {
        QTest::addColumn<QString>("themeID");
        QTest::addColumn<bool>("compositing");
        QTest::addColumn<QColor>("expected"); // invalid: the palette's window colour
        auto hex = [](int r, int g, int b, double a) {
            return rgba(r / 255.0, g / 255.0, b / 255.0, a);
        };
        // clang-format off
        QTest::newRow("system")     << "system"        << true  << QColor();
        QTest::newRow("paper")      << "paper"         << true  << hex(0xFB, 0xF8, 0xF1, 0.35);
        QTest::newRow("sepia")      << "sepia"         << true  << hex(0xF3, 0xE9, 0xD2, 0.35);
        QTest::newRow("tavirel")    << "tavirel"       << true  << hex(0x26, 0x2B, 0x31, 0.35);
        QTest::newRow("midnight")   << "midnight"      << true  << hex(0x0E, 0x11, 0x16, 0.35);
        QTest::newRow("opaque")     << "tavirel"       << false << hex(0x26, 0x2B, 0x31, 1.0);
        QTest::newRow("bad colour") << "custom.bad"    << true  << QColor();
        QTest::newRow("unknown id") << "custom.absent" << true  << QColor();
        // clang-format on
    }
    void tint()
    {
        QFETCH(QString, themeID);
        QFETCH(bool, compositing);
        QFETCH(QColor, expected);
        PanelFixture f;
        QDir().mkpath(f.themes->directory());
        QVERIFY(TestSupport::writeFile(f.themes->directory() + QStringLiteral("/bad.json"),
                                       R"({"name":"Bad","id":"bad","background":"#12"})"));
        f.themes->reload();
        f.windows.compositing = compositing;
        f.settings->setThemeID(themeID);
        f.settings->setOpacity(0.35);
        Panel p(f);
        PanelTintView *tint = p.controller.tintView();
        QColor want = expected;
        if (!want.isValid()) {
            want = p.panel()->palette().color(QPalette::Window);
            want.setAlphaF(compositing ? want.alphaF() * 0.35f : 1.0f);
        }
        const QColor got = tint->paintedColor();
        QCOMPARE(got.rgb(), want.rgb());
        QVERIFY2(qAbs(got.alphaF() - want.alphaF()) < 0.01,
                 qPrintable(QString::number(got.alphaF())));

        // Later changes apply on the next pass.
        f.settings->setOpacity(1.0);
        QTRY_COMPARE(tint->opacity(), 1.0);
    }

    // The search command opens the overlay in notes mode; the field, not
    // the editor, has the focus, and show() leaves it there.
    void searchCommand()
    {
        PanelFixture f(PanelFixture::stackOf({"alpha", "beta"}, 1));
        Panel p(f);
        p.controller.show();
        QTRY_VERIFY(p.text()->hasFocus());
        QTest::keyClick(p.text(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(p.controller.search()->isActive());
        QCOMPARE(p.controller.search()->mode(), SearchModel::Mode::notes);
        SearchView *overlay = p.controller.noteView()->searchView();
        QTRY_VERIFY(overlay->field()->hasFocus());
        p.controller.show();
        QVERIFY(overlay->field()->hasFocus());
        QTest::keyClick(overlay->field(), Qt::Key_Escape);
        QVERIFY(!p.controller.search()->isActive());
        QTRY_VERIFY(p.text()->hasFocus());
    }

    // Opening a result selects its note and the match, with a brief
    // highlight; an empty match places the caret without one. A note stored
    // with CR LF shows one line feed per break: the match moves with it.
    void openResult_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("flash");
        // clang-format off
        QTest::newRow("match")   << "alpha gamma"         << "gamma" << 6 << 11 << true;
        QTest::newRow("empty")   << "alpha gamma"         << ""      << 0 << 0  << false;
        QTest::newRow("CR LF")   << "alpha\r\nb\r\ngamma" << "gamma" << 8 << 13 << true;
        QTest::newRow("lone CR") << "alpha\rb\rgamma"     << "gamma" << 8 << 13 << true;
        // clang-format on
    }
    void openResult()
    {
        QFETCH(QString, note);
        QFETCH(QString, query);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, flash);
        PanelFixture f(PanelFixture::stackOf({note, "beta"}, 1));
        Panel p(f);
        p.controller.show();
        p.controller.search()->open(SearchModel::Mode::notes);
        SearchView *overlay = p.controller.noteView()->searchView();
        p.controller.search()->setQuery(query);
        const int row = query.isEmpty() ? 1 : 0;
        QCOMPARE(overlay->noteRows().at(row).noteIndex, 0);
        p.controller.search()->setSelection(row);
        QTest::keyClick(overlay->field(), Qt::Key_Return);
        QVERIFY(!p.controller.search()->isActive());
        QCOMPARE(f.notes->stack().currentIndex(), 0);
        QTRY_COMPARE(p.text()->textCursor().selectionStart(), start);
        QCOMPARE(p.text()->textCursor().selectionEnd(), end);
        QCOMPARE(p.text()->text().mid(start, end - start), PlainTextView::withLineFeeds(query));
        QVERIFY(p.text()->hasFocus());
        QCOMPARE(!p.text()->extraSelections().isEmpty(), flash);
        if (flash) QTRY_VERIFY(p.text()->extraSelections().isEmpty());
    }

    // A clipboard entry goes in at the caret, on a line of its own, as an
    // edit of the note.
    void insertClipboardEntry()
    {
        PanelFixture f(PanelFixture::stackOf({"note"}, 0));
        f.settings->setClipboardHistory(true);
        f.clipboard->setEnabled(true);
        f.clipboardSource.copyText(QStringLiteral("  copied  "));
        f.clipboard->poll();
        Panel p(f);
        p.controller.show();
        p.controller.search()->open(SearchModel::Mode::clipboard);
        SearchView *overlay = p.controller.noteView()->searchView();
        QCOMPARE(overlay->count(), 1);
        QTest::keyClick(overlay->field(), Qt::Key_Return);
        QVERIFY(!p.controller.search()->isActive());
        QCOMPARE(f.notes->stack().current().text, QStringLiteral("note\n  copied  "));
        QTRY_VERIFY(p.text()->hasFocus());
    }
};

QTEST_MAIN(TestNotePanelController)
#include "tst_notepanelcontroller.moc"
