#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace IconChecks {

// The most opaque pixel of a drawing: the colour its strokes are painted in.
inline QColor inkOf(const QImage &drawing)
{
    const QImage image = drawing.convertToFormat(QImage::Format_ARGB32);
    QRgb ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(ink)) ink = image.pixel(x, y);
    return QColor::fromRgba(ink);
}

// The ink of an icon as drawn at `size` in `mode`.
inline QColor inkOf(const QIcon &icon, QIcon::Mode mode = QIcon::Normal, int size = 16)
{
    return inkOf(icon.pixmap(QSize(size, size), mode).toImage());
}

} // namespace IconChecks
