/*
 * Builds each editor font once, in a function-local static, from the system's general or fixed
 * font. sized() sets the pixel size, the weight and no italic; headingFont() picks from a table
 * built the same way, and pixelSize() turns a point-sized font back into pixels at the same
 * resolution sized() used.
 */
#include "app/editor/EditorFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>

namespace EditorFonts {
namespace {

// Indexed by heading level minus one.
constexpr std::array<int, 6> headingSizes = {24, 20, 17, 15, 15, 15};

qreal logicalDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, 96 dpi is assumed.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QFont sized(QFont font, qreal pixels, QFont::Weight weight)
{
    // A whole size such as 15 is set in pixels; 13.5 at 96 dpi becomes 13.5 × 72 / 96 = 10.125
    // points.
    if (pixels == qRound(pixels)) {
        font.setPixelSize(qRound(pixels));
    } else {
        // Pixel sizes are whole numbers; a fractional one goes through points
        // at the screen's logical resolution.
        font.setPointSizeF(pixels * 72.0 / logicalDpi());
    }
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

} // namespace

QFont bodyFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 15, QFont::Normal);
    return font;
}

QFont codeFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13.5, QFont::Normal);
    return font;
}

QFont fileFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13, QFont::Normal);
    return font;
}

QFont keywordFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 13, QFont::DemiBold);
    return font;
}

QFont headingFont(int level)
{
    static const std::array<QFont, 6> fonts = [] {
        std::array<QFont, 6> out;
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        for (int i = 0; i < 6; ++i)
            out[i] = sized(system, headingSizes[i], i < 2 ? QFont::Bold : QFont::DemiBold);
        return out;
    }();
    // A level of 0 or below gives the level-1 font, and 7 or above the level-6 one.
    return fonts[std::clamp(level, 1, 6) - 1];
}

qreal pixelSize(const QFont &font)
{
    if (font.pixelSize() > 0) return font.pixelSize();
    // Undoes sized(): 10.125 points × 96 / 72 gives back 13.5 pixels.
    return font.pointSizeF() * logicalDpi() / 72.0;
}

} // namespace EditorFonts
