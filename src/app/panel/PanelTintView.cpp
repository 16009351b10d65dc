/*
 * Paints the panel's background tint: an explicit colour or the palette's window colour, with its
 * alpha scaled by the opacity or forced to full. Each setter stores its value and schedules a
 * repaint.
 */
#include "app/panel/PanelTintView.h"

#include <QPainter>

#include <algorithm>

PanelTintView::PanelTintView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelTintView"));
    // Transparent for mouse events so clicks reach the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void PanelTintView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PanelTintView::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void PanelTintView::setOpaque(bool opaque)
{
    m_opaque = opaque;
    update();
}

QColor PanelTintView::paintedColor() const
{
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::Window);
    // Alpha is the colour's own alpha times the opacity, clamped to [0, 1]. For example, an alpha
    // of 1.0 at opacity 0.8 paints at 0.8, and 0.5 at 0.8 paints at 0.4. Opaque mode forces 1.0.
    color.setAlphaF(m_opaque ? 1.0f : float(std::clamp(color.alphaF() * m_opacity, 0.0, 1.0)));
    return color;
}

void PanelTintView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces the pixels instead of blending, so the tint's alpha is what ends up in
    // the window.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), paintedColor());
}
