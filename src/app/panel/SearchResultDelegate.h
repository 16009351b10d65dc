#pragma once

#include "core/text/TextRange.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <optional>

// Draws a row of the search overlay: its text on one line (two for a copy)
// with the match in bold, the caption below in a smaller secondary style, and
// a rounded tint behind the chosen row. Drawing instead of a widget per row
// keeps a keystroke to the rows on screen. A copy's lines are laid out once
// per text and width, since the list measures every row at each filter key.
// A clipboard row also gets its two buttons, Copier and Retirer de
// l’historique, as real buttons (tooltips, accessibility): the view opens
// them as the row's persistent editor, laid at the row's right, for the rows
// on screen.
class SearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SearchResultDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The buttons of a clipboard row; none for a note row. The buttons of
    // rows that went (the rows change at each filter key) are kept and given
    // to the rows that come.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    // The bold run of a row's text: the match, when it lies within the text
    // and is not empty.
    static QList<QTextLayout::FormatRange> boldFormats(const QString &text,
                                                       const std::optional<TextRange> &match);
    // A copy's text as its row shows it in `width` pixels: at most two
    // lines, wrapped at words (anywhere in a word too long for a line), the
    // second elided when more follows; line breaks of the text break lines.
    static QStringList entryLines(const QString &text, const QFont &font, int width);
    // The caption's font: the font made smaller.
    static QFont captionFont(const QFont &font);

    // How many copies' texts were laid out (the misses of the lines kept).
    int entryLayouts() const { return m_entryLayouts; }

Q_SIGNALS:
    void copyClicked(int row);
    void removeClicked(int row);

private:
    // Where the text and the caption of a row in `rowRect` lie: a copy's
    // stop short of its buttons. Painting and measuring both go by it.
    QRect textRect(const QRect &rowRect, bool entry) const;
    QSize buttonsSize() const;
    // entryLines() of a copy's text, kept for its width and font.
    QStringList linesOf(const QString &text, const QFont &font, int width) const;

    mutable std::optional<QSize> m_buttonsSize;
    // The row of each row's buttons on show, and the buttons kept for later.
    mutable QHash<const QWidget *, QPersistentModelIndex> m_buttonRows;
    mutable QList<QPointer<QWidget>> m_spareButtons;
    struct Lines {
        int width = -1;
        QStringList lines;
    };
    mutable QHash<QString, Lines> m_lines;
    mutable QFont m_linesFont;
    mutable int m_entryLayouts = 0;
};
