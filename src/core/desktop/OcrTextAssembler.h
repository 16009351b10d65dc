#pragma once

#include "core/desktop/OcrFragment.h"

#include <QList>
#include <QString>

// Turns loose recognised fragments into text that reads like the captured
// area: fragments on one visual line joined left to right with a space, lines
// from top to bottom, and an empty line where the vertical gap exceeds 1.2
// times the median fragment height.
namespace OcrTextAssembler {

// The assembled text; empty when no fragment has non-blank text, a positive
// height and finite coordinates.
QString assemble(const QList<OcrFragment> &fragments);

} // namespace OcrTextAssembler
