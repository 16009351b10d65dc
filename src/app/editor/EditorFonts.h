#pragma once

#include <QFont>

// The editor's fonts, each made once: the note font (system, 15 px), the
// monospaced code font (13.5 px), the file font (monospaced, 13 px), the
// keyword line's font (system, 13 px, semibold) and the heading fonts (24,
// 20, 17, 15, 15, 15 px; bold for levels 1 and 2, semibold below).
namespace EditorFonts {

QFont bodyFont();
QFont codeFont();
QFont fileFont();
QFont keywordFont();
QFont headingFont(int level);
// A font's size in logical pixels, whether it was set in pixels or points.
qreal pixelSize(const QFont &font);

} // namespace EditorFonts
