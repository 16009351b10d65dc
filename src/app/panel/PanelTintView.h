#pragma once

#include <QColor>
#include <QWidget>

// The panel's background: the theme's colour, its alpha multiplied by the
// opacity setting. Clicks pass through to the widgets below it. Where no
// compositor runs, translucent pixels would show black, so it paints opaque.
class PanelTintView : public QWidget {
    Q_OBJECT

public:
    explicit PanelTintView(QWidget *parent = nullptr);

    // Invalid: the palette's window colour, following light and dark.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque);

    // What is painted.
    QColor paintedColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_opacity = 1.0;
    bool m_opaque = false;
};
