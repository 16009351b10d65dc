#pragma once

#include <QList>
#include <QString>

#include <optional>

// One line of text as Tesseract found it, with its box in image pixels: origin
// at the top-left corner, right and bottom exclusive.
struct RecognizedLine {
    QString text;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Tesseract 5 over an 8-bit grayscale image, in French then English with the
// LSTM engine. Each call starts and ends its own engine.
namespace TesseractEngine {

// The non-blank lines, top to bottom, without their trailing line breaks;
// none, with `failure` set to a French message, when the engine cannot start
// or recognition fails.
std::optional<QList<RecognizedLine>> recognizeLines(const unsigned char *pixels, int width,
                                                    int height, int bytesPerLine, QString *failure);

} // namespace TesseractEngine
