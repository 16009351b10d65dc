/*
 * Draws the rows of the search overlay. Note rows show one unwrapped line with the match in bold.
 * Entry rows show up to two wrapped lines, and the view gets a box of copy and remove buttons for
 * them through the editor calls. `sizeHint` and `paint` share a per-font cache of wrapped lines
 * keyed by text and width. Button boxes the view gives back are pooled and reused for later rows.
 * A map from box to row tells each click which row it acts on.
 */
#include "app/panel/SearchResultDelegate.h"

#include "app/panel/SearchResultsModel.h"
#include "app/shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// A row's inset in the list (its rounded tint stops that far from the list's
// sides; the list's own spacing gives 1 px), the padding of its content, the
// gap between its text and its caption, and between its text and its buttons.
constexpr int insetX = 6 - 1;
constexpr int paddingX = 6;
constexpr int paddingY = 4;
constexpr int captionGap = 2;
constexpr int buttonsGap = 4;
// A copy shows at most this many lines: wrapped, the last one elided.
constexpr int maxEntryLines = 2;
// Copies whose lines are kept; past that the history has moved on and they
// are laid out again as they come.
constexpr qsizetype keptLines = 1024;

// The two buttons are children of `box`, so deleting the box deletes them too.
struct EntryButtons {
    QWidget *box;
    QToolButton *copy;
    QToolButton *remove;
};

// `parent` may be null, as it is when the box is only built to be measured.
EntryButtons makeButtons(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("entryButtons"));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(buttonsGap);
    auto *copy = new QToolButton(box);
    copy->setObjectName(QStringLiteral("copyEntryButton"));
    SymbolIcons::apply(copy, QStringLiteral("doc.on.doc"));
    copy->setToolTip(QStringLiteral("Copier"));
    copy->setAccessibleName(QStringLiteral("Copier"));
    auto *remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("removeEntryButton"));
    SymbolIcons::apply(remove, QStringLiteral("xmark"));
    remove->setToolTip(QStringLiteral("Retirer de l’historique"));
    remove->setAccessibleName(QStringLiteral("Retirer de l’historique"));
    for (QToolButton *b : {copy, remove}) {
        b->setAutoRaise(true);
        // The buttons never take keyboard focus, so clicking one leaves focus where it was. Top
        // alignment keeps them at the top of a taller row.
        b->setFocusPolicy(Qt::NoFocus);
        line->addWidget(b, 0, Qt::AlignTop);
    }
    return {box, copy, remove};
}

// Where a row's content lies in the rectangle the list gives the row: within
// its inset and its padding.
QRect contentRect(const QRect &rowRect)
{
    // With a 300 px wide row, the content spans 11 px in from each side (278 px wide) and 4 px in
    // from the top and bottom.
    return rowRect.adjusted(insetX + paddingX, paddingY, -insetX - paddingX, -paddingY);
}

// One line of text from `at` (its top left), without wrapping; the painter's
// clip cuts what does not fit.
void drawLine(QPainter *painter, const QString &text, const QFont &font,
              const QList<QTextLayout::FormatRange> &formats, QPointF at)
{
    // Laying out on the painter's device keeps the metrics in line with what is painted.
    QTextLayout layout(text, font, painter->device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    layout.draw(painter, at);
}

} // namespace

QStringList SearchResultDelegate::entryLines(const QString &text, const QFont &font, int width)
{
    QString laid = text;
    // A Unicode line separator forces a break inside the layout, so each paragraph starts a new
    // line.
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    const QFontMetrics metrics(font);
    for (int n = 0; n < maxEntryLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width is clamped to at least 1 so that a zero or negative width still lays out.
        line.setLineWidth(std::max(1, width));
        const bool last = n == maxEntryLines - 1;
        QString piece =
            last ? laid.sliced(line.textStart()) : laid.sliced(line.textStart(), line.textLength());
        piece.replace(QChar::LineSeparator, u' ');
        piece = piece.trimmed();
        if (last) piece = metrics.elidedText(piece, Qt::ElideRight, std::max(1, width));
        out << piece;
    }
    layout.endLayout();
    return out;
}

SearchResultDelegate::SearchResultDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QFont SearchResultDelegate::captionFont(const QFont &font)
{
    QFont caption = font;
    // The caption is 85% of the font. A 12 pt font gives 10.2 pt. A font set in pixels reports no
    // point size, so 14 px becomes 12 px (11.9 rounded), never below 1.
    if (font.pointSizeF() > 0)
        caption.setPointSizeF(font.pointSizeF() * 0.85);
    else
        caption.setPixelSize(std::max(1, qRound(font.pixelSize() * 0.85)));
    return caption;
}

QList<QTextLayout::FormatRange>
SearchResultDelegate::boldFormats(const QString &text, const std::optional<TextRange> &match)
{
    // No bold for a missing, empty or negative match, or one whose end lies past the text; this
    // keeps the format range within `text`.
    if (!match || match->location < 0 || match->length <= 0 || match->end() > text.size())
        return {};
    QTextLayout::FormatRange bold;
    bold.start = int(match->location);
    bold.length = int(match->length);
    bold.format.setFontWeight(QFont::Bold);
    return {bold};
}

QRect SearchResultDelegate::textRect(const QRect &rowRect, bool entry) const
{
    QRect text = contentRect(rowRect);
    // Entry rows give up the buttons' width plus the gap on the right, so the text stops short of
    // the buttons.
    if (entry) text.setRight(text.right() - buttonsSize().width() - buttonsGap);
    return text;
}

QSize SearchResultDelegate::buttonsSize() const
{
    // Measured once from a throwaway box and kept in the mutable member; every box is built the
    // same way by `makeButtons`.
    if (!m_buttonsSize) {
        const EntryButtons buttons = makeButtons(nullptr);
        m_buttonsSize = buttons.box->sizeHint();
        delete buttons.box;
    }
    return *m_buttonsSize;
}

QStringList SearchResultDelegate::linesOf(const QString &text, const QFont &font, int width) const
{
    // The whole cache is dropped when the font changes or when it reaches `keptLines` texts, so it
    // never grows past that many entries.
    if (font != m_linesFont || m_lines.size() >= keptLines) {
        m_lines.clear();
        m_linesFont = font;
    }
    Lines &kept = m_lines[text];
    // A cached text is laid out again only when asked for another width. `m_entryLayouts` counts
    // how many times that happens.
    if (kept.width != width) {
        kept.width = width;
        kept.lines = entryLines(text, font, width);
        ++m_entryLayouts;
    }
    return kept.lines;
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const bool entry = index.data(SearchResultsModel::EntryRole).toBool();
    int lines = 1;
    if (entry) {
        // The list makes every row as wide as its viewport, less its spacing.
        const auto *view = qobject_cast<const QListView *>(option.widget);
        const int rowWidth =
            view ? view->viewport()->width() - 2 * view->spacing() : option.rect.width();
        const int width = textRect(QRect(0, 0, rowWidth, 0), true).width();
        lines = int(std::max<qsizetype>(
            1, linesOf(index.data(Qt::DisplayRole).toString(), option.font, width).size()));
    }
    // With a 16 px line height, a 14 px caption and 2 lines, the height is 32 + 2 + 14 = 48. Entry
    // rows are then raised to at least the buttons' height, and 8 px of padding is added.
    int height = lines * QFontMetrics(option.font).height() + captionGap +
                 QFontMetrics(captionFont(option.font)).height();
    if (entry) height = std::max(height, buttonsSize().height());
    // The width is only the insets and padding; the list stretches the row across the viewport.
    return QSize(2 * (insetX + paddingX), height + 2 * paddingY);
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // Saving here lets `restore` undo the clip, pen, font and render hint set below.
    painter->save();
    const QRect row = option.rect.adjusted(insetX, 0, -insetX, 0);
    if (option.state & QStyle::State_Selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = option.palette.color(QPalette::Highlight);
        // Selection is a rounded 6 px highlight at 22% alpha, drawn within the inset.
        fill.setAlphaF(0.22f);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), 6, 6);
        painter->fillPath(path, fill);
    }

    const bool entry = index.data(SearchResultsModel::EntryRole).toBool();
    const QRect content = textRect(option.rect, entry);
    // The clip cuts unwrapped text at the content's edge and keeps it off the buttons.
    painter->setClipRect(content);

    const QString text = index.data(Qt::DisplayRole).toString();
    const int lineHeight = QFontMetrics(option.font).height();
    painter->setPen(option.palette.color(QPalette::WindowText));
    int y = content.top();
    if (entry) {
        // The width here is the same content width `sizeHint` used for this row, so the cached
        // lines are normally reused.
        for (const QString &line : linesOf(text, option.font, content.width())) {
            drawLine(painter, line, option.font, {}, QPointF(content.left(), y));
            y += lineHeight;
        }
    } else {
        const QVariant match = index.data(SearchResultsModel::MatchRole);
        drawLine(painter, text, option.font,
                 boldFormats(text, match.isValid() ? std::optional(match.value<TextRange>())
                                                   : std::nullopt),
                 QPointF(content.left(), y));
        y += lineHeight;
    }

    const QFont caption = captionFont(option.font);
    painter->setFont(caption);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    // The caption sits one gap below the last text line, on a single line in the placeholder
    // colour.
    painter->drawText(
        QRect(content.left(), y + captionGap, content.width(), QFontMetrics(caption).height()),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        index.data(SearchResultsModel::CaptionRole).toString());
    painter->restore();
}

QWidget *SearchResultDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    // Only entry rows get a button box; other rows get no editor.
    if (!index.data(SearchResultsModel::EntryRole).toBool()) return nullptr;
    QWidget *box = nullptr;
    // Spare boxes are taken from the end of the pool, skipping any that come back null.
    while (!box && !m_spareButtons.isEmpty())
        box = m_spareButtons.takeLast();
    // A reused box is moved to the parent the view asks for.
    if (box && box->parentWidget() != parent) box->setParent(parent);
    if (!box) {
        const EntryButtons buttons = makeButtons(parent);
        box = buttons.box;
        // Each click goes for the row the buttons are given to at the time.
        auto *self = const_cast<SearchResultDelegate *>(this);
        connect(buttons.copy, &QToolButton::clicked, self, [self, box] {
            // The row is looked up when the click happens, so a reused box acts on its current
            // row. A persistent index follows row moves and becomes invalid once its row is
            // removed, in which case nothing is emitted.
            const QPersistentModelIndex row = self->m_buttonRows.value(box);
            if (row.isValid()) Q_EMIT self->copyClicked(row.row());
        });
        connect(buttons.remove, &QToolButton::clicked, self, [self, box] {
            const QPersistentModelIndex row = self->m_buttonRows.value(box);
            if (row.isValid()) Q_EMIT self->removeClicked(row.row());
        });
        // A deleted box's entry is removed, so the map never keeps a dangling key.
        connect(box, &QObject::destroyed, self, [self, box] { self->m_buttonRows.remove(box); });
    }
    // For a reused box this replaces the row it had before.
    m_buttonRows.insert(box, QPersistentModelIndex(index));
    return box;
}

void SearchResultDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Boxes found in the map are pooled rather than deleted. Any other editor goes to the base
    // class.
    if (!m_buttonRows.remove(editor)) {
        QStyledItemDelegate::destroyEditor(editor, index);
        return;
    }
    // The view has hidden it.
    m_spareButtons.append(editor);
}

void SearchResultDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    const QRect content = contentRect(option.rect);
    const QSize size = editor->sizeHint();
    // The box is placed at its size hint at the top right of the content. With content at x = 11,
    // 278 px wide, a 50 px box starts at x = 239.
    editor->setGeometry(content.x() + content.width() - size.width(), content.y(), size.width(),
                        size.height());
}
