/*
 * Tests a results column that sits in a text editor's right margin and shows a computed value
 * beside each line that yields one. Each test builds an `Editor` helper, which wires the column to
 * the view through a margin callback. It then drives the editor by setting text, typing,
 * scrolling, resizing or clicking, and checks the column's results, width, placed rectangles,
 * clipboard and repaints. `init` clears the currency rates and puts the sentinel "avant" on the
 * clipboard before each test, so a test can tell whether a click copied anything. The French
 * default locale set in `initTestCase` shapes every expected number string.
 */
#include "app/editor/EditorText.h"
#include "app/editor/ResultsColumn.h"
#include "app/editor/TestTextView.h"
#include "core/calc/CurrencyRateStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimeZone>

#include <cmath>

namespace {

// "start: display | copy" per result; U+202F (the French group separator)
// written "_".
QString render(const QList<LineResult> &results)
{
    QStringList lines;
    for (const LineResult &r : results)
        lines << QStringLiteral("%1: %2 | %3").arg(r.line.location).arg(r.display, r.copyText);
    // The string keeps the list's order, so comparing two renders checks the order of the results
    // as well as their content.
    return lines.join(u'\n').replace(QChar(0x202F), u'_');
}

// A shown editor with its results column in the right margin.
struct Editor {
    TestTextView view;
    ResultsColumn *column;

    explicit Editor(const QString &text = QString(), QSize size = QSize(400, 300))
    {
        // The column reports the width it wants through this callback, and the view turns it into
        // its right margin. That is why tests compare `margins().right()` with `shownWidth()`.
        column = new ResultsColumn(&view, [this](int width) { view.setRightMargin(width); });
        view.resize(size);
        view.setPlainText(text);
        // Refreshing before `show()` computes results and width at once, so a test can check them
        // right after construction without running the event loop.
        column->refresh();
        view.show();
        // A timeout only warns; the test goes on and its own checks fail if the view never
        // appears.
        if (!QTest::qWaitForWindowExposed(&view)) qWarning("editor not exposed");
    }

    // Gives the view the keyboard, so that its caret blinks.
    bool focus()
    {
        view.activateWindow();
        view.setFocus();
        // Keyboard focus needs an active window, so this reports false if either step fails, and
        // the caller can `QVERIFY` it.
        return QTest::qWaitForWindowActive(&view) && view.hasFocus();
    }

    // Returns a default `Placed` when no placed result starts at `lineStart`; callers detect that
    // through an empty rect.
    ResultsColumn::Placed placed(qsizetype lineStart) const
    {
        for (const ResultsColumn::Placed &p : column->placedResults())
            if (p.result.line.location == lineStart) return p;
        return {};
    }
};

// The region each watched widget painted since the last clear.
struct PaintLog : QObject {
    // Regions are united with `+=`, so several paint events for one widget add up until a test
    // clears the hash.
    QHash<QObject *, QRegion> painted;
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets the paint event reach the widget; the log only watches.
        return false;
    }
};

} // namespace

class TestResultsColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With `fr_FR` the decimal mark is a comma and the group separator is U+202F, hence expected
    // strings such as "1_234,5" and "12,5".
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("fr_FR"))); }
    void init()
    {
        // Without rates, a currency line yields no result unless a test sets rates itself.
        CurrencyRateStore::set(std::nullopt);
        QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    }

    void results_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<bool>("calculations");
        QTest::addColumn<QString>("expected");
        // "min" expects `minimumColumnWidth`, "fit" the widest display plus padding, and any other
        // word (here "none") zero.
        QTest::addColumn<QString>("width");

        // clang-format off
        QTest::newRow("a sum")                 << "2+3"                           << true  << true  << "0: 5 | 5"                                  << "min";
        QTest::newRow("a variable")            << "x = 3\nx * 2"                  << true  << true  << "0: 3 | 3\n6: 6 | 6"                        << "min";
        QTest::newRow("wide enough to fit")    << "123456 * 1000"                 << true  << true  << "0: 123_456_000 | 123456000"                << "fit";
        // Locations are offsets of line starts: "sum\n" is 4 characters, "lait 2\n" adds 7 to give
        // 11, and "2*3\n" adds 4 to give 15. The first line, "sum", gets no result of its own.
        QTest::newRow("sum note lines")        << "sum\nlait 2\n2*3\npain 1234,5" << true  << true  << "4: 2 | 2\n11: 6 | 6\n15: 1_234,5 | 1234,5" << "fit";
        // The empty line at offset 11 gets no result, so the offsets jump from 4 to 12.
        QTest::newRow("average note")          << "avg\nlait 2\n\n4"              << true  << true  << "4: 2 | 2\n12: 4 | 4"                       << "min";
        // With calculations off, "2*3" inside the sum note yields 3, not 6.
        QTest::newRow("sum, calculations off") << "sum\n2*3\npain 1234,5"         << true  << false << "4: 3 | 3\n8: 1_234,5 | 1234,5"             << "fit";
        QTest::newRow("empty sum note")        << "sum\n"                         << true  << true  << ""                                          << "min";
        QTest::newRow("empty average note")    << "avg\ncourses"                  << true  << true  << ""                                          << "min";
        // A count note yields no per-line results here, so the column is hidden.
        QTest::newRow("count note")            << "count\na 2\nb"                 << true  << true  << ""                                          << "none";
        // With keywords off, "sum" is plain text, so "lait 2" yields nothing and only "2*3" at
        // offset 11 computes.
        QTest::newRow("sum, keywords off")     << "sum\nlait 2\n2*3"              << false << true  << "11: 6 | 6"                                 << "min";
        QTest::newRow("nothing computes")      << "bonjour\n- [ ] pain"           << true  << true  << ""                                          << "none";
        QTest::newRow("calculations off")      << "2+3"                           << true  << false << ""                                          << "none";
        // clang-format on
    }

    void results()
    {
        QFETCH(QString, text);
        QFETCH(bool, keywords);
        QFETCH(bool, calculations);
        QFETCH(QString, expected);
        QFETCH(QString, width);
        Editor editor(text);
        editor.column->setKeywordsEnabled(keywords);
        editor.column->setCalculationsEnabled(calculations);

        QCOMPARE(render(editor.column->results()), expected);
        int expectedWidth = 0;
        if (width == u"min") {
            expectedWidth = ResultsColumn::minimumColumnWidth;
        } else if (width == u"fit") {
            // The width is measured with the column's own font, the one it draws results in.
            const QFontMetricsF metrics(editor.column->font());
            qreal widest = 0;
            for (const LineResult &r : editor.column->results())
                widest = std::max(widest, metrics.horizontalAdvance(r.display));
            // For example, a widest advance of 80.3 px rounds up to 81, and the padding is added
            // to that.
            expectedWidth = int(std::ceil(widest)) + ResultsColumn::padding;
            // This guarantees a "fit" row really tests fitting and not the minimum width.
            QVERIFY(expectedWidth > ResultsColumn::minimumColumnWidth);
        }
        QCOMPARE(editor.column->columnWidth(), expectedWidth);
        // Below the cap, the width the column wants and the width it shows are the same;
        // `wideResult` covers the case where they differ.
        QCOMPARE(editor.column->shownWidth(), expectedWidth);

        // The column fills the right margin beside the text, or is gone.
        QCOMPARE(editor.view.margins().right(), expectedWidth);
        QCOMPARE(editor.column->isVisible(), expectedWidth > 0);
        if (expectedWidth > 0) {
            const QRect viewport = editor.view.viewport()->geometry();
            // The column starts one pixel right of the viewport and spans the viewport's full
            // height.
            QCOMPARE(editor.column->geometry(),
                     QRect(viewport.right() + 1, viewport.top(), expectedWidth, viewport.height()));
            // These texts are short enough to fit on screen, so every result gets placed.
            QCOMPARE(editor.column->placedResults().size(), editor.column->results().size());
        }
    }

    // Each result is centred on the first visual line of its line, also
    // after scrolling; only the lines on screen are laid out.
    void placement_data()
    {
        QTest::addColumn<int>("scroll");
        // clang-format off
        QTest::newRow("top")      << 0;
        QTest::newRow("scrolled") << 25;
        // clang-format on
    }

    void placement()
    {
        QFETCH(int, scroll);
        // The first line, "1" followed by thirty " + 1", is too long for a 200 px editor and
        // wraps.
        QString text = QStringLiteral("1") + QStringLiteral(" + 1").repeated(30);
        // Fifty-nine more lines overflow the view, so only part of the text is on screen.
        for (int i = 1; i < 60; ++i)
            text += QStringLiteral("\n%1 * 2").arg(i);
        Editor editor(text, QSize(200, 300));
        editor.view.verticalScrollBar()->setValue(scroll);
        // Lets any queued update from the scroll run before the placed list is read.
        QCoreApplication::processEvents();

        const QList<ResultsColumn::Placed> placed = editor.column->placedResults();
        QVERIFY(placed.size() > 5);
        // Sixty lines have results; fewer than 40 placed shows the off-screen ones were not laid
        // out.
        QVERIFY(placed.size() < 40);
        // After a scroll, the first placed result must belong to a later line than the first.
        QVERIFY(placed.first().result.line.location > 0 || scroll == 0);
        const QTextDocument *document = editor.view.document();
        for (const ResultsColumn::Placed &p : placed) {
            const QTextBlock block = document->findBlock(int(p.result.line.location));
            const QRectF line = editor.view.firstLineRect(block);
            // A centre within 1 px of the first visual line's centre holds for the wrapped first
            // line too.
            QVERIFY(std::abs(p.rect.center().y() - line.center().y()) < 1);
            // 12 px of text inset and 2 more from the editor's right side.
            QCOMPARE(editor.view.width() - (editor.column->x() + p.rect.right()), 14.0);
        }
        // The first line wraps; its result stays by its first visual line.
        QVERIFY(document->firstBlock().layout()->lineCount() > 1);
    }

    // An editor shown again (the panel hidden, then shown) draws the
    // results of what changed meanwhile, and after a scroll the results
    // follow their lines.
    void shownAgain()
    {
        QString text;
        for (int i = 1; i <= 60; ++i)
            text += QStringLiteral("%1 * 2\n").arg(i);
        Editor editor(text, QSize(200, 300));
        QVERIFY(editor.column->placedResults().size() > 5);
        // Hidden, the view cannot place or paint, so this checks that the column catches up once
        // the view is shown again.
        editor.view.hide();
        QCoreApplication::processEvents();
        QTextCursor cursor(editor.view.document());
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral("0")); // 1 * 20
        // The refresh runs while the view is hidden.
        editor.column->refresh();
        QCoreApplication::processEvents();
        editor.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor.view));
        const QList<ResultsColumn::Placed> placed = editor.column->placedResults();
        QVERIFY(placed.size() > 5);
        QCOMPARE(placed.first().shown, QStringLiteral("20"));
        const QRectF line = editor.view.firstLineRect(editor.view.document()->firstBlock());
        QVERIFY(std::abs(placed.first().rect.center().y() - line.center().y()) < 1);
        // What is drawn: ink where the first result stands.
        const QImage shown = editor.column->grab().toImage();
        const QRect first = placed.first().rect.toAlignedRect();
        bool inked = false;
        for (int y = first.top(); y <= first.bottom() && !inked; ++y)
            for (int x = first.left(); x <= first.right() && !inked; ++x)
                inked = shown.pixelColor(x, y) != shown.pixelColor(0, first.top());
        QVERIFY(inked);

        // Scrolls 20 lines, then waits until the placed list no longer starts at the first line.
        editor.view.verticalScrollBar()->setValue(20);
        QTRY_VERIFY(editor.column->placedResults().first().result.line.location > 0);
        const ResultsColumn::Placed top = editor.column->placedResults().first();
        const QTextBlock block = editor.view.document()->findBlock(int(top.result.line.location));
        QVERIFY(std::abs(top.rect.center().y() - editor.view.firstLineRect(block).center().y()) <
                1);
    }

    // Typing, loading another text and the flags refresh the results.
    void refreshes()
    {
        Editor editor;
        // An empty text gives no results, so the column wants no width.
        QCOMPARE(editor.column->columnWidth(), 0);
        editor.view.setFocus();
        // Real key events go through the document, so the refresh here is triggered by the edit,
        // not called by the test; `QTRY` waits for it.
        QTest::keyClicks(&editor.view, "2+3");
        QTRY_COMPARE(render(editor.column->results()), QStringLiteral("0: 5 | 5"));
        QTRY_VERIFY(editor.column->isVisible());

        // Several changes in one turn of the event loop: one refresh.
        QSignalSpy refreshed(editor.column, &ResultsColumn::refreshed);
        editor.view.setPlainText(QStringLiteral("bonjour"));
        editor.view.appendPlainText(QStringLiteral("7*6"));
        // "bonjour\n" is 8 characters, so "7*6" starts at offset 8.
        QTRY_COMPARE(render(editor.column->results()), QStringLiteral("8: 42 | 42"));
        // Two document changes in one turn of the event loop must produce exactly one `refreshed`
        // signal.
        QCOMPARE(refreshed.size(), 1);

        editor.view.selectAll();
        QTest::keyClick(&editor.view, Qt::Key_Delete);
        // Deleting everything drops the width to zero, which hides the column and clears the
        // margin.
        QTRY_COMPARE(editor.column->columnWidth(), 0);
        QVERIFY(!editor.column->isVisible());
        QCOMPARE(editor.view.margins().right(), 0);
    }

    // New exchange rates change a currency result without any edit: a
    // refresh evaluates the unchanged text again.
    void refreshWithUnchangedText()
    {
        const QDateTime fetched(QDate(2025, 3, 1), QTime(16, 0), QTimeZone::utc());
        CurrencyRateStore::set(
            CurrencyRates(QStringLiteral("2025-03-01"), fetched, {{QStringLiteral("USD"), 1.25}}));
        Editor editor(QStringLiteral("10 EUR en USD"));
        QCOMPARE(editor.column->results().size(), 1);
        const QString before = editor.column->results().first().copyText;
        QVERIFY2(before.startsWith(QStringLiteral("12,5")), qPrintable(before));

        // At a rate of 2.0, the same text gives 20, so `refresh()` re-evaluates text that has not
        // changed.
        CurrencyRateStore::set(
            CurrencyRates(QStringLiteral("2025-03-02"), fetched, {{QStringLiteral("USD"), 2.0}}));
        editor.column->refresh();
        const QString after = editor.column->results().first().copyText;
        QVERIFY2(after.startsWith(QStringLiteral("20")), qPrintable(after));
        // Once the rates are cleared, the currency line yields no result at all.
        CurrencyRateStore::set(std::nullopt);
        editor.column->refresh();
        QVERIFY(editor.column->results().isEmpty());
    }

    // A click on a result, or within 4 px above or below it, copies it.
    void click_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("copies");

        // clang-format off
        QTest::newRow("centre")     << 0  << true;
        // Distances of 3 and 5 px lie on either side of the 4 px tolerance.
        QTest::newRow("3 px below") << 3  << true;
        QTest::newRow("5 px below") << 5  << false;
        QTest::newRow("3 px above") << -3 << true;
        QTest::newRow("5 px above") << -5 << false;
        // clang-format on
    }

    void click()
    {
        QFETCH(int, dy);
        QFETCH(bool, copies);
        Editor editor(QStringLiteral("bonjour\n\n1500 * 2\n\nfin"));
        // "bonjour\n\n" is 9 characters, so "1500 * 2" starts at offset 9 and copies 3000.
        const ResultsColumn::Placed placed = editor.placed(9);
        QVERIFY(!placed.rect.isEmpty());
        qreal y = placed.rect.center().y();
        // Offsets are measured from the rect's bottom or top edge, not from its centre.
        if (dy > 0) y = placed.rect.bottom() + dy;
        if (dy < 0) y = placed.rect.top() + dy;

        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(placed.rect.center().x()), int(std::lround(y))));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 copies ? QStringLiteral("3000") : QStringLiteral("avant"));
        // Only a click that copies sets the flashed line, to the start of the copied line.
        QCOMPARE(editor.column->flashedLine(), copies ? std::optional<qsizetype>(9) : std::nullopt);
    }

    // The copied result shows in the accent colour, then goes back to grey.
    void flash()
    {
        // 888 × 111 = 98568, the text expected on the clipboard.
        Editor editor(QStringLiteral("888 * 111"));
        const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
        // A pixel counts as accent when its red, green and blue differences from the highlight
        // colour add up to less than 30.
        const auto hasAccent = [&] {
            const QImage image = editor.column->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                            std::abs(c.blue() - accent.blue()) <
                        30)
                        return true;
                }
            return false;
        };
        QVERIFY(!hasAccent());
        const ResultsColumn::Placed placed = editor.placed(0);
        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::NoModifier,
                          placed.rect.center().toPoint());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("98568"));
        QVERIFY(hasAccent());
        QElapsedTimer clock;
        clock.start();
        // `QTRY` polls until the flash ends, within its default timeout of five seconds.
        QTRY_VERIFY(!editor.column->flashedLine());
        // The accent must stay for at least 500 ms.
        QVERIFY(clock.elapsed() >= 500);
        QVERIFY(!hasAccent());
    }

    // A click that copies nothing places the caret at the end of the line at
    // that height, and gives the text the focus.
    void clickBesideResults_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("caret");

        // clang-format off
        QTest::newRow("line without result") << 1 << int(Qt::NoModifier)      << 15;
        QTest::newRow("ctrl on a result")    << 0 << int(Qt::ControlModifier) << 3;
        // clang-format on
    }

    void clickBesideResults()
    {
        QFETCH(int, line);
        QFETCH(int, modifiers);
        QFETCH(int, caret);
        Editor editor(QStringLiteral("2+3\nsans calcul\n4*5"));
        editor.view.activateWindow();
        // The window must be active, or the column could not hand focus to the text.
        QVERIFY(QTest::qWaitForWindowActive(&editor.view));
        QTextCursor start(editor.view.document());
        // Starting the caret at 0 makes any move by the click visible.
        editor.view.setTextCursor(start);
        const QTextBlock block = editor.view.document()->findBlockByNumber(line);
        QTextCursor at(block);
        // A viewport y is used as a column y; this works because the column's top equals the
        // viewport's top.
        const int y = editor.view.cursorRect(at).center().y();

        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::KeyboardModifiers(modifiers),
                          QPoint(editor.column->width() / 2, y));
        QCOMPARE(editor.view.textCursor().position(), caret);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
        QVERIFY(!editor.column->flashedLine());
        QVERIFY(editor.view.hasFocus());
    }

    // A scroll places the results once, at once, beside their lines.
    void scrollPlacesOnce_data()
    {
        QTest::addColumn<int>("lines");
        // clang-format off
        QTest::newRow("a line")    << 1;
        QTest::newRow("some lines") << 7;
        QTest::newRow("far")       << 150;
        // clang-format on
    }
    void scrollPlacesOnce()
    {
        QFETCH(int, lines);
        QString text;
        for (int i = 1; i <= 200; ++i)
            text += QStringLiteral("%1 * 2\n").arg(i);
        Editor editor(text);
        QCoreApplication::processEvents();
        // `placements()` counts placement passes, so a difference shows how many passes a scroll
        // caused.
        const int before = editor.column->placements();
        editor.view.verticalScrollBar()->setValue(lines);
        // One pass before the event loop runs shows the scroll places the results synchronously.
        QCOMPARE(editor.column->placements() - before, 1);
        QCoreApplication::processEvents();
        // Running the event loop adds no second pass.
        QCOMPARE(editor.column->placements() - before, 1);
        const ResultsColumn::Placed top = editor.column->placedResults().first();
        const QTextBlock block = editor.view.document()->findBlock(int(top.result.line.location));
        // The scroll bar's value equals the index of the top block, so the first placed result is
        // on that line.
        QCOMPARE(block.blockNumber(), lines);
        QVERIFY(std::abs(top.rect.center().y() - editor.view.firstLineRect(block).center().y()) <
                1);
    }

    // A caret blink repaints the caret and nothing of the column: results
    // are placed again only when an edit, a scroll or a resize moves them.
    void caretBlinkLeavesColumnAlone()
    {
        QString text;
        for (int i = 1; i <= 40; ++i)
            text += QStringLiteral("%1 * 2\n").arg(i);
        Editor editor(text);
        // The caret blinks only while the view has keyboard focus.
        QVERIFY(editor.focus());
        // Puts the caret at the end of block 3, "4 * 2".
        QTextCursor caret(editor.view.document()->findBlockByNumber(3));
        caret.movePosition(QTextCursor::EndOfBlock);
        editor.view.setTextCursor(caret);
        PaintLog log;
        log.watch(editor.view.viewport());
        log.watch(editor.column);
        // Pending paints from setup are flushed before the log is cleared and blinks are watched.
        QCoreApplication::processEvents();
        const QList<ResultsColumn::Placed> before = editor.column->placedResults();
        QVERIFY(before.size() > 5);
        const int placements = editor.column->placements();

        // Blinks: the viewport repaints the caret only, the column nothing.
        for (int blink = 0; blink < 3; ++blink) {
            log.painted.clear();
            // Waits for the next blink to repaint the viewport.
            QTRY_VERIFY(!log.painted.value(editor.view.viewport()).isEmpty());
            const QRect repainted = log.painted.value(editor.view.viewport()).boundingRect();
            // Allows 8 px horizontally and 2 px vertically around the caret for the repaint.
            const QRect around = editor.view.cursorRect().adjusted(-8, -2, 8, 2);
            QVERIFY2(around.contains(repainted),
                     qPrintable(QStringLiteral("blink repainted %1,%2 %3x%4")
                                    .arg(repainted.x())
                                    .arg(repainted.y())
                                    .arg(repainted.width())
                                    .arg(repainted.height())));
            QVERIFY(log.painted.value(editor.column).isEmpty());
        }
        QCOMPARE(editor.column->placements(), placements);
        QCOMPARE(editor.column->placedResults().size(), before.size());

        // An edit that changes one result places the results again and
        // repaints that result only.
        log.painted.clear();
        // Typing 1 after "4 * 2" gives "4 * 21", which is 84.
        QTest::keyClick(&editor.view, Qt::Key_1);
        QTRY_VERIFY(editor.column->placements() > placements);
        QTRY_VERIFY(!log.painted.value(editor.column).isEmpty());
        const ResultsColumn::Placed changed = editor.placed(caret.block().position());
        QCOMPARE(changed.shown, QStringLiteral("84"));
        const QRect dirty = log.painted.value(editor.column).boundingRect();
        QVERIFY(dirty.intersects(changed.rect.toAlignedRect()));
        // The repaint must cover less than three result heights, so the column did not repaint
        // everything.
        QVERIFY(dirty.height() < 3 * changed.rect.height());
    }

    // The width follows the widest result as results come, change and go.
    void widthFollowsTheWidest()
    {
        Editor editor(QStringLiteral("2+3\n123456 * 1000\n1 + 1"));
        const QFontMetricsF metrics(editor.column->font());
        // The width is the widest display's advance rounded up plus padding, never below the
        // minimum.
        auto fit = [&](const QString &widest) {
            return std::max(int(std::ceil(metrics.horizontalAdvance(widest))) +
                                ResultsColumn::padding,
                            ResultsColumn::minimumColumnWidth);
        };
        QCOMPARE(render(editor.column->results()),
                 QStringLiteral("0: 5 | 5\n4: 123_456_000 | 123456000\n18: 2 | 2"));
        const int wide = fit(editor.column->results()[1].display);
        QCOMPARE(editor.column->columnWidth(), wide);
        QTextCursor cursor(editor.view.document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        // Appending 0 makes "123456 * 10000", whose longer result widens the column.
        cursor.insertText(QStringLiteral("0"));
        editor.column->refresh();
        const int wider = fit(editor.column->results()[1].display);
        QVERIFY(wider > wide);
        QCOMPARE(editor.column->columnWidth(), wider);
        // `BlockUnderCursor` also takes the newline before the block, so the line disappears and
        // "1 + 1" moves up to offset 4.
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.removeSelectedText();
        editor.column->refresh();
        QCOMPARE(render(editor.column->results()), QStringLiteral("0: 5 | 5\n4: 2 | 2"));
        // Only short results remain, so the width falls back to the minimum.
        QCOMPARE(editor.column->columnWidth(), ResultsColumn::minimumColumnWidth);
        // Undo brings the long line back, and the width returns to the wider value.
        editor.view.document()->undo();
        editor.column->refresh();
        QCOMPARE(editor.column->columnWidth(), wider);
    }

    // Edits of every kind, one to three before each pass, told to the pass
    // as the document reports them: the column shows what a column given the
    // whole text at once shows (results, width, places), the text laid out
    // the same way in both.
    void followsEditsLikeAFreshColumn()
    {
        static const QStringList lines = {
            "sum",          "x = 4",   "x * 3",     "2 + 2",       "lait 2,50", "",
            "# Titre",      "total",   "y = x + 1", "ligne 2 * 2", "prose",     "- [x] pain 3",
            "1234567 * 89", "> 7 + 1", "```",       "12",          "moyenne",   "now"};
        // The characters typed one at a time include newline, `#` and a backtick, so typing can
        // split lines and start headings or code fences.
        static const QString typed = QStringLiteral("1x=+ \n#`");
        // A fixed seed makes every run produce the same edits, so a failure can be replayed.
        QRandomGenerator random(7);
        auto line = [&] { return lines[random.bounded(int(lines.size()))]; };
        QStringList note{QStringLiteral("sum")};
        for (int i = 0; i < 40; ++i)
            note << line();
        Editor editor(note.join(u'\n'));
        // Both editors have the default size, so their text wraps alike and their rects can be
        // compared.
        Editor fresh;
        QTextDocument *document = editor.view.document();
        for (int step = 0; step < 120; ++step) {
            for (int edits = 1 + random.bounded(3); edits > 0; --edits) {
                // `characterCount()` counts the final paragraph separator, so subtracting one
                // gives the text length.
                const int length = document->characterCount() - 1;
                QTextCursor cursor(document);
                // Any position from the start to the end of the text, both included.
                cursor.setPosition(random.bounded(length + 1));
                switch (random.bounded(5)) {
                case 0: // typing
                    cursor.insertText(QString(typed[random.bounded(int(typed.size()))]));
                    break;
                case 1: // a deletion
                    // Deletes 1 to 6 characters, cut off at the end of the text.
                    cursor.setPosition(std::min(length, cursor.position() + 1 + random.bounded(6)),
                                       QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                    break;
                case 2: // a paste of lines
                    cursor.insertText(line() + u'\n' + line() + u'\n');
                    break;
                case 3: // a line replaced
                    cursor.select(QTextCursor::BlockUnderCursor);
                    // Replaces the selected block, including its preceding newline, with a newline
                    // and a new line, so the line count stays the same.
                    cursor.insertText(u'\n' + line());
                    break;
                default:
                    // Undo can revert one of this step's edits or an earlier one.
                    document->undo();
                }
            }
            editor.column->refresh();
            // The reference editor gets the whole current text at once and computes it fresh.
            fresh.view.setPlainText(EditorText::text(*document));
            fresh.column->refresh();
            const QString at =
                QStringLiteral("step %1:\n%2").arg(step).arg(EditorText::text(*document));
            QVERIFY2(render(editor.column->results()) == render(fresh.column->results()),
                     qPrintable(at));
            QVERIFY2(editor.column->columnWidth() == fresh.column->columnWidth(), qPrintable(at));
            QVERIFY2(editor.column->totals() == fresh.column->totals(), qPrintable(at));
            // Lets both editors place their results before the placements are compared.
            QCoreApplication::processEvents();
            const QList<ResultsColumn::Placed> placed = editor.column->placedResults();
            const QList<ResultsColumn::Placed> want = fresh.column->placedResults();
            QVERIFY2(placed.size() == want.size(), qPrintable(at));
            for (qsizetype i = 0; i < placed.size(); ++i) {
                // Each pair must match in rect, shown text and result.
                QVERIFY2(placed[i].rect == want[i].rect && placed[i].shown == want[i].shown &&
                             placed[i].result == want[i].result,
                         qPrintable(at));
            }
        }
    }

    // A result wider than the cap is elided in the middle; the text keeps at
    // least 55 % of the editor and the click copies the whole result.
    void wideResult()
    {
        Editor editor(QStringLiteral("2^50 en bin"));
        // 2⁵⁰ is a 1 followed by 50 zeros in binary.
        const QString whole = QStringLiteral("0b1") + QString(50, u'0');
        QCOMPARE(editor.column->results().first().copyText, whole);
        // The width the column wants exceeds the whole editor, while the shown width is capped.
        QVERIFY(editor.column->columnWidth() > editor.view.width());
        QVERIFY(editor.column->shownWidth() * 100 <= editor.view.width() * 45);
        QVERIFY(editor.view.viewport()->width() * 100 >= editor.view.width() * 55);

        const ResultsColumn::Placed placed = editor.placed(0);
        // U+2026 is the ellipsis that replaces the middle of the elided text.
        QVERIFY(placed.shown.contains(QChar(0x2026)));
        // Eliding keeps the result inside the column's left edge.
        QVERIFY(placed.rect.left() >= 0);
        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::NoModifier,
                          placed.rect.center().toPoint());
        // The clipboard receives the full result, not the elided text.
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);

        // Resizing keeps the cap and the column at the right edge.
        editor.view.resize(700, 300);
        // The cap is 45 % of the new width: 700 × 0.45 = 315.
        QTRY_COMPARE(editor.column->shownWidth(), int(700 * 0.45));
        const QRect viewport = editor.view.viewport()->geometry();
        QCOMPARE(editor.column->geometry().left(), viewport.right() + 1);
        QCOMPARE(editor.view.margins().right(), editor.column->shownWidth());
    }
};

// Runs every private slot of the class in turn, with `init` before each, under an application
// object.
QTEST_MAIN(TestResultsColumn)
#include "tst_resultscolumn.moc"
