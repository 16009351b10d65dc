/*
 * Groups OCR fragments into lines and writes them out as text. Usable fragments become Pieces,
 * which are sorted top to bottom by their vertical middle and gathered greedily into lines. Each
 * line is then sorted left to right. The median fragment height sets how large a gap between lines
 * earns a blank line.
 */
#include "core/desktop/OcrTextAssembler.h"

#include "core/text/CharClass.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A kept fragment with its standardised geometry (y grows upwards).
struct Piece {
    // Views into the caller's fragments, which outlive the call.
    QStringView text;
    double minX;
    double minY;
    double maxY;
    double midY;
    double height;
};

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

QString OcrTextAssembler::assemble(const QList<OcrFragment> &fragments)
{
    std::vector<Piece> pieces;
    pieces.reserve(size_t(fragments.size()));
    for (const OcrFragment &f : fragments) {
        // A box with a non-finite coordinate has no place on the page, and
        // NaN would break the orderings below.
        if (!finite(f.box) || CharClass::isAllWhiteSpace(f.text)) continue;
        // Flips a negative width or height so that x() and y() are the minima.
        const QRectF r = f.box.normalized();
        if (!(r.height() > 0)) continue;
        pieces.push_back(
            {f.text, r.x(), r.y(), r.y() + r.height(), r.y() + r.height() / 2, r.height()});
    }
    if (pieces.empty()) return QString();

    // Descending midY puts the top first, since y grows upwards; ties keep their input order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece &a, const Piece &b) { return a.midY > b.midY; });

    // Each fragment is compared with the first fragment of the latest line only.
    std::vector<std::vector<Piece>> lines;
    for (const Piece &p : pieces) {
        if (!lines.empty()) {
            const Piece &ref = lines.back().front();
            // A piece joins the line when either middle lies within the other's vertical span.
            // Example: ref 0.50–0.54 and piece 0.515–0.535: the piece's middle, 0.525, falls
            // inside.
            if ((ref.minY <= p.midY && p.midY <= ref.maxY) ||
                (p.minY <= ref.midY && ref.midY <= p.maxY)) {
                lines.back().push_back(p);
                continue;
            }
        }
        lines.push_back({p});
    }

    std::vector<double> heights;
    heights.reserve(pieces.size());
    for (const Piece &p : pieces)
        heights.push_back(p.height);
    std::sort(heights.begin(), heights.end());
    // For an even count this takes the upper median, and the list is never empty after the early
    // return. Example: heights 0.02, 0.03, 0.04, 0.05 give 0.04, so the threshold is 0.048.
    const double threshold = 1.2 * heights[heights.size() / 2];

    QString out;
    double previousBottom = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<Piece> &line = lines[i];
        std::stable_sort(line.begin(), line.end(),
                         [](const Piece &a, const Piece &b) { return a.minX < b.minX; });
        double top = line.front().maxY;
        double bottom = line.front().minY;
        for (const Piece &p : line) {
            top = std::max(top, p.maxY);
            bottom = std::min(bottom, p.minY);
        }
        if (i > 0) {
            out.append(u'\n');
            // The gap runs from the previous line's lowest edge down to this line's highest.
            // Example: 0.50 − 0.44 = 0.06 > 0.048 adds a blank line.
            if (previousBottom - top > threshold) out.append(u'\n');
        }
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (k > 0) out.append(u' ');
            out.append(CharClass::trimmedBlanks(line[k].text));
        }
        previousBottom = bottom;
    }
    return out;
}
