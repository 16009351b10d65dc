#include "platform/capture/TesseractTextRecognizer.h"

#include "core/desktop/OCRTextAssembler.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Binary PGM: the helper's input.
QByteArray pgm(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes = "P5\n" + QByteArray::number(gray.width()) + ' ' +
                       QByteArray::number(gray.height()) + "\n255\n";
    const qsizetype header = bytes.size();
    bytes.resize(header + qsizetype(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        std::memcpy(bytes.data() + header + qsizetype(y) * gray.width(), gray.constScanLine(y),
                    size_t(gray.width()));
    return bytes;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QObject *parent)
    : TesseractTextRecognizer(QCoreApplication::applicationDirPath() + u"/ondrel-ocr"_s, parent)
{}

TesseractTextRecognizer::TesseractTextRecognizer(const QString &helperPath, QObject *parent)
    : QObject(parent), m_helperPath(helperPath),
      m_environment(QProcessEnvironment::systemEnvironment())
{
    // The engine's OpenMP threads only slow one small image down.
    if (!m_environment.contains(u"OMP_THREAD_LIMIT"_s))
        m_environment.insert(u"OMP_THREAD_LIMIT"_s, u"1"_s);
}

std::optional<QList<OCRFragment>> TesseractTextRecognizer::parseLines(const QByteArray &answer,
                                                                      const QSize &imageSize)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    const QJsonValue lines = document.object().value(u"lines"_s);
    if (!lines.isArray() || imageSize.isEmpty()) return std::nullopt;
    const double width = imageSize.width();
    const double height = imageSize.height();
    QList<OCRFragment> fragments;
    for (const QJsonValue &value : lines.toArray()) {
        const QJsonValue text = value[u"text"_s];
        const QJsonArray box = value[u"box"_s].toArray();
        if (!text.isString() || box.size() != 4) return std::nullopt;
        const double left = box[0].toDouble(), top = box[1].toDouble();
        const double right = box[2].toDouble(), bottom = box[3].toDouble();
        fragments << OCRFragment{text.toString(),
                                 QRectF(left / width, 1.0 - bottom / height, (right - left) / width,
                                        (bottom - top) / height)};
    }
    return fragments;
}

void TesseractTextRecognizer::recognize(const QImage &image, Done done)
{
    auto *process = new QProcess(this);
    process->setProcessEnvironment(m_environment);
    process->setStandardErrorFile(QProcess::nullDevice());

    auto pending = std::make_shared<Done>(std::move(done));
    const QSize size = image.size();
    const auto endOnce = [process, pending, size](const std::optional<QString> &failure) {
        if (!*pending) return;
        const Done call = std::exchange(*pending, nullptr);
        process->disconnect();
        process->deleteLater();
        if (failure) return call({QString(), failure});

        const QByteArray answer = process->readAllStandardOutput();
        if (process->exitStatus() != QProcess::NormalExit)
            return call({QString(), u"le moteur de reconnaissance de texte s’est arrete"_s});
        if (process->exitCode() != 0) {
            const QString message =
                QJsonDocument::fromJson(answer).object().value(u"error"_s).toString();
            return call({QString(), message.isEmpty()
                                        ? u"le moteur de reconnaissance de texte a echoue"_s
                                        : message});
        }
        const std::optional<QList<OCRFragment>> fragments = parseLines(answer, size);
        if (!fragments)
            return call({QString(), u"reponse illisible du moteur de reconnaissance de texte"_s});
        call({OCRTextAssembler::assemble(*fragments), std::nullopt});
    };
    connect(process, &QProcess::errorOccurred, this,
            [this, process, endOnce](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                const QString failure =
                    u"impossible de lancer ondrel-ocr (%1)"_s.arg(process->errorString());
                // Qt may report this from within start().
                QTimer::singleShot(0, this, [endOnce, failure] { endOnce(failure); });
            });
    connect(process, &QProcess::finished, this, [endOnce] { endOnce(std::nullopt); });

    process->start(m_helperPath, {});
    if (!process->isOpen()) return;
    process->write(pgm(image));
    process->closeWriteChannel();
}
