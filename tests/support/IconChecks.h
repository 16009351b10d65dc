#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace IconChecks {

// The most opaque pixel of an icon as drawn at `size` in `mode`: the colour
// its strokes are painted in.
inline QColor inkOf(const QIcon &icon, QIcon::Mode mode = QIcon::Normal, int size = 16)
{
    const QImage image =
        icon.pixmap(QSize(size, size), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(ink)) ink = image.pixel(x, y);
    return QColor::fromRgba(ink);
}

} // namespace IconChecks
