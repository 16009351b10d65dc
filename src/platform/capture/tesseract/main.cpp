// ondrel-ocr: recognises the text of one image for the application, in a
// process of its own so that the engine's memory and libraries come and go
// with each capture and a crash of the engine cannot take the notes with it.
//
// Loads the language models first, then reads a binary PGM (P5, 8-bit) on
// standard input, so that it can be started while the user is still choosing
// the area. Writes one JSON object on standard output:
// {"lines":[{"text":…,"box":[left,top,right,bottom]},…]} with boxes in pixels,
// or {"error":…} with a French message and exit status 1. An empty input
// (the capture was cancelled) ends it quietly.
#include "platform/capture/tesseract/TesseractEngine.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct GrayImage {
    int width = 0;
    int height = 0;
    qsizetype offset = 0;
};

// The header of a binary PGM with a maximum value of 255; none when the input
// is anything else or too short for its size.
std::optional<GrayImage> parsePgm(const QByteArray &bytes)
{
    qsizetype pos = 0;
    const auto skipSpace = [&] {
        while (pos < bytes.size() && QChar::isSpace(uchar(bytes[pos])))
            ++pos;
    };
    const auto number = [&]() -> int {
        skipSpace();
        qint64 value = 0;
        const qsizetype start = pos;
        while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && value < 1'000'000)
            value = value * 10 + (bytes[pos++] - '0');
        return pos == start || value >= 1'000'000 ? -1 : int(value);
    };
    if (!bytes.startsWith("P5")) return std::nullopt;
    pos = 2;
    GrayImage image;
    image.width = number();
    image.height = number();
    const int maxValue = number();
    if (image.width <= 0 || image.height <= 0 || maxValue != 255) return std::nullopt;
    if (pos >= bytes.size() || !QChar::isSpace(uchar(bytes[pos]))) return std::nullopt;
    image.offset = pos + 1;
    if (bytes.size() - image.offset < qint64(image.width) * image.height) return std::nullopt;
    return image;
}

int answer(FILE *out, const QJsonObject &object, int status)
{
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    const bool written =
        std::fwrite(json.constData(), 1, size_t(json.size()), out) == size_t(json.size()) &&
        std::fflush(out) == 0;
    return written ? status : 2;
}

} // namespace

int main()
{
    // The answer goes to the original standard output; whatever the engine
    // prints goes to standard error instead.
    FILE *out = fdopen(dup(STDOUT_FILENO), "w");
    if (!out || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 2;

    TesseractEngine engine;
    QString failure;
    if (!engine.start(&failure)) return answer(out, {{u"error"_s, failure}}, 1);

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return answer(out, {{u"error"_s, u"image illisible"_s}}, 1);
    const QByteArray bytes = in.readAll();
    if (bytes.isEmpty()) return 0;
    const std::optional<GrayImage> image = parsePgm(bytes);
    if (!image) return answer(out, {{u"error"_s, u"image illisible"_s}}, 1);

    const auto lines = engine.recognizeLines(
        reinterpret_cast<const unsigned char *>(bytes.constData() + image->offset), image->width,
        image->height, image->width, &failure);
    if (!lines) return answer(out, {{u"error"_s, failure}}, 1);

    QJsonArray array;
    for (const RecognizedLine &line : *lines) {
        array.append(QJsonObject{
            {u"text"_s, line.text},
            {u"box"_s, QJsonArray{line.left, line.top, line.right, line.bottom}},
        });
    }
    return answer(out, {{u"lines"_s, array}}, 0);
}
