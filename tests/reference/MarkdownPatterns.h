#pragma once

#include "core/markdown/MarkdownSpan.h"
#include "core/text/IcuRegex.h"

#include <QList>
#include <QStringView>

// The Markdown parser's eleven patterns, compiled once on first use, and a
// parser that runs the line rules on them directly. MarkdownParser stands in
// hand-written matchers for speed (the patterns backtrack quadratically on
// some lines and cost a matcher per search); this slow parser is the reference
// it is compared with over the test cases and the fuzz corpus.
namespace MarkdownPatterns {

const IcuRegex &heading();
const IcuRegex &horizontalRule();
const IcuRegex &quote();
const IcuRegex &listItem();
const IcuRegex &taskBox();
const IcuRegex &code();
const IcuRegex &link();
const IcuRegex &bold();
const IcuRegex &strike();
const IcuRegex &italicStar();
const IcuRegex &italicUnderscore();

// Same contract as MarkdownParser::spans.
QList<MarkdownSpan> spans(QStringView text);

} // namespace MarkdownPatterns
