#include "app/editor/TextViewChecks.h"
#include "app/panel/PanelFixture.h"
#include "app/panel/RelativeDate.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchResultDelegate.h"
#include "app/panel/SearchResultsModel.h"
#include "app/panel/SearchView.h"
#include "support/IconChecks.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

using TextViewChecks::typeText;

namespace {

using Mode = SearchModel::Mode;

// An overlay over the fixture's services, open and shown.
struct Overlay {
    explicit Overlay(PanelFixture &f, Mode mode = Mode::notes)
        : view(model, *f.notes, *f.clipboard, *f.settings)
    {
        view.clock = [] { return PanelFixture::fixedNow(); };
        view.resize(420, 460);
        model.open(mode);
        view.show();
        QApplication::setActiveWindow(&view);
    }
    QString title() const
    {
        return view.findChild<QLabel *>(QStringLiteral("placeholderTitle"))->text();
    }
    QString detail() const
    {
        return view.findChild<QLabel *>(QStringLiteral("placeholderDetail"))->text();
    }
    bool listShown() const { return view.list()->isVisible(); }
    bool clearShown() const
    {
        return !view.findChild<QPushButton *>(QStringLiteral("clearHistoryButton"))->isHidden();
    }
    void key(Qt::Key k) { QTest::keyClick(view.field(), k); }
    QModelIndex row(int i) const { return view.list()->model()->index(i, 0); }
    QString text(int i, int role = Qt::DisplayRole) const { return row(i).data(role).toString(); }
    // Clicks the row at its left, on its text.
    void click(int i)
    {
        const QRect rect = view.list()->visualRect(row(i));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 10, rect.center().y()));
    }
    QToolButton *button(int i, const char *name) const
    {
        QWidget *buttons = view.list()->indexWidget(row(i));
        return buttons ? buttons->findChild<QToolButton *>(QLatin1String(name)) : nullptr;
    }
    SearchModel model;
    SearchView view;
};

void copy(PanelFixture &f, const QString &text)
{
    f.clipboardSource.copyText(text);
    f.clipboard->poll();
}

// The history on, holding `texts` (the last one the newest).
void copyAll(PanelFixture &f, const QStringList &texts)
{
    f.settings->setClipboardHistory(true);
    f.clipboard->setLimit(int(texts.size()));
    f.clipboard->setEnabled(true);
    for (const QString &text : texts)
        copy(f, text);
}

// Rows of the list that show at least a pixel on screen.
QList<int> rowsOnScreen(const QListView *list)
{
    QList<int> rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()))
            rows.append(row);
    return rows;
}

// The copy buttons that exist, once the ones let go are deleted.
qsizetype copyButtons(const QListView *list)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return list->viewport()->findChildren<QToolButton *>(QStringLiteral("copyEntryButton")).size();
}

// A text of `words` random words, with a line break now and then.
QString randomCopy(QRandomGenerator &random, int words)
{
    static const QStringList pool{
        "rapport", "jeudi",  "salle", "B", "chiffres", "mars", "https://example.org/ondrel",
        "42 €",    "équipe", "x"};
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) text += random.bounded(8) == 0 ? u'\n' : u' ';
        text += pool.at(random.bounded(int(pool.size())));
    }
    return text;
}

} // namespace

class TestSearchView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    // open(): a closed overlay or another mode clears the query and the
    // selection; the same mode keeps them; the focus is asked for each time.
    void openRules_data()
    {
        QTest::addColumn<bool>("wasActive");
        QTest::addColumn<int>("wasMode");
        QTest::addColumn<int>("openMode");
        QTest::addColumn<bool>("kept");
        // clang-format off
        QTest::newRow("closed, same mode") << false << 0 << 0 << false;
        QTest::newRow("open, same mode")   << true  << 0 << 0 << true;
        QTest::newRow("open, other mode")  << true  << 0 << 1 << false;
        QTest::newRow("open, clipboard")   << true  << 1 << 1 << true;
        // clang-format on
    }
    void openRules()
    {
        QFETCH(bool, wasActive);
        QFETCH(int, wasMode);
        QFETCH(int, openMode);
        QFETCH(bool, kept);
        SearchModel m;
        m.setMode(Mode(wasMode));
        m.setActive(wasActive);
        m.setQuery(QStringLiteral("abc"));
        m.setSelection(3);
        QSignalSpy focus(&m, &SearchModel::focusRequestChanged);
        m.open(Mode(openMode));
        QCOMPARE(focus.size(), 1);
        QCOMPARE(m.focusRequest(), 1);
        QVERIFY(m.isActive());
        QCOMPARE(m.mode(), Mode(openMode));
        QCOMPARE(m.query(), kept ? QStringLiteral("abc") : QString());
        QCOMPARE(m.selection(), kept ? 3 : 0);
    }

    // The results area, decided in order: history off, rows, then the
    // empty placeholders (a query of spaces is not empty).
    void placeholders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title"); // empty: the list is shown
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("clear");
        const QString off = QStringLiteral("Historique désactivé");
        // clang-format off
        QTest::newRow("history off")        << 1 << false << QStringList{}    << QStringList{"a"} << ""   << off                           << true  << false;
        QTest::newRow("history off, query") << 1 << false << QStringList{}    << QStringList{"a"} << "x"  << off                           << true  << false;
        QTest::newRow("no copy yet")        << 1 << true  << QStringList{}    << QStringList{"a"} << ""   << "Aucune copie pour l’instant" << false << false;
        QTest::newRow("copies")             << 1 << true  << QStringList{"c"} << QStringList{"a"} << ""   << ""                            << false << true;
        QTest::newRow("copies, no hit")     << 1 << true  << QStringList{"c"} << QStringList{"a"} << "zz" << "Aucun résultat"              << false << true;
        QTest::newRow("blank notes")        << 0 << true  << QStringList{}    << QStringList{}    << ""   << "Aucune note"                 << false << false;
        QTest::newRow("spaces only")        << 0 << true  << QStringList{}    << QStringList{}    << "  " << "Aucun résultat"              << false << false;
        QTest::newRow("notes")              << 0 << true  << QStringList{}    << QStringList{"a"} << ""   << ""                            << false << false;
        QTest::newRow("notes, no hit")      << 0 << true  << QStringList{}    << QStringList{"a"} << "zz" << "Aucun résultat"              << false << false;
        // clang-format on
    }
    void placeholders()
    {
        QFETCH(int, mode);
        QFETCH(bool, history);
        QFETCH(QStringList, copies);
        QFETCH(QStringList, notes);
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(bool, detail);
        QFETCH(bool, clear);
        PanelFixture f(notes.isEmpty() ? NoteStack() : PanelFixture::stackOf(notes));
        f.settings->setClipboardHistory(history);
        f.clipboard->setEnabled(true);
        for (const QString &c : copies)
            copy(f, c);
        if (!history) f.clipboard->setEnabled(false);
        Overlay o(f, Mode(mode));
        o.model.setQuery(query);
        QCOMPARE(o.listShown(), title.isEmpty());
        if (!title.isEmpty()) QCOMPARE(o.title(), title);
        if (detail)
            QCOMPARE(o.detail(),
                     QStringLiteral("Activez-le dans les Réglages (Presse-papiers). Les "
                                    "copies restent en mémoire et ne sont jamais "
                                    "enregistrées."));
        QCOMPARE(o.clearShown(), clear);
        QCOMPARE(o.view.field()->placeholderText(),
                 mode == 1 ? QStringLiteral("Rechercher dans les copies")
                           : QStringLiteral("Rechercher dans les notes"));
        const QString hint = o.view.findChild<QLabel *>(QStringLiteral("hintLabel"))->text();
        QCOMPARE(hint, mode == 1 ? QStringLiteral("Entrée : insérer dans la note")
                                 : QStringLiteral("Entrée : ouvrir"));
        QCOMPARE(o.view.findChild<QLabel *>(QStringLiteral("keysLabel"))->text(),
                 QStringLiteral("↑↓ : choisir  Échap : fermer"));
    }

    // Arrows move within the rows and stop at the ends; without rows they
    // are consumed and change nothing. Typing and the picker go back to the
    // first row; the picker keeps the query.
    void keysAndSelection()
    {
        PanelFixture f(PanelFixture::stackOf({"un", "deux", "trois"}));
        Overlay o(f);
        QTRY_VERIFY(o.view.field()->hasFocus());
        QCOMPARE(o.view.count(), 3);
        o.key(Qt::Key_Up);
        QCOMPARE(o.model.selection(), 0);
        o.key(Qt::Key_Down);
        o.key(Qt::Key_Down);
        o.key(Qt::Key_Down);
        QCOMPARE(o.model.selection(), 2);
        typeText(o.view.field(), QStringLiteral("zé"));
        QCOMPARE(o.model.query(), QStringLiteral("zé"));
        QCOMPARE(o.model.selection(), 0);
        QCOMPARE(o.view.count(), 0);
        o.key(Qt::Key_Down);
        QCOMPARE(o.model.selection(), 0);

        o.model.setSelection(1);
        o.view.findChild<QToolButton *>(QStringLiteral("clipboardModeButton"))->click();
        QCOMPARE(o.model.mode(), Mode::clipboard);
        QCOMPARE(o.model.query(), QStringLiteral("zé"));
        QCOMPARE(o.model.selection(), 0);

        QSignalSpy closes(&o.view, &SearchView::closeRequested);
        o.key(Qt::Key_Escape);
        QCOMPARE(closes.size(), 1);
        o.view.findChild<QToolButton *>(QStringLiteral("closeSearchButton"))->click();
        QCOMPARE(closes.size(), 2);
    }

    // Opening the overlay again in the mode it shows (the command again,
    // the tray entry, a click on the active segment) keeps the query and
    // the highlighted row; the other mode starts afresh.
    void reopenKeepsQueryAndSelection()
    {
        PanelFixture f(PanelFixture::stackOf({"un", "deux", "trois"}));
        Overlay o(f);
        QTRY_VERIFY(o.view.field()->hasFocus());
        auto highlighted = [&o] {
            const QModelIndexList rows = o.view.list()->selectionModel()->selectedIndexes();
            return rows.size() == 1 ? rows.first().row() : -1;
        };
        typeText(o.view.field(), QStringLiteral("u"));
        QCOMPARE(o.view.count(), 2);
        o.key(Qt::Key_Down);
        QCOMPARE(highlighted(), 1);

        o.model.open(Mode::notes);
        QCOMPARE(highlighted(), 1);
        QCOMPARE(o.view.field()->text(), QStringLiteral("u"));
        o.view.findChild<QToolButton *>(QStringLiteral("notesModeButton"))->click();
        QCOMPARE(highlighted(), 1);
        QCOMPARE(o.view.field()->text(), QStringLiteral("u"));
        QTRY_VERIFY(o.view.field()->hasFocus());

        o.model.open(Mode::clipboard);
        QVERIFY(o.view.field()->text().isEmpty());
        QCOMPARE(o.model.selection(), 0);
    }

    // Rows: the snippet with the match in bold and "Note n · date", n
    // counted from 1 in stack order; a click chooses the row at once.
    void noteRows()
    {
        PanelFixture f(PanelFixture::stackOf({"pomme verte", "poire", "pomme rouge"}));
        Overlay o(f);
        o.model.setQuery(QStringLiteral("pomme"));
        QCOMPARE(o.view.count(), 2);
        QCOMPARE(o.text(0), QStringLiteral("pomme rouge"));
        const TextRange match = o.row(0).data(SearchResultsModel::MatchRole).value<TextRange>();
        QCOMPARE(SearchResultDelegate::boldFormats(o.text(0), match).size(), 1);
        QCOMPARE(match, (TextRange{0, 5}));
        QCOMPARE(o.text(0, SearchResultsModel::CaptionRole), QStringLiteral("Note 3 · hier"));
        QCOMPARE(o.text(0, Qt::AccessibleDescriptionRole), QStringLiteral("Note 3 · hier"));
        QList<QUuid> opened;
        connect(&o.view, &SearchView::openNoteRequested, this,
                [&](const NoteSearchResult &r) { opened.append(r.noteId); });
        o.click(1);
        QCOMPARE(opened, QList<QUuid>{f.notes->stack().notes().at(0).id});
        o.model.setSelection(7);
        QTest::keyClick(o.view.field(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
    }

    // Clipboard rows: trimmed text; Return gives the untrimmed text; Copier
    // makes the entry the newest copy and leaves the overlay open; Retirer
    // removes it; Tout effacer empties the history.
    void clipboardRows()
    {
        PanelFixture f;
        f.settings->setClipboardHistory(true);
        f.clipboard->setEnabled(true);
        copy(f, QStringLiteral("  older\n"));
        copy(f, QStringLiteral("newer"));
        Overlay o(f, Mode::clipboard);
        QCOMPARE(o.view.count(), 2);
        QCOMPARE(o.text(1), QStringLiteral("older"));
        QCOMPARE(o.text(1, SearchResultsModel::CaptionRole), QStringLiteral("maintenant"));
        QStringList inserted;
        connect(&o.view, &SearchView::insertRequested, this,
                [&](const QString &t) { inserted.append(t); });
        o.key(Qt::Key_Down);
        o.key(Qt::Key_Return);
        QCOMPARE(inserted, QStringList{QStringLiteral("  older\n")});
        // A click on the text chooses the row; the buttons sit at its right.
        o.click(1);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.last(), QStringLiteral("  older\n"));

        QToolButton *copyButton = o.button(1, "copyEntryButton");
        QVERIFY(copyButton);
        QTRY_VERIFY(copyButton->isVisible());
        const QRect rowRect = o.view.list()->visualRect(o.row(1));
        const QRect buttonRect(copyButton->mapTo(o.view.list()->viewport(), QPoint(0, 0)),
                               copyButton->size());
        QVERIFY2(rowRect.contains(buttonRect), "the button lies within its row");
        QVERIFY(buttonRect.left() > rowRect.center().x());
        QCOMPARE(copyButton->toolTip(), QStringLiteral("Copier"));
        QCOMPARE(copyButton->accessibleName(), QStringLiteral("Copier"));
        // The fake clipboard stands for the system one the monitor reads.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &o.view,
                         [&] { f.clipboardSource.copyText(QGuiApplication::clipboard()->text()); });
        copyButton->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("  older\n"));
        QCOMPARE(f.clipboard->history().entries().first().text, QStringLiteral("  older\n"));
        QVERIFY(o.model.isActive());
        QCOMPARE(inserted.size(), 2);

        QToolButton *remove = o.button(0, "removeEntryButton");
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), QStringLiteral("Retirer de l’historique"));
        QCOMPARE(remove->accessibleName(), QStringLiteral("Retirer de l’historique"));
        remove->click();
        QCOMPARE(f.clipboard->history().entries().size(), 1);
        QCOMPARE(o.view.count(), 1);
        QVERIFY(o.clearShown());
        o.view.findChild<QPushButton *>(QStringLiteral("clearHistoryButton"))->click();
        QCOMPARE(o.title(), QStringLiteral("Aucune copie pour l’instant"));
        QVERIFY(!o.clearShown());
    }

    // The rows are searched once per query, mode and change of the notes.
    void rowsCached()
    {
        PanelFixture f(PanelFixture::stackOf({"un", "deux"}));
        Overlay o(f);
        const int before = o.view.searchCount();
        for (int i = 0; i < 5; ++i)
            o.view.count();
        o.key(Qt::Key_Down);
        QCOMPARE(o.view.searchCount(), before);
        f.notes->modifyStack([](NoteStack &s, const QDateTime &now) { s.newNote(now); });
        f.notes->updateText(QStringLiteral("trois"));
        QCOMPARE(o.view.count(), 3);
        QVERIFY(o.view.searchCount() > before);
    }

    // The notes are folded ahead, newest first, a slice at a time; blank
    // notes are left out; notes deleted meanwhile do not derail it.
    void foldsAhead()
    {
        PanelFixture f(PanelFixture::stackOf({"un", "deux", " ", "trois", "quatre", "cinq"}, 5));
        Overlay o(f);
        QCOMPARE(o.view.folds().size(), 0);
        QVERIFY(!o.view.warmFolds(0));
        QVERIFY(!o.view.warmFolds(0));
        QCOMPARE(o.view.folds().size(), 2);
        for (int i = 0; i < 3; ++i)
            f.notes->modifyStack([](NoteStack &s, const QDateTime &) { s.deleteCurrent(); });
        // Fewer notes now than the index of the next one to fold.
        QVERIFY(f.notes->stack().count() <= 3);
        int passes = 0;
        while (!o.view.warmFolds(0))
            QVERIFY(++passes < 10);
        const Note &oldest = f.notes->stack().notes().first();
        o.model.setQuery(oldest.text);
        QCOMPARE(o.view.count(), 1);
        QCOMPARE(o.view.noteRows().first().noteId, oldest.id);
    }

    // It starts by itself a moment after start-up.
    void foldsAheadAfterStartUp()
    {
        PanelFixture f(PanelFixture::stackOf({"un", "deux"}));
        SearchModel model;
        SearchView view(model, *f.notes, *f.clipboard, *f.settings);
        QTRY_COMPARE_WITH_TIMEOUT(view.folds().size(), 2, SearchView::warmDelayMilliseconds + 4000);
    }

    // The highlighted row scrolls into view.
    void selectionScrolls()
    {
        QStringList texts;
        for (int i = 0; i < 40; ++i)
            texts.append(QStringLiteral("note %1").arg(i));
        PanelFixture f(PanelFixture::stackOf(texts));
        Overlay o(f);
        QCOMPARE(o.view.list()->verticalScrollBar()->value(), 0);
        for (int i = 0; i < 39; ++i)
            o.key(Qt::Key_Down);
        QCOMPARE(o.model.selection(), 39);
        QTRY_VERIFY(o.view.list()->verticalScrollBar()->value() > 0);
        QVERIFY(o.view.list()->visualRect(o.row(39)).bottom() <=
                o.view.list()->viewport()->height());
    }

    // The match is drawn bold when it lies within the text; otherwise the
    // row is plain.
    void boldFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length"); // -1: no range
        QTest::addColumn<bool>("bold");
        // clang-format off
        QTest::newRow("middle")     << "a <b> c" << 2  << 3  << true;
        QTest::newRow("whole text") << "abc"     << 0  << 3  << true;
        QTest::newRow("no range")   << "a & b"   << 0  << -1 << false;
        QTest::newRow("past end")   << "abc"     << 2  << 5  << false;
        QTest::newRow("before")     << "abc"     << -1 << 2  << false;
        QTest::newRow("empty")      << "abc"     << 1  << 0  << false;
        // clang-format on
    }
    void boldFormats()
    {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(bool, bold);
        const std::optional<TextRange> range =
            length < 0 ? std::nullopt : std::optional<TextRange>(TextRange{location, length});
        const auto formats = SearchResultDelegate::boldFormats(text, range);
        QCOMPARE(formats.size(), bold ? 1 : 0);
        if (!bold) return;
        QCOMPARE(formats.first().start, location);
        QCOMPARE(formats.first().length, length);
        QCOMPARE(formats.first().format.fontWeight(), int(QFont::Bold));
    }

    // A copy's row shows at most two lines, trimmed, each cut at 300
    // characters.
    void entryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString longLine(400, u'x');
        // clang-format off
        QTest::newRow("trimmed")     << "  a b \n"       << "a b";
        QTest::newRow("two lines")   << "un\ndeux\ntrois" << "un\ndeux";
        QTest::newRow("blank line")  << "un\n\ndeux"     << "un\n";
        QTest::newRow("long line")   << longLine + "\nb"  << longLine.left(300) + "\nb";
        QTest::newRow("blank")       << " \n "           << "";
        // clang-format on
    }
    void entryText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(SearchResultsModel::entryText(text), shown);
    }

    // The mode picker is styled for the background it lies on, taken as
    // opaque: a new opacity leaves it as a view given that colour from the
    // start has it, a new colour restyles it. The glass follows the
    // palette's secondary colour.
    void pickerFollowsBackground()
    {
        PanelFixture f;
        Overlay o(f);
        auto sheets = [](const SearchView &view) {
            return view.findChild<QToolButton *>(QStringLiteral("notesModeButton"))->styleSheet() +
                   view.findChild<QToolButton *>(QStringLiteral("clipboardModeButton"))
                       ->styleSheet();
        };
        QStringList seen;
        for (const QColor &color : {QColor(0x1c, 0x1c, 0x1e, 120), QColor(0x1c, 0x1c, 0x1e, 250),
                                    QColor(0xf5, 0xf5, 0xf0, 120), QColor()}) {
            o.view.setBackground(color);
            SearchModel model;
            SearchView fresh(model, *f.notes, *f.clipboard, *f.settings);
            fresh.setBackground(color);
            fresh.show(); // its widgets are made as it first shows
            QCOMPARE(sheets(o.view), sheets(fresh));
            seen.append(sheets(fresh));
        }
        QVERIFY(seen.at(0) != seen.at(2));

        QPalette palette = o.view.palette();
        palette.setColor(QPalette::PlaceholderText, QColor(0x6e, 0x76, 0x81));
        o.view.setPalette(palette);
        const QImage glass =
            o.view.findChild<QLabel *>(QStringLiteral("searchGlass"))->pixmap().toImage();
        QCOMPARE(IconChecks::inkOf(glass).rgb(), QColor(0x6e, 0x76, 0x81).rgb());
    }

    // The rows are drawn: the chosen one on the highlight's tint, every one
    // with its text and its caption, and nothing below the last row.
    void rowsPainted()
    {
        PanelFixture f(PanelFixture::stackOf({"un", "deux", "trois"}));
        Overlay o(f);
        QPalette palette = o.view.palette();
        palette.setColor(QPalette::Highlight, Qt::red);
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::PlaceholderText, Qt::blue);
        o.view.setPalette(palette);
        o.model.setSelection(1);
        const QImage image = o.view.list()->viewport()->grab().toImage();
        auto inks = [&](const QRect &rect, auto pick) {
            int n = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    if (pick(image.pixelColor(x, y))) ++n;
            return n;
        };
        auto tinted = [](const QColor &c) { return c.red() > c.green() + 20; };
        auto text = [](const QColor &c) { return std::max({c.red(), c.green(), c.blue()}) < 110; };
        auto caption = [](const QColor &c) { return c.blue() > c.red() + 60; };
        const QRect rows[] = {o.view.list()->visualRect(o.row(0)),
                              o.view.list()->visualRect(o.row(1)),
                              o.view.list()->visualRect(o.row(2))};
        QCOMPARE(inks(rows[0], tinted), 0);
        QVERIFY(inks(rows[1], tinted) > rows[1].width() * rows[1].height() / 2);
        QCOMPARE(inks(rows[2], tinted), 0);
        for (const QRect &rect : rows) {
            QVERIFY(inks(rect, text) > 0);
            QVERIFY(inks(rect, caption) > 0);
        }
        const QRect below(0, rows[2].bottom() + 2, image.width(), 20);
        QCOMPARE(inks(below, text) + inks(below, caption), 0);
        // The row's tint stops 6 px short of the list's sides.
        const int mid = rows[1].center().y();
        QVERIFY(!tinted(image.pixelColor(4, mid)));
        QVERIFY(tinted(image.pixelColor(7, mid)));
        QVERIFY(!tinted(image.pixelColor(image.width() - 5, mid)));
        QVERIFY(tinted(image.pixelColor(image.width() - 8, mid)));
    }

    // A copy's row shows at most two lines: the text wraps, and the second
    // line ends in an ellipsis when more follows.
    void entryLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        // clang-format off
        QTest::newRow("short")          << "42 €"                                  << 1 << false;
        QTest::newRow("two short lines") << "Réunion jeudi\nsalle B"               << 2 << false;
        QTest::newRow("long line")      << QStringLiteral("mot ").repeated(80)     << 2 << true;
        QTest::newRow("long word")      << QString(400, u'x')                      << 2 << true;
        QTest::newRow("long then more") << QStringLiteral("mot ").repeated(30) + "\nfin" << 2 << true;
        // clang-format on
    }
    void entryLines()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        const QFont font = QApplication::font();
        const int width = 200;
        const QStringList shown = SearchResultDelegate::entryLines(text, font, width);
        QCOMPARE(shown.size(), lines);
        const QFontMetrics metrics(font);
        for (const QString &line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), elided);
        QVERIFY(text.startsWith(shown.first()));
    }

    // A copy too long for one line takes a second one in its row.
    void entryRowsWrap()
    {
        PanelFixture f;
        f.settings->setClipboardHistory(true);
        f.clipboard->setEnabled(true);
        copy(f, QStringLiteral("apporter le rapport trimestriel et les chiffres de mars, puis "
                               "la suite et encore la suite"));
        copy(f, QStringLiteral("42 €"));
        Overlay o(f, Mode::clipboard);
        const int shortRow = o.view.list()->visualRect(o.row(0)).height();
        const int longRow = o.view.list()->visualRect(o.row(1)).height();
        QCOMPARE(longRow - shortRow, QFontMetrics(o.view.list()->font()).height());
    }

    // A copy's buttons are made for the rows on screen, not for every row: a
    // filter key makes a handful of widgets, however many copies there are.
    // A row scrolled into view gets its own, and they act on its entry.
    void entryButtonsOnScreenOnly()
    {
        PanelFixture f;
        QStringList texts;
        for (int i = 0; i < 50; ++i)
            texts.append(QStringLiteral("copie %1").arg(i));
        copyAll(f, texts);
        Overlay o(f, Mode::clipboard);
        QCOMPARE(o.view.count(), 50);
        const qsizetype onScreen = rowsOnScreen(o.view.list()).size();
        QVERIFY(onScreen > 0 && onScreen < 20);
        QCOMPARE(copyButtons(o.view.list()), onScreen);
        typeText(o.view.field(), QStringLiteral("c"));
        QCOMPARE(o.view.count(), 50);
        QCOMPARE(copyButtons(o.view.list()), onScreen);

        o.model.setSelection(49);
        QTRY_VERIFY(rowsOnScreen(o.view.list()).contains(49));
        QToolButton *oldest = o.button(49, "copyEntryButton");
        QVERIFY(oldest);
        QTRY_VERIFY(oldest->isVisible());
        oldest->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copie 0"));
    }

    // Each copy's text is laid out once for a width: filter keys, arrows and
    // paints find its lines again. A new width lays the rows out anew, and a
    // copy that took two lines may then take one.
    void entryLinesLaidOutOncePerWidth()
    {
        PanelFixture f;
        QStringList texts;
        for (int i = 0; i < 30; ++i)
            texts.append(QStringLiteral("copie %1 ").arg(i) +
                         QStringLiteral("assez longue pour la ligne ").repeated(i % 3));
        copyAll(f, texts);
        Overlay o(f, Mode::clipboard);
        auto *delegate = qobject_cast<SearchResultDelegate *>(o.view.list()->itemDelegate());
        QVERIFY(delegate);
        o.view.list()->viewport()->grab();
        const int laidOut = delegate->entryLayouts();
        QVERIFY(laidOut >= 30);
        typeText(o.view.field(), QStringLiteral("lo"));
        QTest::keyClick(o.view.field(), Qt::Key_Backspace);
        QTest::keyClick(o.view.field(), Qt::Key_Backspace);
        o.key(Qt::Key_Down);
        o.view.list()->viewport()->grab();
        QCOMPARE(o.view.count(), 30);
        QCOMPARE(delegate->entryLayouts(), laidOut);

        // The newest copy is the longest, the third newest the shortest.
        const int twoLines = o.view.list()->visualRect(o.row(0)).height();
        QVERIFY(twoLines > o.view.list()->visualRect(o.row(2)).height());
        o.view.resize(1600, 460);
        QTRY_VERIFY(o.view.list()->visualRect(o.row(0)).height() < twoLines);
        QVERIFY(delegate->entryLayouts() > laidOut);
    }

    // Against rows measured afresh: after random filter keys, erasures,
    // widths, removals and new copies, each row is as tall as a new delegate
    // measures it, and each row on screen has buttons within it that act on
    // its own entry.
    void entryRowsMatchFreshLayout()
    {
        PanelFixture f;
        QRandomGenerator random(20250312);
        QStringList texts;
        for (int i = 0; i < 40; ++i)
            texts.append(randomCopy(random, 1 + random.bounded(30)));
        copyAll(f, texts);
        Overlay o(f, Mode::clipboard);
        QListView *list = o.view.list();
        SearchResultDelegate fresh;
        for (int step = 0; step < 80; ++step) {
            const int action = random.bounded(6);
            const QString query = o.view.field()->text();
            if (action == 0 && query.size() < 3) {
                typeText(o.view.field(), QString(QStringLiteral("aeiorst ").at(random.bounded(8))));
            } else if (action == 1 && !query.isEmpty()) {
                QTest::keyClick(o.view.field(), Qt::Key_Backspace);
            } else if (action == 2) {
                o.view.resize(260 + random.bounded(600), 300 + random.bounded(400));
            } else if (action == 3 && o.view.count() > 0) {
                const int row = random.bounded(int(o.view.count()));
                f.clipboard->remove(o.view.clipboardRows().at(row).id);
            } else if (action == 4) {
                copy(f, randomCopy(random, 1 + random.bounded(30)));
            } else {
                o.model.setSelection(random.bounded(int(std::max<qsizetype>(1, o.view.count()))));
            }
            QCOMPARE(list->model()->rowCount(), int(o.view.count()));
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                QStyleOptionViewItem option;
                option.initFrom(list);
                option.font = list->font();
                option.widget = list;
                option.rect = list->visualRect(o.row(row));
                QCOMPARE(option.rect.height(), fresh.sizeHint(option, o.row(row)).height());
                if (row > 0)
                    QVERIFY2(
                        list->visualRect(o.row(row - 1)).bottom() < option.rect.top(),
                        qPrintable(QStringLiteral("step %1, row %2 overlaps").arg(step).arg(row)));
            }
            const QList<int> shown = rowsOnScreen(list);
            for (int row : shown) {
                QToolButton *button = o.button(row, "copyEntryButton");
                QVERIFY2(button, qPrintable(QStringLiteral("step %1, row %2").arg(step).arg(row)));
                const QRect at(button->mapTo(list->viewport(), QPoint(0, 0)), button->size());
                QVERIFY(list->visualRect(o.row(row)).contains(at));
            }
            if (!shown.isEmpty() && step % 10 == 0) {
                const int row = shown.at(random.bounded(int(shown.size())));
                o.button(row, "copyEntryButton")->click();
                QCOMPARE(QGuiApplication::clipboard()->text(), o.view.clipboardRows().at(row).text);
            }
        }
    }

    // Relative dates in French, in the largest unit that is not zero;
    // calendar days from "hier" on (the time zone is UTC here).
    void relativeDates_data()
    {
        QTest::addColumn<QDateTime>("then");
        QTest::addColumn<QString>("text");
        const QDateTime now = PanelFixture::fixedNow(); // 2025-03-12 14:30 UTC
        // clang-format off
        QTest::newRow("now")       << now                     << "maintenant";
        QTest::newRow("future")    << now.addSecs(30)         << "maintenant";
        QTest::newRow("5 s")       << now.addSecs(-5)         << "il y a 5 secondes";
        QTest::newRow("2 min")     << now.addSecs(-150)       << "il y a 2 minutes";
        QTest::newRow("3 h")       << now.addSecs(-3 * 3600)  << "il y a 3 heures";
        QTest::newRow("yesterday") << now.addSecs(-15 * 3600) << "hier";
        QTest::newRow("2 days")    << now.addDays(-2)         << "avant-hier";
        QTest::newRow("3 days")    << now.addDays(-3)         << "il y a 3 jours";
        QTest::newRow("last week") << now.addDays(-8)         << "la semaine dernière";
        QTest::newRow("3 weeks")   << now.addDays(-21)        << "il y a 3 semaines";
        QTest::newRow("2 months")  << now.addMonths(-2)       << "il y a 2 mois";
        QTest::newRow("3 years")   << now.addYears(-3)        << "il y a 3 ans";
        // clang-format on
    }
    void relativeDates()
    {
        QFETCH(QDateTime, then);
        QFETCH(QString, text);
        QCOMPARE(RelativeDate::format(then, PanelFixture::fixedNow()), text);
    }
};

QTEST_MAIN(TestSearchView)
#include "tst_searchview.moc"
