#pragma once

#include <QRectF>
#include <QString>

// One piece of recognised text and where it lies in the image, in coordinates
// normalised to the image (0 to 1 on both axes) with the origin at the
// lower-left corner: a larger y is higher. QRectF's top()/bottom() names do not
// fit that orientation, so read y as the bottom edge.
struct OcrFragment {
    QString text;
    QRectF box;

    friend bool operator==(const OcrFragment &a, const OcrFragment &b)
    {
        // Exact, unlike QRectF's fuzzy comparison.
        return a.text == b.text && a.box.x() == b.box.x() && a.box.y() == b.box.y() &&
               a.box.width() == b.box.width() && a.box.height() == b.box.height();
    }
};
