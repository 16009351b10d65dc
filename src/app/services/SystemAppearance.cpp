/*
 * Keeps the application palette in line with the preferred appearance. m_platformPalette holds the
 * platform's palette; apply() compares its darkness with the source's preference, installs
 * palette(dark) while they differ and puts the platform's back when they agree, then announces
 * darkChanged and appearanceChanged. An application-wide event filter sees palette changes,
 * ignoring those made here (m_setting), and theme changes while the fixed palette is in force,
 * which the zero-delay timer turns into one rereading of the platform palette. m_replaced records
 * that the fixed palette is installed.
 */
#include "app/services/SystemAppearance.h"

#include "platform/ColorSchemeSource.h"

#include <QApplication>
#include <QScopedValueRollback>

namespace {

// `over` laid on `under` at `amount`: the opaque colour a faded text has.
QColor mix(const QColor &under, const QColor &over, double amount)
{
    // Blend per channel: under 0.2, over 0.9 at 0.4 gives 0.2 + 0.7 × 0.4 = 0.48; no alpha is
    // passed, so the result is opaque.
    auto channel = [amount](double u, double o) { return u + (o - u) * amount; };
    return QColor::fromRgbF(float(channel(under.redF(), over.redF())),
                            float(channel(under.greenF(), over.greenF())),
                            float(channel(under.blueF(), over.blueF())));
}

} // namespace

SystemAppearance::SystemAppearance(ColorSchemeSource *source, QObject *parent)
    : QObject(parent), m_source(source), m_platformPalette(QApplication::palette())
{
    // Starting from the platform's darkness, the apply() below emits darkChanged only when the
    // preference disagrees with it.
    m_dark = isDarkPalette(m_platformPalette);
    // Without the fixed palette in force, the platform's changes reach the
    // application palette; under it, only the windows hear of a new desktop
    // theme, once each. Both arrive through the application's events.
    m_themeChange.setSingleShot(true);
    // Zero delay and single shot fold the ThemeChange of each window into one reread.
    m_themeChange.setInterval(0);
    connect(&m_themeChange, &QTimer::timeout, this, &SystemAppearance::rereadPlatformPalette);
    qApp->installEventFilter(this);
    if (m_source)
        connect(m_source, &ColorSchemeSource::schemeChanged, this, [this] { apply(false); });
    apply(false);
}

SystemAppearance::~SystemAppearance()
{
    // Only the fixed palette needs undoing; otherwise the platform's is already in force.
    if (m_replaced) setApplicationPalette(m_platformPalette);
}

void SystemAppearance::setApplicationPalette(const QPalette &palette)
{
    // The flag stays set for the whole call, so a palette change event raised by it is ignored by
    // applicationPaletteChanged().
    const QScopedValueRollback setting(m_setting, true);
    QApplication::setPalette(palette);
}

void SystemAppearance::apply(bool platformChanged)
{
    const bool platformDark = isDarkPalette(m_platformPalette);
    const bool dark = m_source ? m_source->prefersDark(platformDark) : platformDark;
    // Platform light, preference dark: replace is true and the dark fixed palette goes in;
    // preference light again: m_replaced brings the platform palette back; agreement with nothing
    // replaced touches nothing.
    const bool replace = dark != platformDark;
    if (replace || m_replaced) setApplicationPalette(replace ? palette(dark) : m_platformPalette);
    m_replaced = replace;
    const bool flipped = dark != m_dark;
    m_dark = dark;
    if (flipped) Q_EMIT darkChanged(dark);
    // A platform change that keeps the darkness still raises appearanceChanged, since its colours
    // may differ.
    if (flipped || platformChanged) Q_EMIT appearanceChanged();
}

void SystemAppearance::applicationPaletteChanged()
{
    if (m_setting) return;
    m_platformPalette = QApplication::palette();
    // Whatever was in force before, this palette is the one now.
    m_replaced = false;
    apply(true);
}

bool SystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // Only the event sent to qApp itself counts, so each palette change is handled once.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
        applicationPaletteChanged();
    else if (event->type() == QEvent::ThemeChange && m_replaced)
        m_themeChange.start();
    return QObject::eventFilter(watched, event);
}

void SystemAppearance::rereadPlatformPalette()
{
    // apply() may already have put the platform palette back before the timer fired.
    if (!m_replaced) return;
    // A palette that sets no colour takes every one from the platform.
    QPalette platform = m_platformPalette;
    platform.setResolveMask(0);
    // The application then holds a palette resolved wholly from the platform, read back below.
    setApplicationPalette(platform);
    const QPalette now = QApplication::palette();
    // Tells apply() whether the platform's colours moved even when the darkness did not.
    const bool changed = now != m_platformPalette;
    m_platformPalette = now;
    m_replaced = false;
    apply(changed);
}

QPalette SystemAppearance::palette(bool dark)
{
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xf6, 0xf6, 0xf6);
    const QColor text = dark ? QColor(0xec, 0xec, 0xec) : QColor(0x1d, 0x1d, 0x1f);
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xe8, 0xe8, 0xea);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
    // Light, dark and mid derive from the button colour; bright text reuses the text colour.
    QPalette palette(text, button, button.lighter(120), button.darker(150), button.darker(120),
                     text, text, base, window);
    QColor secondary = text;
    secondary.setAlphaF(0.55f);
    palette.setColor(QPalette::PlaceholderText, secondary);
    const QColor blue = dark ? QColor(0x0a, 0x84, 0xff) : QColor(0x00, 0x7a, 0xff);
    palette.setColor(QPalette::Highlight, blue);
    palette.setColor(QPalette::Link, blue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled controls keep their shapes and lose most of their text's
    // contrast, as the desktop's own themes draw them.
    constexpr double faded = 0.4;
    palette.setColor(QPalette::Disabled, QPalette::WindowText, mix(window, text, faded));
    palette.setColor(QPalette::Disabled, QPalette::Text, mix(base, text, faded));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, mix(button, text, faded));
    QColor placeholder = secondary;
    // The placeholder keeps its translucency and scales its alpha: 0.55 × 0.4 = 0.22.
    placeholder.setAlphaF(float(secondary.alphaF() * faded));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, placeholder);
    // The disabled highlight mixes at 0.25, fainter than the other disabled colours.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, mix(window, text, 0.25));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, mix(window, text, faded));
    palette.setColor(QPalette::Disabled, QPalette::Link, mix(window, blue, faded));
    return palette;
}

bool SystemAppearance::isDarkPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255 and the Active window colour decides; 128 and above is light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}
