#include "app/editor/EditorPalette.h"

namespace {

QColor withAlpha(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

struct Hue {
    QColor light;
    QColor dark;
};

// The desktop hues of the syntax table, in the light and dark variants that
// keep their contrast on a light or a dark background.
constexpr int hueCount = 6;
const Hue &hue(EditorPalette::Role role)
{
    static const Hue hues[hueCount] = {
        {QColor(88, 86, 214), QColor(94, 92, 230)},   // indigo
        {QColor(52, 199, 89), QColor(48, 209, 88)},   // green
        {QColor(255, 149, 0), QColor(255, 159, 10)},  // orange
        {QColor(175, 82, 222), QColor(191, 90, 242)}, // purple
        {QColor(48, 176, 199), QColor(64, 200, 224)}, // teal
        {QColor(255, 59, 48), QColor(255, 69, 58)},   // red
    };
    return hues[int(role) - int(EditorPalette::Role::indigo)];
}

} // namespace

EditorPalette::EditorPalette(bool dark, const QPalette &application) : m_dark(dark)
{
    const bool paletteMatches = isDarkPalette(application) == dark;
    auto set = [this](Role role, const QColor &color) { m_colors[std::size_t(role)] = color; };
    if (paletteMatches) {
        set(Role::label, application.color(QPalette::Active, QPalette::Text));
        set(Role::link, application.color(QPalette::Active, QPalette::Link));
    } else {
        set(Role::label, dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217));
        set(Role::link, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
    }
    set(Role::accent, application.color(QPalette::Active, QPalette::Highlight));
    set(Role::clear, QColor(0, 0, 0, 0));
    for (int r = int(Role::indigo); r <= int(Role::red); ++r) {
        const Hue &h = hue(Role(r));
        set(Role(r), dark ? h.dark : h.light);
    }
    deriveShades();
}

EditorPalette EditorPalette::withColors(const QColor &text, const QColor &accent) const
{
    EditorPalette out = *this;
    out.m_colors[std::size_t(Role::label)] = text;
    out.m_colors[std::size_t(Role::accent)] = accent;
    out.deriveShades();
    return out;
}

bool EditorPalette::isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

void EditorPalette::deriveShades()
{
    // Secondary, tertiary and quaternary text: the text colour fading out,
    // by the proportions of the desktop's own label shades.
    const QColor label = color(Role::label);
    m_colors[std::size_t(Role::secondary)] = withAlpha(label, m_dark ? 0.65 : 0.59);
    m_colors[std::size_t(Role::tertiary)] = withAlpha(label, m_dark ? 0.29 : 0.31);
    m_colors[std::size_t(Role::quaternary)] = withAlpha(label, m_dark ? 0.12 : 0.12);
    // The background of a masked value.
    m_colors[std::size_t(Role::mask)] = m_colors[std::size_t(Role::tertiary)];
}
