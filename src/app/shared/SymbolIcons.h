#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QStringList>

class QAbstractButton;

// The bundled SVG icons of the panel, the find bar and the shortcut recorder,
// named after the symbols they stand for ("chevron.left", "pin.fill", …). Theme icons are often
// missing on Linux desktops and always in tests, so every icon ships with the application. They are
// monochrome: drawn in the text colour of where they are shown, a disabled one fainter; a
// "….circle.fill" symbol is a disc of that colour with its glyph cut out.
namespace SymbolIcons {

// The property that holds the symbol a button shows.
inline constexpr char symbolProperty[] = "symbolName";
// How much of the colour a disabled icon keeps.
inline constexpr double disabledOpacity = 0.38;

// Every bundled symbol.
QStringList symbols();
// The icon of a symbol in `color`, fainter when disabled; a null icon for an
// unknown one. Made once per symbol and colour, then shared; each size is
// drawn the first time it is asked for.
QIcon icon(const QString &symbol, const QColor &color);
// Gives the button the symbol's icon in its palette's `role` colour (its
// text colour, or the secondary one), records the symbol name on it, and
// follows the button's later palettes. A tool button with a default action
// gets the icon through that action, which it shows.
void apply(QAbstractButton *button, const QString &symbol,
           QPalette::ColorRole role = QPalette::ButtonText);

} // namespace SymbolIcons
