/*
 * Wraps one Tesseract API object. start() loads the French and English LSTM models once. Each
 * recognizeLines() then sets an 8-bit single-channel image, runs recognition and walks the result
 * line by line, keeping each non-blank line's text and pixel box. The destructor calls End()
 * before the unique_ptr frees the API.
 */
#include "platform/capture/tesseract/TesseractEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

using namespace Qt::StringLiterals;

TesseractEngine::TesseractEngine() : m_api(std::make_unique<tesseract::TessBaseAPI>()) {}

TesseractEngine::~TesseractEngine()
{
    m_api->End();
}

bool TesseractEngine::start(QString *failure)
{
    if (m_api->Init(nullptr, "fra+eng", tesseract::OEM_LSTM_ONLY) == 0) return true;
    *failure = u"modeles de reconnaissance fra et eng introuvables"_s;
    return false;
}

std::optional<QList<RecognizedLine>> TesseractEngine::recognizeLines(const unsigned char *pixels,
                                                                     int width, int height,
                                                                     int bytesPerLine,
                                                                     QString *failure)
{
    // One byte per pixel, and bytesPerLine lets rows carry padding beyond width.
    m_api->SetImage(pixels, width, height, 1, bytesPerLine);
    // Screens carry no resolution; without one Tesseract guesses and warns.
    m_api->SetSourceResolution(96);
    if (m_api->Recognize(nullptr) != 0) {
        *failure = u"la reconnaissance de texte a échoué"_s;
        return std::nullopt;
    }

    QList<RecognizedLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    // No iterator, or no text lines, gives an empty list rather than a failure.
    if (!it || it->Empty(tesseract::RIL_TEXTLINE)) return lines;
    do {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        // In a do-while, continue still evaluates Next(), so skipping a line never stops the walk.
        if (!text) continue;
        RecognizedLine line;
        line.text = QString::fromUtf8(text.get());
        while (line.text.endsWith(u'\n'))
            line.text.chop(1);
        if (line.text.trimmed().isEmpty()) continue;
        it->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom);
        lines << line;
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}
