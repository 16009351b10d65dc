/*
 * Derives the editor's colours from a text colour, an accent colour and a background colour,
 * adjusting each so that it keeps a minimum contrast ratio against the background. The
 * two-argument constructor and forTheme take these inputs from the application palette, a fixed
 * light or dark set, or a theme. derive then fills every role from them through readable. Contrast
 * is the WCAG relative-luminance ratio, measured after a translucent colour is laid over the
 * opaque background. A separate helper keeps error labels in a readable red and sets it again
 * whenever their palette changes.
 */
#include "app/shared/EditorPalette.h"

#include "app/services/SystemAppearance.h"

#include "core/desktop/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

struct Hue {
    QColor light;
    QColor dark;
};

// The desktop hues of the syntax table, in the light and dark variants that
// keep their contrast on a light or a dark background.
constexpr int hueCount = 6;
// The index counts from Role::indigo, so callers pass only the hue roles, and those must stay
// contiguous and in the table's order, indigo through red.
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

// These colours do not depend on the application palette. The label and background serve when the
// palette's darkness doesn't match the requested variant; derive always uses the link.
QColor fixedLabel(bool dark)
{
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}
QColor fixedLink(bool dark)
{
    return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}
QColor fixedBackground(bool dark)
{
    return dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
}

// `over` laid on the opaque `under`, with `over`'s alpha scaled by `amount`.
QColor blend(const QColor &under, const QColor &over, double amount = 1.0)
{
    // With white under and black over at alpha 0.5 and amount 1, each channel is 1 + (0 − 1) × 0.5
    // = 0.5, which rounds to (128, 128, 128). The result is always opaque.
    const double a = over.alphaF() * amount;
    auto mix = [a](double u, double o) { return u + (o - u) * a; };
    return QColor(int(std::lround(255 * mix(under.redF(), over.redF()))),
                  int(std::lround(255 * mix(under.greenF(), over.greenF()))),
                  int(std::lround(255 * mix(under.blueF(), over.blueF()))));
}

double channel(double c)
{
    // This is the sRGB linearisation used by relative luminance; luminance then weights the linear
    // channels, so white gives 1 and black gives 0.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor opaque(QColor c)
{
    c.setAlpha(255);
    return c;
}

void applyErrorColor(QLabel *label)
{
    QPalette palette = label->palette();
    // The red is chosen against the label's own window colour, so the same label gets a different
    // red on a light or a dark background.
    const QColor red = EditorPalette::errorText(palette.color(QPalette::Window));
    // The change set here comes back here too: it stops once the colour is
    // in place.
    if (palette.color(QPalette::Active, QPalette::WindowText) == red &&
        palette.color(QPalette::Inactive, QPalette::WindowText) == red &&
        palette.color(QPalette::Disabled, QPalette::WindowText) == red)
        return;
    palette.setColor(QPalette::WindowText, red);
    label->setPalette(palette);
}

// Sets a followed label's error colour again when its palette changes.
class ErrorColorFollower final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets the label still handle the palette change itself.
        if (event->type() == QEvent::PaletteChange) applyErrorColor(static_cast<QLabel *>(watched));
        return false;
    }
};

ErrorColorFollower &errorFollower()
{
    // A single follower serves every label. It is parented to the application object that exists
    // at first use and is destroyed with it.
    static auto *instance = new ErrorColorFollower(QCoreApplication::instance());
    return *instance;
}

} // namespace

EditorPalette::EditorPalette(bool dark, const QPalette &application)
{
    // The application's text and base colours are used only when its palette's darkness equals
    // `dark`; otherwise the fixed set stands in. The highlight is taken in either case.
    const bool paletteMatches = SystemAppearance::isDarkPalette(application) == dark;
    *this = EditorPalette(dark,
                          paletteMatches ? application.color(QPalette::Active, QPalette::Text)
                                         : fixedLabel(dark),
                          application.color(QPalette::Active, QPalette::Highlight),
                          paletteMatches ? application.color(QPalette::Active, QPalette::Base)
                                         : fixedBackground(dark));
}

EditorPalette::EditorPalette(bool dark, const QColor &text, const QColor &accent,
                             const QColor &background)
    : m_dark(dark), m_background(opaque(background))
{
    // m_background is already opaque here, because every contrast in derive is measured against
    // it.
    derive(text, accent);
}

EditorPalette EditorPalette::forTheme(const Theme &theme, const QPalette &panel)
{
    auto themed = [](const std::optional<ThemeColor> &c, const QColor &fallback) {
        // A colour the theme leaves out falls back to the panel's own.
        return c ? themeColor(c) : fallback;
    };
    const QColor window = panel.color(QPalette::Active, QPalette::Window);
    // A translucent tint is read over the panel's own window colour.
    const QColor background = blend(window, themed(theme.backgroundColor(), window));
    return EditorPalette(
        SystemAppearance::isDarkPalette(panel),
        themed(theme.textColor(), panel.color(QPalette::Active, QPalette::Text)),
        themed(theme.accentColor(), panel.color(QPalette::Active, QPalette::Highlight)),
        background);
}

QColor EditorPalette::themeColor(const std::optional<ThemeColor> &color)
{
    // An absent colour gives an invalid QColor.
    if (!color) return QColor();
    return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue),
                            float(color->alpha));
}

double EditorPalette::contrast(const QColor &foreground, const QColor &background)
{
    const QColor under = opaque(background);
    const double a = luminance(blend(under, foreground));
    const double b = luminance(under);
    // The ratio runs from 1 for equal luminance to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Roles at 0.0 always pass the ratio check in readable, so they are never adjusted.
double EditorPalette::minimumContrast(Role role)
{
    switch (role) {
    case Role::label:
    case Role::secondary:
    case Role::link:
    case Role::accent:
    case Role::indigo:
    case Role::green:
    case Role::orange:
    case Role::purple:
    case Role::teal:
        return 4.5;
    case Role::tertiary:
    case Role::mask:
    case Role::red:
        return 3.0;
    case Role::quaternary:
    case Role::clear:
        return 0.0;
    }
    return 0.0;
}

QColor EditorPalette::readable(const QColor &color, const QColor &background, double ratio)
{
    const QColor under = opaque(background);
    const QColor start = blend(under, color);
    // A colour that already meets the ratio comes back only made opaque over the background.
    if (contrast(start, under) >= ratio) return start;
    // The colour moves toward whichever of black or white contrasts more with the background.
    const QColor toward = blackOrWhiteOn(under);
    // The least move that reaches the ratio, to a hundredth of the way.
    for (int step = 1; step <= 100; ++step) {
        QColor candidate = toward;
        // If, for example, 37 % of white laid over the colour first reaches 4.5:1, that blend is
        // returned. At step 100 the blend is pure black or white, the same colour the function
        // returns after the loop.
        candidate.setAlphaF(float(step / 100.0));
        const QColor moved = blend(start, candidate);
        if (contrast(moved, under) >= ratio) return moved;
    }
    return toward;
}

QColor EditorPalette::blackOrWhiteOn(const QColor &background)
{
    // A tie goes to white.
    return contrast(Qt::white, background) >= contrast(Qt::black, background) ? QColor(Qt::white)
                                                                              : QColor(Qt::black);
}

QColor EditorPalette::errorText(const QColor &background)
{
    return readable(QColor(0xd7, 0x00, 0x15), background, minimumContrast(Role::label));
}

void EditorPalette::followErrorColor(QLabel *label)
{
    applyErrorColor(label);
    // Removing the filter first means a repeated call leaves a single filter on the label.
    label->removeEventFilter(&errorFollower());
    label->installEventFilter(&errorFollower());
}

void EditorPalette::derive(const QColor &text, const QColor &accent)
{
    auto set = [this](Role role, const QColor &color) {
        m_colors[std::size_t(role)] = readable(color, m_background, minimumContrast(role));
    };
    set(Role::label, text);
    // The later shades start from the adjusted label, not the raw text, so they fade from a colour
    // that already meets its ratio.
    const QColor label = color(Role::label);
    set(Role::accent, accent);
    set(Role::link, fixedLink(m_dark));
    // Secondary and tertiary text: the text colour fading into the
    // background, by the proportions of the desktop's own label shades, as
    // far as their contrast allows.
    set(Role::secondary, blend(m_background, label, m_dark ? 0.65 : 0.59));
    set(Role::tertiary, blend(m_background, label, 0.30));
    // A fill behind code.
    QColor fill = label;
    // The quaternary fill and the clear colour are stored directly, without readable, since their
    // minimum contrast is 0.
    fill.setAlphaF(0.12f);
    m_colors[std::size_t(Role::quaternary)] = fill;
    // The block that hides a masked value, a faded mark as the tertiary
    // shade is.
    m_colors[std::size_t(Role::mask)] = color(Role::tertiary);
    // Clear is fully transparent black.
    m_colors[std::size_t(Role::clear)] = QColor(0, 0, 0, 0);
    // Each hue takes its light or dark variant, then is adjusted to a ratio of 4.5, or 3.0 for
    // red.
    for (int r = int(Role::indigo); r <= int(Role::red); ++r) {
        const Hue &h = hue(Role(r));
        set(Role(r), m_dark ? h.dark : h.light);
    }
}
