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
//   of the event loop. Changing the keywords or calculations flag refreshes
//   at once, and so does refresh() (new exchange rates). The view must not
//   replace its document afterwards.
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
    // edit may have changed are evaluated again (NoteEvaluation), and each
    // number is formatted once.
    void refresh();
    // Whether a refresh is scheduled (after the next paint).
    bool refreshPending() const { return m_refreshTimer.isActive(); }

    // The state of the last refresh, and the text it was computed from.
    const std::optional<KeywordSummary> &summary() const { return m_summary; }
    const QString &summarizedText() const { return m_summarizedText; }
    const QList<LineResult> &results() const { return m_results; }
    // The width the results ask for (0: no column) and the width shown, which
    // the cap may make smaller.
    int columnWidth() const { return m_width; }
    int shownWidth() const { return m_shown; }
    // The line start of the result shown in the accent colour.
    std::optional<qsizetype> flashedLine() const { return m_flashed; }

    // Where each result on screen is drawn, in column coordinates, with the
    // text drawn (elided when the column is capped).
    struct Placed {
        qsizetype index = 0; // in results()
        QRectF rect;
        QString shown;
    };
    QList<Placed> placedResults() const;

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
    qreal advance(const QString &text) const;
    // The display and copy texts of a sum or average note's value.
    const std::pair<QString, QString> &formatted(double value, const QString &locale);
    void pruneAdvances();
    bool copyResultAt(qreal y);
    void forward(QMouseEvent *event);

    QPlainTextEdit *m_editor;
    // Kept from the start: the event filter also sees the editor's last
    // events, in its destructor, when it is no longer a scroll area to ask.
    QPointer<QWidget> m_viewport;
    MarginSetter m_setMargin;
    TextSource m_text;
    NoteEvaluation m_evaluation;
    // Formatted values by their bits, in m_formattedLocale.
    QHash<quint64, std::pair<QString, QString>> m_formatted;
    QString m_formattedLocale;
    bool m_keywords = true;
    bool m_calculations = true;
    QColor m_color;
    std::optional<KeywordSummary> m_summary;
    QString m_summarizedText;
    QList<LineResult> m_results;
    int m_width = 0;
    int m_shown = 0;
    // Each distinct text is measured once: measuring every result of a long
    // note at each keystroke costs more than evaluating it.
    mutable QHash<QString, qreal> m_advances;
    std::optional<qsizetype> m_flashed;
    QTimer m_flashTimer;
    QTimer m_refreshTimer;
    bool m_waitingForPaint = false;
    bool m_painted = false;
    bool m_forwarding = false;
    bool m_built = false;
};
