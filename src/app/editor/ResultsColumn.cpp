#include "app/editor/ResultsColumn.h"

#include "app/editor/EditorText.h"
#include "core/calc/CalcContext.h"
#include "core/eval/KeywordFormatter.h"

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
#include <QTextBlock>
#include <QTimeZone>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

bool isSheet(const std::optional<KeywordSummary> &summary)
{
    return summary &&
           (summary->keyword == NoteKeyword::sum || summary->keyword == NoteKeyword::avg);
}

} // namespace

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

    // Highlighting marks blocks dirty without touching the text; only edits
    // that add or remove characters change the results.
    connect(editor->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (removed > 0 || added > 0) scheduleRefresh();
            });
    // Scrolling moves every result; a repainted strip of the text (a relaid
    // line, the caret) repaints the same strip of the column.
    connect(editor, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (!isVisible()) return;
        if (dy != 0)
            update();
        else
            update(0, rect.top(), width(), rect.height());
    });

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
        m_evaluation.update(text, context, m_calculations);
    } else {
        m_evaluation.clear();
    }
    const QList<CalcResult> &calc = m_evaluation.results();
    m_summary = m_keywords ? m_evaluation.summary() : std::nullopt;
    m_summarizedText = text;
    const bool sheet = isSheet(m_summary);

    QList<LineResult> results;
    results.reserve(calc.size() + (sheet ? m_summary->values.size() : 0));
    auto add = [&results](const CalcResult &r) { results.append({r.line, r.display, r.copyText}); };
    if (sheet && !m_summary->values.isEmpty()) {
        // Both lists are in line order: merge them, the calculator's result
        // winning over the value of the same line.
        qsizetype c = 0;
        for (const LineValue &value : m_summary->values) {
            while (c < calc.size() && calc[c].line.location < value.line.location)
                add(calc[c++]);
            if (c < calc.size() && calc[c].line.location == value.line.location) continue;
            const auto &[display, copy] = formatted(value.value, locale);
            results.append({value.line, display, copy});
        }
        while (c < calc.size())
            add(calc[c++]);
    } else {
        for (const CalcResult &r : calc)
            add(r);
    }

    int width = 0;
    if (!results.isEmpty()) {
        qreal widest = 0;
        for (const LineResult &r : results)
            widest = std::max(widest, advance(r.display));
        width = std::max(int(std::ceil(widest)) + padding, minimumColumnWidth);
    } else if (sheet) {
        width = minimumColumnWidth;
    }

    // What the column shows now, to repaint only what the pass changed.
    const QList<Placed> shownBefore = isVisible() ? placedResults() : QList<Placed>();
    m_results = std::move(results);
    pruneAdvances();
    if (width != m_width) {
        m_width = width;
        applyWidth();
        update();
    } else if (isVisible()) {
        const QList<Placed> shownAfter = placedResults();
        QRegion dirty;
        auto missing = [](const QList<Placed> &in, const Placed &p) {
            return std::none_of(in.cbegin(), in.cend(), [&](const Placed &q) {
                return q.rect == p.rect && q.shown == p.shown;
            });
        };
        for (const Placed &p : shownBefore)
            if (missing(shownAfter, p)) dirty += p.rect.toAlignedRect();
        for (const Placed &p : shownAfter)
            if (missing(shownBefore, p)) dirty += p.rect.toAlignedRect();
        if (!dirty.isEmpty()) update(dirty);
    }
    Q_EMIT refreshed();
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
}

const std::pair<QString, QString> &ResultsColumn::formatted(double value, const QString &locale)
{
    if (locale != m_formattedLocale || m_formatted.size() > 4096) {
        m_formatted.clear();
        m_formattedLocale = locale;
    }
    const quint64 key = std::bit_cast<quint64>(value);
    auto it = m_formatted.find(key);
    if (it == m_formatted.end())
        it = m_formatted.insert(key, {KeywordFormatter::format(value, locale, true),
                                      KeywordFormatter::format(value, locale, false)});
    return *it;
}

qreal ResultsColumn::advance(const QString &text) const
{
    auto it = m_advances.constFind(text);
    if (it == m_advances.constEnd())
        it = m_advances.insert(text, QFontMetricsF(font()).horizontalAdvance(text));
    return *it;
}

void ResultsColumn::pruneAdvances()
{
    // Typing a number creates a new text at each key: keep the cache to about
    // what the note shows.
    if (m_advances.size() <= 2 * m_results.size() + 256) return;
    QHash<QString, qreal> kept;
    kept.reserve(m_results.size());
    for (const LineResult &r : m_results) {
        const auto it = m_advances.constFind(r.display);
        if (it != m_advances.constEnd()) kept.insert(r.display, *it);
    }
    m_advances = std::move(kept);
}

QList<ResultsColumn::Placed> ResultsColumn::placedResults() const
{
    QList<Placed> placed;
    if (m_results.isEmpty() || m_shown <= 0) return placed;
    const QWidget *viewport = m_editor->viewport();
    const QTextDocument *document = m_editor->document();
    const qsizetype length = document->characterCount() - 1;

    // Only the lines on screen: from the first block shown to the last one.
    const QTextBlock top = m_editor->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock bottom =
        m_editor->cursorForPosition(QPoint(0, std::max(0, viewport->height() - 1))).block();
    const qsizetype from = top.position();
    const qsizetype to = bottom.position() + bottom.length();
    auto it =
        std::lower_bound(m_results.cbegin(), m_results.cend(), from,
                         [](const LineResult &r, qsizetype pos) { return r.line.location < pos; });

    const QFontMetricsF metrics(font());
    const bool capped = m_shown < m_width;
    const qreal room = std::max(0, m_shown - padding);
    // Right-aligned at the text's inset from the editor's right side.
    const qreal right = m_editor->width() - edgeInset - x();
    for (; it != m_results.cend() && it->line.location < to; ++it) {
        if (it->line.location > length) break; // a refresh is pending
        const QTextBlock block = document->findBlock(int(it->line.location));
        if (!block.isValid() || !block.isVisible()) continue;
        QTextCursor cursor(block);
        cursor.setPosition(int(it->line.location));
        const QRectF line = m_editor->cursorRect(cursor);
        if (line.height() <= 0) continue;
        QString shown =
            capped ? metrics.elidedText(it->display, Qt::ElideMiddle, room) : it->display;
        const qreal w =
            shown == it->display ? advance(it->display) : metrics.horizontalAdvance(shown);
        const qreal h = metrics.height();
        const QRectF rect(right - w, line.center().y() - h * 0.5, w, h);
        placed.append({qsizetype(it - m_results.cbegin()), rect, std::move(shown)});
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
        m_advances.clear();
        refresh();
    }
    QWidget::changeEvent(event);
}

void ResultsColumn::paintEvent(QPaintEvent *event)
{
    const QList<Placed> placed = placedResults();
    if (placed.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font());
    const QColor normal = resultColor();
    // The system accent, whatever the note's theme.
    const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    for (const Placed &p : placed) {
        if (!p.rect.intersects(event->rect())) continue;
        const bool flashed = m_flashed && *m_flashed == m_results[p.index].line.location;
        painter.setPen(flashed ? accent : normal);
        painter.drawText(p.rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, p.shown);
    }
}

bool ResultsColumn::copyResultAt(qreal y)
{
    if (m_shown <= 0) return false;
    for (const Placed &p : placedResults()) {
        if (y < p.rect.top() - clickSlop || y > p.rect.bottom() + clickSlop) continue;
        const LineResult &result = m_results[p.index];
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
