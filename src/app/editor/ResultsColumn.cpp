#include "app/editor/ResultsColumn.h"

#include "app/editor/EditorText.h"
#include "core/calc/CalcContext.h"
#include "core/eval/KeywordCalculator.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

ResultsColumn::ResultsColumn(QPlainTextEdit *editor, MarginSetter setMargin, TextSource text)
    : QWidget(editor), m_editor(editor), m_viewport(editor->viewport()),
      m_setMargin(std::move(setMargin)), m_text(std::move(text))
{
    setObjectName(QStringLiteral("resultsColumn"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
    hide();

    m_flashTimer.setSingleShot(true);
    m_flashTimer.setInterval(flashMilliseconds);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        m_flashed.reset();
        update();
    });
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        // The painted edit reaches the display before the pass keeps the
        // event loop busy.
        if (std::exchange(m_painted, false)) QGuiApplication::sync();
        refresh();
    });
    m_placeTimer.setSingleShot(true);
    connect(&m_placeTimer, &QTimer::timeout, this, &ResultsColumn::place);

    // Highlighting marks blocks dirty without touching the text; only edits
    // that add or remove characters change the results.
    connect(editor->document(), &QTextDocument::contentsChange, this, &ResultsColumn::textChanged);
    // What moves the results on screen: a scroll (placed at once, so that
    // the column moves with the text), and lines laid out again (an edit, a
    // restyle, another width). A caret blink moves nothing.
    connect(editor, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0) place();
    });
    // The scroll bar reports a scroll after the editor drew it, and the
    // results were placed then; a scroll the editor did not draw (hidden,
    // less than a pixel) is placed later.
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != m_placedAtScroll) placeLater();
    });
    const QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    connect(layout, &QAbstractTextDocumentLayout::update, this, &ResultsColumn::placeLater);
    connect(layout, &QAbstractTextDocumentLayout::updateBlock, this, &ResultsColumn::placeLater);
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ResultsColumn::placeLater);

    editor->installEventFilter(this);
    m_viewport->installEventFilter(this);
    m_built = true;
    refresh();
}

void ResultsColumn::setKeywordsEnabled(bool on)
{
    if (on == m_keywords) return;
    m_keywords = on;
    refresh();
}

void ResultsColumn::setCalculationsEnabled(bool on)
{
    if (on == m_calculations) return;
    m_calculations = on;
    refresh();
}

QColor ResultsColumn::resultColor() const
{
    if (m_color.isValid()) return m_color;
    QColor color = m_editor->palette().color(QPalette::Text);
    color.setAlphaF(0.5f);
    return color;
}

void ResultsColumn::setResultColor(const QColor &color)
{
    m_color = color;
    update();
}

void ResultsColumn::textChanged(int position, int removed, int added)
{
    if (removed <= 0 && added <= 0) return;
    // What the edits since the last pass left at each end of the text,
    // counted in the text before this edit.
    const qsizetype before =
        qsizetype(m_editor->document()->characterCount()) - 1 - added + removed;
    const NoteEvaluation::Unchanged edit{position,
                                         std::max<qsizetype>(0, before - position - removed)};
    if (m_unchanged) {
        m_unchanged->prefix = std::min(m_unchanged->prefix, edit.prefix);
        m_unchanged->suffix = std::min(m_unchanged->suffix, edit.suffix);
    } else {
        m_unchanged = edit;
    }
    scheduleRefresh();
}

void ResultsColumn::scheduleRefresh()
{
    if (m_refreshTimer.isActive()) return;
    // The edit is on screen before the note is worked through: the pass
    // waits for the text's next paint (and for the event loop to hand the
    // painted pixels to the display), or a while when nothing is painted.
    m_waitingForPaint = m_viewport && m_viewport->isVisible();
    m_refreshTimer.start(m_waitingForPaint ? paintWaitMilliseconds : 0);
}

void ResultsColumn::refresh()
{
    m_refreshTimer.stop();
    m_waitingForPaint = false;
    m_painted = false;
    const QString documentText = m_text ? QString() : EditorText::text(*m_editor->document());
    const QString &text = m_text ? m_text() : documentText;
    const QString locale = QLocale().name();

    // One pass serves the results and a sum or average note's values; it
    // evaluates again only what the edits since the last pass may change.
    if (m_calculations || m_keywords) {
        CalcContext context = CalcContext::live(locale);
        context.calendar = CalcCalendar(QTimeZone::systemTimeZone());
        // Without an edit since the last pass, the text is the same.
        const NoteEvaluation::Unchanged unchanged =
            std::exchange(m_unchanged, std::nullopt)
                .value_or(NoteEvaluation::Unchanged{text.size(), 0});
        m_evaluation.update(text, context, {m_calculations, m_keywords}, unchanged);
    } else {
        m_evaluation.clear();
        m_unchanged.reset();
    }
    m_summarizedText = text;

    const qreal widest = followShownTexts();
    const std::optional<KeywordSummary::Totals> sums = totals();
    const bool sheet = sums && KeywordCalculator::sumsValues(sums->keyword);
    int width = 0;
    if (m_evaluation.shownCount() > 0)
        width = std::max(int(std::ceil(widest)) + padding, minimumColumnWidth);
    else if (sheet)
        width = minimumColumnWidth;

    if (width != m_width) {
        m_width = width;
        applyWidth();
        update();
    }
    // Repaints the results that changed or moved.
    place();
    Q_EMIT refreshed();
}

std::optional<KeywordSummary> ResultsColumn::summary() const
{
    return m_keywords ? m_evaluation.summary() : std::nullopt;
}

std::optional<KeywordSummary::Totals> ResultsColumn::totals() const
{
    return m_keywords ? m_evaluation.totals() : std::nullopt;
}

QList<LineResult> ResultsColumn::results() const
{
    QList<LineResult> results;
    for (const CalcResult &r : m_evaluation.shown())
        results.append({r.line, r.display, r.copyText});
    return results;
}

qreal ResultsColumn::followShownTexts()
{
    if (m_evaluation.shownCount() == 0) {
        m_shownTexts.clear();
        m_advances.clear();
        return 0;
    }
    for (const QString &text : m_evaluation.shownRemoved()) {
        const auto it = m_shownTexts.find(text);
        if (it == m_shownTexts.end() || --it->count > 0) continue;
        const auto width = m_advances.find(it->advance);
        if (width != m_advances.end() && --width->second == 0) m_advances.erase(width);
        m_shownTexts.erase(it);
    }
    const QFontMetricsF metrics(font());
    for (const QString &text : m_evaluation.shownAdded()) {
        Shown &shown = m_shownTexts[text];
        if (shown.count++ > 0) continue;
        shown.advance = metrics.horizontalAdvance(text);
        ++m_advances[shown.advance];
    }
    return m_advances.empty() ? 0 : m_advances.rbegin()->first;
}

void ResultsColumn::measureAgain()
{
    const QFontMetricsF metrics(font());
    m_advances.clear();
    for (auto it = m_shownTexts.begin(); it != m_shownTexts.end(); ++it) {
        it->advance = metrics.horizontalAdvance(it.key());
        ++m_advances[it->advance];
    }
}

void ResultsColumn::applyWidth()
{
    const int cap = int(std::floor(m_editor->width() * maximumShare));
    const int shown = std::max(0, std::min(m_width, cap));
    if (shown != m_shown) {
        m_shown = shown;
        if (m_setMargin) m_setMargin(shown);
    }
    placeInMargin();
}

void ResultsColumn::placeInMargin()
{
    if (m_shown <= 0) {
        hide();
        return;
    }
    const QRect viewport = m_editor->viewport()->geometry();
    setGeometry(viewport.right() + 1, viewport.top(), m_shown, viewport.height());
    show();
    placeLater();
}

void ResultsColumn::placeLater()
{
    m_placementDue = true;
    // A pending pass places the results when it is done.
    if (!m_placeTimer.isActive() && !m_refreshTimer.isActive()) m_placeTimer.start(0);
}

void ResultsColumn::place()
{
    m_placeTimer.stop();
    // A hidden column places its results when it is next painted.
    m_placementDue = !isVisible();
    if (m_placementDue) return;
    m_placedAtScroll = m_editor->verticalScrollBar()->value();
    QList<Placed> placed = placeResults();
    QRegion dirty;
    // What is drawn: a result that only moved with the text around it
    // stays as it was on screen.
    auto missing = [](const QList<Placed> &in, const Placed &p) {
        return std::none_of(in.cbegin(), in.cend(), [&](const Placed &q) {
            return q.rect == p.rect && q.shown == p.shown;
        });
    };
    for (const Placed &p : std::as_const(m_placed))
        if (missing(placed, p)) dirty += p.rect.toAlignedRect();
    for (const Placed &p : std::as_const(placed))
        if (missing(m_placed, p)) dirty += p.rect.toAlignedRect();
    m_placed = std::move(placed);
    if (!dirty.isEmpty()) update(dirty);
}

QList<ResultsColumn::Placed> ResultsColumn::placedResults()
{
    if (m_placementDue) place();
    return m_placed;
}

QList<ResultsColumn::Placed> ResultsColumn::placeResults()
{
    QList<Placed> placed;
    ++m_placements;
    if (m_evaluation.shownCount() == 0 || m_shown <= 0) return placed;
    const QWidget *viewport = m_editor->viewport();
    const QTextDocument *document = m_editor->document();
    const qsizetype length = document->characterCount() - 1;

    // Only the lines on screen: from the first block shown to the last one.
    const QTextBlock top = m_editor->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock bottom =
        m_editor->cursorForPosition(QPoint(0, std::max(0, viewport->height() - 1))).block();
    const qsizetype from = top.position();
    const qsizetype to = bottom.position() + bottom.length();
    // Between an edit and the pass it asks for, the results keep the
    // positions of the text they were computed from: those after the edit
    // move with the text, those inside it wait for the pass.
    const qsizetype before = m_summarizedText.size();
    const qsizetype moved = length - before;
    auto position = [&](qsizetype p) -> std::optional<qsizetype> {
        if (!m_unchanged || p < m_unchanged->prefix) return p;
        if (p >= before - m_unchanged->suffix) return p + moved;
        return std::nullopt;
    };

    const QFontMetricsF metrics(font());
    const bool capped = m_shown < m_width;
    const qreal room = std::max(0, m_shown - padding);
    // Right-aligned at the text's inset from the editor's right side.
    const qreal right = m_editor->width() - edgeInset - x();
    for (const CalcResult &r :
         m_evaluation.shown(std::min(from, from - moved), std::max(to, to - moved))) {
        const std::optional<qsizetype> at = position(r.line.location);
        if (!at || *at < from || *at >= to || *at > length) continue;
        const QTextBlock block = document->findBlock(int(*at));
        if (!block.isValid() || !block.isVisible()) continue;
        QTextCursor cursor(block);
        cursor.setPosition(int(*at));
        const QRectF line = m_editor->cursorRect(cursor);
        if (line.height() <= 0) continue;
        QString shown = capped ? metrics.elidedText(r.display, Qt::ElideMiddle, room) : r.display;
        const auto measured = m_shownTexts.constFind(r.display);
        const qreal w = shown == r.display && measured != m_shownTexts.constEnd()
                            ? measured->advance
                            : metrics.horizontalAdvance(shown);
        const qreal h = metrics.height();
        const QRectF rect(right - w, line.center().y() - h * 0.5, w, h);
        placed.append({LineResult{TextRange{*at, r.line.length}, r.display, r.copyText}, rect,
                       std::move(shown)});
    }
    return placed;
}

bool ResultsColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport.data() && event->type() == QEvent::Paint && m_waitingForPaint) {
        m_waitingForPaint = false;
        m_painted = true;
        m_refreshTimer.start(0);
    }
    if (watched == m_editor && event->type() == QEvent::Resize) {
        applyWidth();
    } else if (watched == m_viewport.data() &&
               (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeInMargin();
    }
    return QWidget::eventFilter(watched, event);
}

void ResultsColumn::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange && m_built) {
        measureAgain();
        refresh();
        update();
    }
    QWidget::changeEvent(event);
}

void ResultsColumn::paintEvent(QPaintEvent *event)
{
    if (m_placementDue) place();
    if (m_placed.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font());
    const QColor normal = resultColor();
    // The system accent, whatever the note's theme.
    const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    for (const Placed &p : std::as_const(m_placed)) {
        if (!p.rect.intersects(event->rect())) continue;
        const bool flashed = m_flashed && *m_flashed == p.result.line.location;
        painter.setPen(flashed ? accent : normal);
        painter.drawText(p.rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, p.shown);
    }
}

bool ResultsColumn::copyResultAt(qreal y)
{
    if (m_shown <= 0) return false;
    for (const Placed &p : placedResults()) {
        if (y < p.rect.top() - clickSlop || y > p.rect.bottom() + clickSlop) continue;
        const LineResult &result = p.result;
        QGuiApplication::clipboard()->setText(result.copyText);
        m_flashed = result.line.location;
        m_flashTimer.start();
        update();
        return true;
    }
    return false;
}

void ResultsColumn::mousePressEvent(QMouseEvent *event)
{
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if (event->button() == Qt::LeftButton && modifiers == Qt::NoModifier &&
        copyResultAt(event->position().y())) {
        event->accept();
        return;
    }
    forward(event);
}

void ResultsColumn::mouseDoubleClickEvent(QMouseEvent *event)
{
    forward(event);
}

void ResultsColumn::mouseMoveEvent(QMouseEvent *event)
{
    forward(event);
}

void ResultsColumn::mouseReleaseEvent(QMouseEvent *event)
{
    forward(event);
}

void ResultsColumn::forward(QMouseEvent *event)
{
    QWidget *viewport = m_editor->viewport();
    QPointF pos = viewport->mapFromGlobal(event->globalPosition());
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press) {
        // At the right end of the text, at the height of the click.
        pos.setX(std::max(0, viewport->width() - 1));
        m_forwarding = true;
        m_editor->setFocus(Qt::MouseFocusReason);
    } else if (!m_forwarding) {
        return;
    }
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        m_forwarding = false;
    QMouseEvent copy(event->type(), pos, viewport->mapToGlobal(pos), event->button(),
                     event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(viewport, &copy);
    event->setAccepted(copy.isAccepted());
}
