#include "app/services/SystemAppearance.h"

#include "platform/ColorSchemeSource.h"

#include <QApplication>

namespace {

// `over` laid on `under` at `amount`: the opaque colour a faded text has.
QColor mix(const QColor &under, const QColor &over, double amount)
{
    auto channel = [amount](double u, double o) { return u + (o - u) * amount; };
    return QColor::fromRgbF(float(channel(under.redF(), over.redF())),
                            float(channel(under.greenF(), over.greenF())),
                            float(channel(under.blueF(), over.blueF())));
}

} // namespace

SystemAppearance::SystemAppearance(ColorSchemeSource *source, QObject *parent)
    : QObject(parent), m_source(source), m_platformPalette(QApplication::palette())
{
    m_dark = isDarkPalette(m_platformPalette);
    if (!m_source) return;
    connect(m_source, &ColorSchemeSource::schemeChanged, this, &SystemAppearance::apply);
    apply();
}

SystemAppearance::~SystemAppearance()
{
    if (m_replaced) QApplication::setPalette(m_platformPalette);
}

void SystemAppearance::apply()
{
    const bool platformDark = isDarkPalette(m_platformPalette);
    const bool dark = m_source->prefersDark(platformDark);
    const bool replace = dark != platformDark;
    if (replace || m_replaced)
        QApplication::setPalette(replace ? palette(dark) : m_platformPalette);
    m_replaced = replace;
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT darkChanged(dark);
}

QPalette SystemAppearance::palette(bool dark)
{
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2d) : QColor(0xf6, 0xf6, 0xf6);
    const QColor text = dark ? QColor(0xec, 0xec, 0xec) : QColor(0x1d, 0x1d, 0x1f);
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xe8, 0xe8, 0xea);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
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
    placeholder.setAlphaF(float(secondary.alphaF() * faded));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, mix(window, text, 0.25));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, mix(window, text, faded));
    palette.setColor(QPalette::Disabled, QPalette::Link, mix(window, blue, faded));
    return palette;
}

bool SystemAppearance::isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}
