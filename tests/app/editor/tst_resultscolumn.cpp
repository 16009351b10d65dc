#include "app/editor/EditorText.h"
#include "app/editor/ResultsColumn.h"
#include "app/editor/TestTextView.h"
#include "core/calc/CurrencyRateStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLocale>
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
    return lines.join(u'\n').replace(QChar(0x202F), u'_');
}

// A shown editor with its results column in the right margin.
struct Editor {
    TestTextView view;
    ResultsColumn *column;

    explicit Editor(const QString &text = QString(), QSize size = QSize(400, 300))
    {
        column = new ResultsColumn(&view, [this](int width) { view.setRightMargin(width); });
        view.resize(size);
        view.setPlainText(text);
        column->refresh();
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) qWarning("editor not exposed");
    }

    ResultsColumn::Placed placed(qsizetype lineStart) const
    {
        for (const ResultsColumn::Placed &p : column->placedResults())
            if (column->results()[p.index].line.location == lineStart) return p;
        return {};
    }
};

} // namespace

class TestResultsColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("fr_FR"))); }
    void init()
    {
        CurrencyRateStore::set(std::nullopt);
        QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    }

    void results_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<bool>("calculations");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("width");

        // clang-format off
        QTest::newRow("a sum")                 << "2+3"                           << true  << true  << "0: 5 | 5"                                  << "min";
        QTest::newRow("a variable")            << "x = 3\nx * 2"                  << true  << true  << "0: 3 | 3\n6: 6 | 6"                        << "min";
        QTest::newRow("wide enough to fit")    << "123456 * 1000"                 << true  << true  << "0: 123_456_000 | 123456000"                << "fit";
        QTest::newRow("sum note lines")        << "sum\nlait 2\n2*3\npain 1234,5" << true  << true  << "4: 2 | 2\n11: 6 | 6\n15: 1_234,5 | 1234,5" << "fit";
        QTest::newRow("average note")          << "avg\nlait 2\n\n4"              << true  << true  << "4: 2 | 2\n12: 4 | 4"                       << "min";
        QTest::newRow("sum, calculations off") << "sum\n2*3\npain 1234,5"         << true  << false << "4: 3 | 3\n8: 1_234,5 | 1234,5"             << "fit";
        QTest::newRow("empty sum note")        << "sum\n"                         << true  << true  << ""                                          << "min";
        QTest::newRow("empty average note")    << "avg\ncourses"                  << true  << true  << ""                                          << "min";
        QTest::newRow("count note")            << "count\na 2\nb"                 << true  << true  << ""                                          << "none";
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
            const QFontMetricsF metrics(editor.column->font());
            qreal widest = 0;
            for (const LineResult &r : editor.column->results())
                widest = std::max(widest, metrics.horizontalAdvance(r.display));
            expectedWidth = int(std::ceil(widest)) + ResultsColumn::padding;
            QVERIFY(expectedWidth > ResultsColumn::minimumColumnWidth);
        }
        QCOMPARE(editor.column->columnWidth(), expectedWidth);
        QCOMPARE(editor.column->shownWidth(), expectedWidth);

        // The column fills the right margin beside the text, or is gone.
        QCOMPARE(editor.view.margins().right(), expectedWidth);
        QCOMPARE(editor.column->isVisible(), expectedWidth > 0);
        if (expectedWidth > 0) {
            const QRect viewport = editor.view.viewport()->geometry();
            QCOMPARE(editor.column->geometry(),
                     QRect(viewport.right() + 1, viewport.top(), expectedWidth, viewport.height()));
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
        QString text = QStringLiteral("1") + QStringLiteral(" + 1").repeated(30);
        for (int i = 1; i < 60; ++i)
            text += QStringLiteral("\n%1 * 2").arg(i);
        Editor editor(text, QSize(200, 300));
        editor.view.verticalScrollBar()->setValue(scroll);
        QCoreApplication::processEvents();

        const QList<ResultsColumn::Placed> placed = editor.column->placedResults();
        QVERIFY(placed.size() > 5);
        QVERIFY(placed.size() < 40);
        QVERIFY(editor.column->results()[placed.first().index].line.location > 0 || scroll == 0);
        const QTextDocument *document = editor.view.document();
        for (const ResultsColumn::Placed &p : placed) {
            const QTextBlock block =
                document->findBlock(int(editor.column->results()[p.index].line.location));
            const QRectF line = editor.view.firstLineRect(block);
            QVERIFY(std::abs(p.rect.center().y() - line.center().y()) < 1);
            // 12 px of text inset and 2 more from the editor's right side.
            QCOMPARE(editor.view.width() - (editor.column->x() + p.rect.right()), 14.0);
        }
        // The first line wraps; its result stays by its first visual line.
        QVERIFY(document->firstBlock().layout()->lineCount() > 1);
    }

    // Typing, loading another text and the flags refresh the results.
    void refreshes()
    {
        Editor editor;
        QCOMPARE(editor.column->columnWidth(), 0);
        editor.view.setFocus();
        QTest::keyClicks(&editor.view, "2+3");
        QTRY_COMPARE(render(editor.column->results()), QStringLiteral("0: 5 | 5"));
        QTRY_VERIFY(editor.column->isVisible());

        // Several changes in one turn of the event loop: one refresh.
        QSignalSpy refreshed(editor.column, &ResultsColumn::refreshed);
        editor.view.setPlainText(QStringLiteral("bonjour"));
        editor.view.appendPlainText(QStringLiteral("7*6"));
        QTRY_COMPARE(render(editor.column->results()), QStringLiteral("8: 42 | 42"));
        QCOMPARE(refreshed.size(), 1);

        editor.view.selectAll();
        QTest::keyClick(&editor.view, Qt::Key_Delete);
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

        CurrencyRateStore::set(
            CurrencyRates(QStringLiteral("2025-03-02"), fetched, {{QStringLiteral("USD"), 2.0}}));
        editor.column->refresh();
        const QString after = editor.column->results().first().copyText;
        QVERIFY2(after.startsWith(QStringLiteral("20")), qPrintable(after));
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
        const ResultsColumn::Placed placed = editor.placed(9);
        QVERIFY(!placed.rect.isEmpty());
        qreal y = placed.rect.center().y();
        if (dy > 0) y = placed.rect.bottom() + dy;
        if (dy < 0) y = placed.rect.top() + dy;

        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(placed.rect.center().x()), int(std::lround(y))));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 copies ? QStringLiteral("3000") : QStringLiteral("avant"));
        QCOMPARE(editor.column->flashedLine(), copies ? std::optional<qsizetype>(9) : std::nullopt);
    }

    // The copied result shows in the accent colour, then goes back to grey.
    void flash()
    {
        Editor editor(QStringLiteral("888 * 111"));
        const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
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
        QTRY_VERIFY(!editor.column->flashedLine());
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
        QVERIFY(QTest::qWaitForWindowActive(&editor.view));
        QTextCursor start(editor.view.document());
        editor.view.setTextCursor(start);
        const QTextBlock block = editor.view.document()->findBlockByNumber(line);
        QTextCursor at(block);
        const int y = editor.view.cursorRect(at).center().y();

        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::KeyboardModifiers(modifiers),
                          QPoint(editor.column->width() / 2, y));
        QCOMPARE(editor.view.textCursor().position(), caret);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
        QVERIFY(!editor.column->flashedLine());
        QVERIFY(editor.view.hasFocus());
    }

    // A result wider than the cap is elided in the middle; the text keeps at
    // least 55 % of the editor and the click copies the whole result.
    void wideResult()
    {
        Editor editor(QStringLiteral("2^50 en bin"));
        const QString whole = QStringLiteral("0b1") + QString(50, u'0');
        QCOMPARE(editor.column->results().first().copyText, whole);
        QVERIFY(editor.column->columnWidth() > editor.view.width());
        QVERIFY(editor.column->shownWidth() * 100 <= editor.view.width() * 45);
        QVERIFY(editor.view.viewport()->width() * 100 >= editor.view.width() * 55);

        const ResultsColumn::Placed placed = editor.placed(0);
        QVERIFY(placed.shown.contains(QChar(0x2026)));
        QVERIFY(placed.rect.left() >= 0);
        QTest::mouseClick(editor.column, Qt::LeftButton, Qt::NoModifier,
                          placed.rect.center().toPoint());
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);

        // Resizing keeps the cap and the column at the right edge.
        editor.view.resize(700, 300);
        QTRY_COMPARE(editor.column->shownWidth(), int(700 * 0.45));
        const QRect viewport = editor.view.viewport()->geometry();
        QCOMPARE(editor.column->geometry().left(), viewport.right() + 1);
        QCOMPARE(editor.view.margins().right(), editor.column->shownWidth());
    }
};

QTEST_MAIN(TestResultsColumn)
#include "tst_resultscolumn.moc"
