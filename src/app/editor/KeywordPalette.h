#pragma once

#include "core/eval/NoteKeyword.h"

#include <QMenu>

#include <functional>

// The small menu of first-line keywords that typing "/" alone on a line opens.
// One item per keyword, in keyword order: the keyword as its text, its French
// title in the menu's second column (Qt menus have no subtitles), its
// description as tooltip. Choosing an item emits chosen() with the keyword and
// the offset of the "/" that opened the palette.
class KeywordPalette : public QMenu {
    Q_OBJECT

public:
    // Shows a palette at `pos` (coordinates of `view`). The default pops it up
    // there without blocking; tests pass one that triggers an item directly.
    using Presenter = std::function<void(KeywordPalette *palette, QPoint pos, QWidget *view)>;

    KeywordPalette(qsizetype slashAt, QWidget *parent = nullptr);

    qsizetype slashAt() const { return m_slashAt; }
    // The item of a keyword.
    QAction *action(NoteKeyword keyword) const;

    static void popUp(KeywordPalette *palette, QPoint pos, QWidget *view);

Q_SIGNALS:
    void chosen(NoteKeyword keyword, qsizetype slashAt);

private:
    qsizetype m_slashAt;
};
