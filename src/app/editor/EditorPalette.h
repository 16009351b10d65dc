#pragma once

#include <QColor>
#include <QPalette>

#include <array>
#include <cstdint>

// The editor's colours: the text and accent colours, the shades derived from
// the text colour (secondary, tertiary, quaternary), the link colour, and the
// system hues of the syntax colours and of the JSON issue underline, each
// with its light and dark value.
class EditorPalette {
public:
    enum class Role : std::uint8_t {
        label,
        secondary,
        tertiary,
        quaternary,
        link,
        accent,
        clear,
        mask,
        indigo,
        green,
        orange,
        purple,
        teal,
        red,
    };
    static constexpr int roleCount = int(Role::red) + 1;

    EditorPalette() : EditorPalette(false, QPalette()) {}
    // The standard colours of one appearance. The application palette gives
    // the text, link and accent colours when its own lightness matches the
    // appearance; otherwise (a light palette on a dark desktop, the usual
    // case without a platform theme) fixed label and link colours are used.
    EditorPalette(bool dark, const QPalette &application);

    bool isDark() const { return m_dark; }
    QColor color(Role role) const { return m_colors[std::size_t(role)]; }
    QColor text() const { return color(Role::label); }
    QColor accent() const { return color(Role::accent); }

    // The same appearance with the theme's text and accent colours; the
    // shades follow the new text colour.
    EditorPalette withColors(const QColor &text, const QColor &accent) const;

    // Whether a palette is dark: its window colour has a lightness below half.
    static bool isDarkPalette(const QPalette &palette);

    friend bool operator==(const EditorPalette &, const EditorPalette &) = default;

private:
    void deriveShades();

    bool m_dark = false;
    std::array<QColor, roleCount> m_colors;
};
