#include "app/editor/KeywordPalette.h"
#include "app/editor/NoteEditor.h"
#include "app/editor/PlainTextView.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/NoteView.h"
#include "app/panel/PanelFixture.h"
#include "app/panel/PanelTintView.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"
#include "app/services/HeldNoteWriter.h"
#include "app/shared/EditorPalette.h"
#include "support/IconChecks.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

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

// A desktop whose platform theme is dark.
QPalette darkDesktopPalette()
{
    QPalette p(QColor(0xfc, 0xfc, 0xfc), QColor(0x31, 0x36, 0x3b), QColor(0x40, 0x46, 0x4c),
               QColor(0x20, 0x22, 0x26), QColor(0x2a, 0x2e, 0x32), QColor(0xfc, 0xfc, 0xfc),
               QColor(0xfc, 0xfc, 0xfc), QColor(0x1b, 0x1e, 0x20), QColor(0x2a, 0x2e, 0x32));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    return p;
}

// The mean colour of an image, alpha-weighted over `under`.
QColor meanOver(const QImage &image, const QColor &under)
{
    double r = 0, g = 0, b = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            const double a = c.alphaF();
            r += under.redF() + (c.redF() - under.redF()) * a;
            g += under.greenF() + (c.greenF() - under.greenF()) * a;
            b += under.blueF() + (c.blueF() - under.blueF()) * a;
        }
    }
    const double n = std::max(1, argb.width() * argb.height());
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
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
        QTRY_VERIFY(!f.notes->isDirty());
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

    // Hiding starts the save and returns at once: a disk that does not
    // answer (a stalled network home) never holds up the hot key, Escape or
    // the close button. The save ends by itself.
    void hidingDoesNotWaitForTheDisk_data()
    {
        QTest::addColumn<QString>("how");
        // clang-format off
        QTest::newRow("hot key") << "toggle";
        QTest::newRow("escape")  << "escape";
        QTest::newRow("close")   << "close";
        // clang-format on
    }
    void hidingDoesNotWaitForTheDisk()
    {
        QFETCH(QString, how);
        HeldNoteWriter held;
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        f.writer = held.writer(f.notesPath());
        f.makeServices();
        Panel p(f);
        const auto onDisk = [&] {
            return NoteRepository(f.notesPath()).load(PanelFixture::now).stack().current().text;
        };
        p.controller.show();
        QTRY_VERIFY(p.text()->hasFocus());
        p.text()->moveCursor(QTextCursor::End);
        QTest::keyClicks(p.text(), QStringLiteral("b"));
        if (how == u"toggle")
            p.controller.toggle(true);
        else if (how == u"escape")
            QTest::keyClick(p.text(), Qt::Key_Escape);
        else
            p.panel()->close();
        QVERIFY(p.panel()->isHidden());
        QVERIFY(held.waitForStarted(1));
        QCOMPARE(held.missed(), 0);
        QVERIFY(f.notes->isSaving());
        QCOMPARE(onDisk(), QStringLiteral("A"));

        held.release();
        QTRY_VERIFY(!f.notes->isDirty());
        QCOMPARE(onDisk(), QStringLiteral("Ab"));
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
        QSignalSpy closed(p.panel(), &NotePanel::closed);
        if (byEscape)
            QTest::keyClick(p.text(), Qt::Key_Escape);
        else
            p.panel()->close();
        QCOMPARE(closed.size(), byEscape ? 0 : 1);
        QVERIFY(p.panel()->isHidden());
        QTRY_VERIFY(!f.notes->isDirty());
        QVERIFY(f.store->contains(NotePanelController::frameKey));
    }

    // A save that failed is tried again as soon as the panel gains the
    // focus (the user is back), without waiting for a keystroke: the text
    // reaches the disk and the red line goes away.
    void failedSaveRetriedWhenThePanelIsActivated()
    {
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        Panel p(f);
        p.controller.show();
        QTRY_VERIFY(p.text()->hasFocus());
        p.text()->moveCursor(QTextCursor::End);
        QTest::keyClicks(p.text(), QStringLiteral("b"));
        // Something the save cannot replace takes the file's place.
        QVERIFY(QFile::remove(f.notesPath()));
        QVERIFY(QDir().mkdir(f.notesPath()));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Enregistrement")));
        f.notes->saveNow();
        auto *errorLine = p.panel()->findChild<QLabel *>(QStringLiteral("persistenceErrorLabel"));
        QVERIFY(errorLine);
        QVERIFY(errorLine->isVisible());
        QVERIFY(errorLine->text().startsWith(u"Enregistrement impossible : "));
        QElapsedTimer sinceFailure;
        sinceFailure.start();

        QVERIFY(QDir().rmdir(f.notesPath()));
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!p.panel()->isActiveWindow());
        QVERIFY(!QFileInfo::exists(f.notesPath()));
        p.panel()->activateWindow();
        QTRY_VERIFY(QFileInfo(f.notesPath()).isFile());
        // Before the periodic retry could have come.
        QVERIFY2(sinceFailure.elapsed() < 4000,
                 qPrintable(QString::number(sinceFailure.elapsed())));
        QTRY_VERIFY(!errorLine->isVisible());
        QCOMPARE(NoteRepository(f.notesPath()).load(PanelFixture::now).stack().current().text,
                 QStringLiteral("Ab"));
    }

    // First show: the default size, centred; a move is saved a moment later,
    // and the frame comes back after a restart over the same settings;
    // garbage under the key centres it.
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
            QTRY_COMPARE(f.store->value(NotePanelController::frameKey).toByteArray(),
                         p.panel()->saveGeometry());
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

    // Every colour the panel shows text or marks in keeps WCAG AA contrast
    // on the theme's background, in each built-in theme ("Système" on a
    // light and on a dark desktop): 4.5:1 for text (the editor's text,
    // results, links, accent, syntax hues; the footer's counter and
    // summary), 3:1 for faded marks and icons. The table goes to the log.
    void contrast_data()
    {
        QTest::addColumn<QString>("themeID");
        QTest::addColumn<bool>("darkDesktop");
        QTest::newRow("Système, light desktop") << "system" << false;
        QTest::newRow("Système, dark desktop") << "system" << true;
        for (const char *id : {"paper", "sepia", "tavirel", "midnight"})
            QTest::newRow(id) << id << false;
    }
    void contrast()
    {
        QFETCH(QString, themeID);
        QFETCH(bool, darkDesktop);
        const QPalette desktop = QApplication::palette();
        if (darkDesktop) QApplication::setPalette(darkDesktopPalette());
        PanelFixture f;
        f.settings->setThemeID(themeID);
        Panel p(f);
        const Theme theme = f.themes->theme(themeID);
        const QColor background =
            theme.backgroundColor()
                ? rgba(theme.backgroundColor()->red, theme.backgroundColor()->green,
                       theme.backgroundColor()->blue, 1.0)
                : p.panel()->palette().color(QPalette::Window);
        using Role = EditorPalette::Role;
        const EditorPalette &colors = p.text()->editorPalette();
        const QPalette footer = p.controller.noteView()->palette();
        struct Row {
            const char *what;
            QColor color;
            double required;
        };
        const QList<Row> rows{
            {"texte", colors.color(Role::label), 4.5},
            {"secondaire (résultats, citations)", colors.color(Role::secondary), 4.5},
            {"lien", colors.color(Role::link), 4.5},
            {"accent (puces, cases)", colors.color(Role::accent), 4.5},
            {"indigo (clés)", colors.color(Role::indigo), 4.5},
            {"vert (chaînes)", colors.color(Role::green), 4.5},
            {"orange (nombres)", colors.color(Role::orange), 4.5},
            {"violet (mots-clés)", colors.color(Role::purple), 4.5},
            {"sarcelle (sections)", colors.color(Role::teal), 4.5},
            {"tertiaire (syntaxe Markdown)", colors.color(Role::tertiary), 3.0},
            {"masque .env", colors.color(Role::mask), 3.0},
            {"rouge (erreur JSON)", colors.color(Role::red), 3.0},
            {"pied : compteur", footer.color(QPalette::PlaceholderText), 4.5},
            {"pied : somme", footer.color(QPalette::Highlight), 4.5},
            {"pied : icônes", footer.color(QPalette::ButtonText), 3.0},
            {"erreur d’enregistrement",
             p.controller.noteView()
                 ->findChild<QLabel *>(QStringLiteral("persistenceErrorLabel"))
                 ->palette()
                 .color(QPalette::WindowText),
             4.5},
        };
        QStringList table;
        QStringList failures;
        for (const Row &row : rows) {
            const double ratio = EditorPalette::contrast(row.color, background);
            table << QStringLiteral("%1 | %2 | %3 | %4:1")
                         .arg(QString::fromUtf8(QTest::currentDataTag()),
                              QString::fromUtf8(row.what), row.color.name(QColor::HexArgb))
                         .arg(ratio, 0, 'f', 2);
            if (ratio < row.required)
                failures << QStringLiteral("%1 %2:1 < %3:1")
                                .arg(QString::fromUtf8(row.what))
                                .arg(ratio, 0, 'f', 2)
                                .arg(row.required);
        }
        qInfo("%s",
              qPrintable(QStringLiteral("fond %1\n").arg(background.name()) + table.join(u'\n')));
        if (darkDesktop) QApplication::setPalette(desktop);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    // The overlay hides the note behind the panel's own tint at the chosen
    // opacity, and its chosen segment stands out from the other, in a dark
    // theme too.
    void overlayLook_data()
    {
        QTest::addColumn<QString>("themeID");
        QTest::newRow("paper") << "paper";
        QTest::newRow("midnight") << "midnight";
    }
    void overlayLook()
    {
        QFETCH(QString, themeID);
        PanelFixture f;
        f.windows.compositing = true;
        f.settings->setThemeID(themeID);
        f.settings->setOpacity(0.5);
        Panel p(f);
        p.controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(p.panel()));
        p.controller.search()->open(SearchModel::Mode::clipboard);
        SearchView *overlay = p.controller.noteView()->searchView();
        QTRY_VERIFY(overlay->isVisible());
        const QColor tint = p.controller.tintView()->paintedColor();
        QCOMPARE(overlay->background(), tint);

        // What the panel shows where the overlay lies: the tint, translucent.
        const QImage shown = p.panel()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint inside =
            overlay->mapTo(p.panel(), QPoint(overlay->width() / 2, overlay->height() / 2));
        const QColor pixel = QColor::fromRgba(shown.pixel(inside));
        QVERIFY2(qAbs(pixel.alphaF() - 0.5) < 0.02, qPrintable(QString::number(pixel.alphaF())));
        QVERIFY(qAbs(pixel.red() - tint.red()) <= 2 && qAbs(pixel.green() - tint.green()) <= 2 &&
                qAbs(pixel.blue() - tint.blue()) <= 2);

        const QColor under = QColor(tint.rgb());
        auto *chosen = overlay->findChild<QWidget *>(QStringLiteral("clipboardModeButton"));
        auto *other = overlay->findChild<QWidget *>(QStringLiteral("notesModeButton"));
        const double apart = EditorPalette::contrast(meanOver(chosen->grab().toImage(), under),
                                                     meanOver(other->grab().toImage(), under));
        QVERIFY2(apart >= 1.4, qPrintable(QString::number(apart)));
    }

    // The "/" palette is drawn in the panel's colours: dark over a dark
    // theme, light over a light one, its items readable on it.
    void keywordPaletteLook_data()
    {
        QTest::addColumn<QString>("themeID");
        QTest::addColumn<bool>("dark");
        QTest::newRow("paper") << "paper" << false;
        QTest::newRow("midnight") << "midnight" << true;
        QTest::newRow("tavirel") << "tavirel" << true;
    }
    void keywordPaletteLook()
    {
        QFETCH(QString, themeID);
        QFETCH(bool, dark);
        PanelFixture f;
        f.settings->setThemeID(themeID);
        Panel p(f);
        p.controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(p.panel()));
        QImage shown;
        p.text()->setPalettePresenter([&shown](KeywordPalette *palette, QPoint, QWidget *) {
            palette->ensurePolished();
            palette->adjustSize();
            shown = palette->grab().toImage();
        });
        QTRY_VERIFY(p.text()->hasFocus());
        QTest::keyClick(p.text(), Qt::Key_Slash, Qt::NoModifier, 0);
        QVERIFY(!shown.isNull());
        const QColor mean = meanOver(shown, Qt::white);
        QVERIFY2((mean.lightness() < 128) == dark, qPrintable(mean.name()));
        double best = 0;
        const QImage argb = shown.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                best = std::max(best,
                                EditorPalette::contrast(QColor::fromRgba(argb.pixel(x, y)), mean));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }

    // A footer button disabled while the theme changes shows its full
    // colour again once enabled: its icon is drawn from the enabled colour,
    // with the fainter one only for its disabled state.
    void footerIconAfterThemeChange()
    {
        PanelFixture f(PanelFixture::stackOf({"A", "B"}, 0));
        Panel p(f);
        p.controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(p.panel()));
        auto *older =
            p.controller.noteView()->findChild<QToolButton *>(QStringLiteral("olderButton"));
        QVERIFY(older);
        QVERIFY(!older->isEnabled());
        f.settings->setThemeID(QStringLiteral("midnight"));
        QTRY_VERIFY(p.controller.noteView()->palette().color(QPalette::Window).lightness() < 128);
        QApplication::processEvents();
        f.notes->perform(NoteCommand::Newer);
        QTRY_VERIFY(older->isEnabled());
        const QColor enabled =
            p.controller.noteView()->palette().color(QPalette::Active, QPalette::ButtonText);
        QCOMPARE(IconChecks::inkOf(older->icon()).rgba(), enabled.rgba());
        QVERIFY(IconChecks::inkOf(older->icon(), QIcon::Disabled).alpha() < enabled.alpha());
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
        QTest::newRow("match")            << "alpha gamma"                                << "gamma" << 6 << 11 << true;
        QTest::newRow("empty")            << "alpha gamma"                                << ""      << 0 << 0  << false;
        QTest::newRow("CR LF")            << "alpha\r\nb\r\ngamma"                        << "gamma" << 8 << 13 << true;
        QTest::newRow("lone CR")          << "alpha\rb\rgamma"                            << "gamma" << 8 << 13 << true;
        QTest::newRow("CR LF and U+2029") << QString::fromUtf16(u"a\r\nb\u2029c\r\ngamma") << "gamma" << 6 << 11 << true;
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
