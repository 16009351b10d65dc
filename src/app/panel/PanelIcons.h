#pragma once

#include <QIcon>
#include <QStringList>

class QAbstractButton;

// The panel's bundled SVG icons, named after the symbols they stand for
// ("chevron.left", "pin.fill", …). Theme icons are often missing on Linux
// desktops and always in tests, so every icon ships with the application.
namespace PanelIcons {

// The property that holds the symbol a button shows.
inline constexpr char symbolProperty[] = "symbolName";

// Every bundled symbol.
QStringList symbols();
// The icon of a symbol; a null icon for an unknown one.
QIcon icon(const QString &symbol);
// Gives the button the symbol's icon and records the symbol name on it.
void apply(QAbstractButton *button, const QString &symbol);

} // namespace PanelIcons
