#pragma once

#include "app/shared/EditorPalette.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QTextCharFormat>

#include <optional>

// The styles of an editor's text, each kept once: runs and pieces name a
// style by its id, and its format is made on first use, and again after the
// base font or the colours change.
class StyleTable {
public:
    // The attributes of a run before they become a format.
    struct Style {
        // 0 base font, 1-6 heading level, codeFont, keywordFont.
        quint8 font = 0;
        bool bold = false;
        bool italic = false;
        bool strike = false;
        qint8 foreground = -1; // an EditorPalette::Role; -1 is the text colour
        qint8 background = -1; // -1 is none
        friend bool operator==(const Style &, const Style &) = default;
        friend size_t qHash(const Style &s, size_t seed = 0)
        {
            return qHashMulti(seed, s.font, s.bold, s.italic, s.strike, s.foreground, s.background);
        }
    };
    static constexpr quint8 codeFont = 7;
    static constexpr quint8 keywordFont = 8;

    // The base style (no attribute beyond the base font and the text colour)
    // is id 0.
    StyleTable();

    int id(const Style &style);
    const QTextCharFormat &format(int id);

    const QFont &baseFont() const { return m_baseFont; }
    void setBaseFont(const QFont &font);
    const EditorPalette &palette() const { return m_palette; }
    void setPalette(const EditorPalette &palette);
    // Changes with the base font and the colours: formats made before differ.
    quint64 generation() const { return m_generation; }

private:
    QFont fontOf(const Style &style) const;
    void invalidateFormats();

    QFont m_baseFont;
    EditorPalette m_palette;
    QList<Style> m_styles;
    QHash<Style, int> m_ids;
    QList<std::optional<QTextCharFormat>> m_formats;
    quint64 m_generation = 0;
};
