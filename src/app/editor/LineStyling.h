#pragma once

#include "app/editor/StyleLayers.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QList>
#include <QSet>
#include <QStringView>

class StyleTable;

// Styling a block from its own text and the state the block before it ends
// in (notes, Markdown and plain text, .env files, files too large for
// colours): the fence a Markdown line leaves open, the quote an .env line
// leaves open; -1 for none, as for a block never styled. A keystroke styles
// its block, and the blocks after it only while their states change.
namespace LineStyling {

struct Settings {
    SyntaxLanguage language = SyntaxLanguage::plain;
    bool markdown = true;
    bool keywords = true;
    // .env syntax colours (the text is within the colours' size bound).
    bool colours = false;
    bool masking = true;
    // Start offsets of the .env lines whose values stay visible.
    const QSet<qsizetype> *revealed = nullptr;
};

// Appends the pieces of the block starting at `blockStart`, covering it,
// styled from `previousState`; returns the state the block ends in.
int style(qsizetype blockStart, QStringView blockText, int previousState, const Settings &settings,
          StyleTable &styles, QList<StyledPiece> &pieces);

// The state a block ends in, from the one it starts in.
int endState(QStringView blockText, int state, SyntaxLanguage language);

} // namespace LineStyling
