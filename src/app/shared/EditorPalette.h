#pragma once

#include <QColor>
#include <QPalette>

#include <array>
#include <cstdint>
#include <optional>

struct Theme;
struct ThemeColor;
class QLabel;

// The editor's colours: the text and accent colours, the shades derived from
// the text colour (secondary, tertiary, quaternary), the link colour, and the
// desktop hues of the syntax colours and of the JSON issue underline, each
// with its light and dark value. Every colour is read on one background: the
// ones that carry text or marks are moved toward black or white just enough
// to keep the contrast their role needs there (minimumContrast()).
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
    // the text, accent and background colours when its own lightness matches
    // the appearance; otherwise (a light palette on a dark desktop, the usual
    // case without a platform theme) fixed ones are used. Links take the
    // appearance's own blue (Qt's default palette has pure #0000FF).
    EditorPalette(bool dark, const QPalette &application);
    // The colours of the note panel under `theme`: the theme's text, accent
    // and background colours where it has valid ones, else those of `panel`,
    // the panel's palette, whose lightness gives the appearance.
    static EditorPalette forTheme(const Theme &theme, const QPalette &panel);
    // A theme's colour field as a colour; invalid when it has none.
    static QColor themeColor(const std::optional<ThemeColor> &color);

    bool isDark() const { return m_dark; }
    QColor color(Role role) const { return m_colors[std::size_t(role)]; }
    QColor text() const { return color(Role::label); }
    QColor accent() const { return color(Role::accent); }
    // What the text is read on.
    QColor background() const { return m_background; }

    // WCAG 2 contrast ratio of `foreground`, laid over `background`, against
    // `background` (which is taken as opaque): from 1 to 21.
    static double contrast(const QColor &foreground, const QColor &background);
    // The least contrast a role keeps against the background: 4.5 for what
    // is read as text (text, shades used for results and quotes, links,
    // accent, syntax hues), 3 for faded marks and shapes (Markdown syntax
    // characters, value masks, the issue underline), 0 for fills.
    static double minimumContrast(Role role);
    // `color` (laid over `background`) moved toward black or white, whichever
    // stands out more on `background`, just enough to reach `ratio`; opaque.
    static QColor readable(const QColor &color, const QColor &background, double ratio);
    // White or black, whichever stands out more on `background`.
    static QColor blackOrWhiteOn(const QColor &background);
    // The red of an error message, readable as text on `background`.
    static QColor errorText(const QColor &background);
    // Draws `label` in errorText() of its window colour, now and after every
    // change of its palette (its parent's included).
    static void followErrorColor(QLabel *label);

    friend bool operator==(const EditorPalette &, const EditorPalette &) = default;

private:
    EditorPalette(bool dark, const QColor &text, const QColor &accent, const QColor &background);
    // Every role's colour from the text and accent colours as given.
    void derive(const QColor &text, const QColor &accent);

    bool m_dark = false;
    QColor m_background;
    std::array<QColor, roleCount> m_colors;
};
