#include "app/editor/StyleTable.h"

#include "app/editor/EditorFonts.h"

StyleTable::StyleTable() : m_baseFont(EditorFonts::bodyFont())
{
    id(Style{});
}

int StyleTable::id(const Style &style)
{
    const auto it = m_ids.constFind(style);
    if (it != m_ids.cend()) return it.value();
    const int id = int(m_styles.size());
    m_styles.append(style);
    m_ids.insert(style, id);
    m_formats.append(std::nullopt);
    return id;
}

void StyleTable::setBaseFont(const QFont &font)
{
    if (font == m_baseFont) return;
    m_baseFont = font;
    invalidateFormats();
}

void StyleTable::setPalette(const EditorPalette &palette)
{
    if (palette == m_palette) return;
    m_palette = palette;
    invalidateFormats();
}

QFont StyleTable::fontOf(const Style &style) const
{
    // Code is never drawn larger than the text: in a file, whose base font
    // is monospaced and smaller than the code font, it keeps the base font.
    const QFont code =
        EditorFonts::pixelSize(EditorFonts::codeFont()) > EditorFonts::pixelSize(m_baseFont)
            ? m_baseFont
            : EditorFonts::codeFont();
    QFont font = style.font == 0             ? m_baseFont
                 : style.font == codeFont    ? code
                 : style.font == keywordFont ? EditorFonts::keywordFont()
                                             : EditorFonts::headingFont(style.font);
    if (style.bold && font.weight() < QFont::Bold) font.setWeight(QFont::Bold);
    if (style.italic) font.setItalic(true);
    return font;
}

const QTextCharFormat &StyleTable::format(int id)
{
    std::optional<QTextCharFormat> &slot = m_formats[id];
    if (!slot) {
        using Role = EditorPalette::Role;
        const Style &s = m_styles[id];
        QTextCharFormat f;
        // The font that matters, property by property: every run states its
        // family, size, weight and slant, and nothing else, since each
        // property costs the layout time on every run of a long line.
        const QFont font = fontOf(s);
        f.setFontFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
        if (font.pixelSize() > 0)
            f.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
        else
            f.setFontPointSize(font.pointSizeF());
        f.setFontWeight(font.weight());
        f.setFontItalic(font.italic());
        f.setForeground(m_palette.color(s.foreground < 0 ? Role::label : Role(s.foreground)));
        if (s.background >= 0) f.setBackground(m_palette.color(Role(s.background)));
        if (s.strike) f.setFontStrikeOut(true);
        slot = f;
    }
    return *slot;
}

void StyleTable::invalidateFormats()
{
    for (auto &f : m_formats)
        f.reset();
    ++m_generation;
}
