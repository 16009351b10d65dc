#pragma once

#include "app/editor/StyleLayers.h"
#include "app/shared/EditorPalette.h"
#include "core/markdown/MarkdownSpan.h"
#include "core/textfile/SyntaxSpan.h"

#include <QList>

// What each kind of span looks like, and the order in which spans go on the
// layers.
namespace StyleEffects {

StyleEffect foreground(EditorPalette::Role role);
// A masked .env value: invisible characters on a grey band.
StyleEffect mask();
// The first-line keyword of a note: the keyword font in the accent colour.
StyleEffect keywordLine();

// Markdown spans, block styles first, then inline code, then the inline
// styles, then the syntax markers, so that each overrides the ones before.
void addMarkdownSpans(StyleLayers &layers, const QList<MarkdownSpan> &spans);
// Syntax colours by rank: a comment's colour wins over anything inside it;
// punctuation loses to all.
void addSyntaxSpans(StyleLayers &layers, const QList<SyntaxSpan> &spans);

} // namespace StyleEffects
