#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

// One line of text as Tesseract found it, with its box in image pixels: origin
// at the top-left corner, right and bottom exclusive.
struct RecognizedLine {
    QString text;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Tesseract 5 with the LSTM engine, reading French then English, over 8-bit
// grayscale images. Starting it (loading the language models) takes most of
// the time of a small recognition, so it is started apart.
class TesseractEngine {
public:
    TesseractEngine();
    TesseractEngine(const TesseractEngine &) = delete;
    TesseractEngine &operator=(const TesseractEngine &) = delete;
    ~TesseractEngine();

    // Loads the models; false, with `failure` set to a French message, when
    // they cannot be loaded.
    bool start(QString *failure);

    // The non-blank lines, top to bottom, without their trailing line breaks;
    // none, with `failure` set, when recognition fails.
    std::optional<QList<RecognizedLine>> recognizeLines(const unsigned char *pixels, int width,
                                                        int height, int bytesPerLine,
                                                        QString *failure);

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};
