#pragma once

#include "app/editor/LineResult.h"
#include "core/eval/KeywordSummary.h"
#include "core/eval/NoteEvaluation.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class QPlainTextEdit;

// The column at the right of a note editor that shows, beside each line that
// computes something, the calculator's result, and in a sum or average note
// the number that each other line contributes. It lives in the editor's right
// viewport margin, so the text wraps before it and results never cover text.
//
// Width: the widest shown text plus `padding`, at least `minimumColumnWidth`;
// a sum or average note without results keeps the minimum; any other note
// without results has no column. The column never takes more than
// `maximumShare` of the editor's width: a wider result is shown elided in the
// middle, and a click still copies it whole.
//
// A click on a result (within 4 px above or below its text) copies its copy
// text and shows the result in the system accent colour for 0.6 s. Any other
// press, and every double click or click with a modifier, is handed to the
// text as a press at the right end of the same height, so it places the caret
// (or starts a selection) as a click there would.
//
// Wiring for the view that hosts it:
// - `setMargin` sets the view's right viewport margin (setViewportMargins is
//   protected); it is called only when the shown width changes, because each
//   change relays out every block.
// - The column refreshes itself after each edit that adds or removes text:
//   one pass after the edit is painted, however many edits come in one turn
//   of the event loop, told what the edits changed so that the pass works
//   on them and not on the whole note. Changing the keywords or calculations
//   flag refreshes at once, and so does refresh() (new exchange rates). The
//   view must not replace its document afterwards.
// - Results are placed beside their lines when something moved them (new
//   results, a scroll, a relayout, a resize), and only the places that
//   changed are repainted: a caret blink costs the column nothing.
class ResultsColumn : public QWidget {
    Q_OBJECT

public:
    using MarginSetter = std::function<void(int width)>;
    // The editor's text as it stores it; by default read from the document.
    using TextSource = std::function<const QString &()>;

    static constexpr int padding = 20;
    // A result's right edge lies this far from the editor's right side: the
    // text's inset (12) and 2 more.
    static constexpr int edgeInset = 12 + 2;
    static constexpr int minimumColumnWidth = 56;
    static constexpr double maximumShare = 0.45;
    static constexpr int flashMilliseconds = 600;
    static constexpr int clickSlop = 4;
    // How long a pass waits for the paint of the edit that asked for it.
    static constexpr int paintWaitMilliseconds = 50;

    ResultsColumn(QPlainTextEdit *editor, MarginSetter setMargin, TextSource text = {});

    // First-line keywords: the summary, and the values of sum and average notes.
    void setKeywordsEnabled(bool on);
    // Calculator results.
    void setCalculationsEnabled(bool on);

    // The colour of the results; by default the editor's text colour at half
    // opacity.
    QColor resultColor() const;
    void setResultColor(const QColor &color);

    // Recomputes the summary, the results and the width now, also for an
    // unchanged text (the exchange rates changed). Only the lines that an
    // edit may have changed are evaluated again (NoteEvaluation), and the
    // width follows the texts that came and went.
    void refresh();
    // Whether a refresh is scheduled (after the next paint).
    bool refreshPending() const { return m_refreshTimer.isActive(); }

    // The state of the last refresh, and the text it was computed from. The
    // summary and the results are built when asked, for the whole note; the
    // totals (what a footer shows) are kept by each refresh.
    std::optional<KeywordSummary> summary() const;
    std::optional<KeywordSummary::Totals> totals() const;
    const QString &summarizedText() const { return m_summarizedText; }
    QList<LineResult> results() const;
    // The width the results ask for (0: no column) and the width shown, which
    // the cap may make smaller.
    int columnWidth() const { return m_width; }
    int shownWidth() const { return m_shown; }
    // The line start of the result shown in the accent colour.
    std::optional<qsizetype> flashedLine() const { return m_flashed; }

    // Where each result on screen is drawn, in column coordinates, with the
    // text drawn (elided when the column is capped), as last placed.
    struct Placed {
        LineResult result;
        QRectF rect;
        QString shown;
    };
    QList<Placed> placedResults();
    // How many times the results on screen were placed.
    int placements() const { return m_placements; }

public Q_SLOTS:
    // Refreshes once after the pending paint, however often it is asked.
    void scheduleRefresh();

Q_SIGNALS:
    // After every refresh.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyWidth();
    void placeInMargin();
    // Takes in the texts the last pass took away and added; the widest of
    // those shown.
    qreal followShownTexts();
    void measureAgain();
    // The results on screen are to be placed again: once this turn of the
    // event loop is over, or by the pending pass. place() places them now
    // and repaints what moved.
    void placeLater();
    void place();
    QList<Placed> placeResults();
    bool copyResultAt(qreal y);
    void forward(QMouseEvent *event);
    void textChanged(int position, int removed, int added);

    QPlainTextEdit *m_editor;
    // Kept from the start: the event filter also sees the editor's last
    // events, in its destructor, when it is no longer a scroll area to ask.
    QPointer<QWidget> m_viewport;
    MarginSetter m_setMargin;
    TextSource m_text;
    NoteEvaluation m_evaluation;
    // What the edits since the last pass left unchanged; none without edit.
    std::optional<NoteEvaluation::Unchanged> m_unchanged;
    bool m_keywords = true;
    bool m_calculations = true;
    QColor m_color;
    QString m_summarizedText;
    int m_width = 0;
    int m_shown = 0;
    // Each distinct text shown, how many results show it and its width; and
    // how many distinct texts have each width, the widest last.
    struct Shown {
        int count = 0;
        qreal advance = 0;
    };
    QHash<QString, Shown> m_shownTexts;
    std::map<qreal, int> m_advances;
    // The results on screen, where they were last drawn.
    QList<Placed> m_placed;
    bool m_placementDue = true;
    // The editor's scroll position when they were placed.
    int m_placedAtScroll = -1;
    int m_placements = 0;
    std::optional<qsizetype> m_flashed;
    QTimer m_flashTimer;
    QTimer m_refreshTimer;
    QTimer m_placeTimer;
    bool m_waitingForPaint = false;
    bool m_painted = false;
    bool m_forwarding = false;
    bool m_built = false;
};
