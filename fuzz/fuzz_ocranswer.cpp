// The answer of the OCR helper, a separate program whose output is read as
// it comes (a crashed or replaced helper may write anything): parsed for an
// image of any size without a crash, one fragment per line it lists, and
// assembled into text that keeps every visible character of the fragments
// it places, once.
#include "FuzzCheck.h"
#include "core/desktop/OcrTextAssembler.h"
#include "core/text/CharClass.h"
#include "platform/capture/TesseractTextRecognizer.h"

#include <cmath>
#include <cstdint>

namespace {

qsizetype visibleUnits(QStringView text)
{
    qsizetype n = 0;
    for (QChar c : text)
        if (!CharClass::isWhiteSpace(c.unicode())) ++n;
    return n;
}

bool placed(const OcrFragment &f)
{
    const QRectF &b = f.box;
    return std::isfinite(b.x()) && std::isfinite(b.y()) && std::isfinite(b.width()) &&
           std::isfinite(b.height()) && b.height() != 0 && !CharClass::isAllWhiteSpace(f.text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two bytes each for the image's width and height, then the answer.
    if (size < 4) return 0;
    const QSize image(data[0] | data[1] << 8, data[2] | data[3] << 8);
    const QByteArray answer(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const auto fragments = TesseractTextRecognizer::parseLines(answer, image);
    if (!fragments) return 0;
    qsizetype expected = 0;
    for (const OcrFragment &f : *fragments)
        if (placed(f)) expected += visibleUnits(f.text);
    if (visibleUnits(OcrTextAssembler::assemble(*fragments)) != expected)
        fail("the text lost or repeated characters");
    return 0;
}
