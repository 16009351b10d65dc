#include "platform/capture/TesseractTextRecognizer.h"

#include "core/desktop/OcrTextAssembler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <cstring>

using namespace Qt::StringLiterals;

// One run of the helper. It may end (fail to start, crash, or report that
// its models are missing) before recognize() gives it an image and a `done`.
struct TesseractTextRecognizer::Run {
    QProcess *process = nullptr;
    Done done;
    QSize size;
    std::optional<QString> launchFailure;
    bool ended = false;
    bool released = false;
    bool timedOut = false;
};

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
    : TesseractTextRecognizer(helperPath(), parent)
{}

QString TesseractTextRecognizer::helperPath()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(u"ondrel-ocr"_s);
    if (QFileInfo(beside).isExecutable()) return beside;
    // When it is missing there too, starting it reports the installed path.
    return QDir::cleanPath(programDir.filePath(QStringLiteral(ONDREL_HELPER_DIR "/ondrel-ocr")));
}

TesseractTextRecognizer::TesseractTextRecognizer(const QString &helperPath, QObject *parent)
    : QObject(parent), m_helperPath(helperPath),
      m_environment(QProcessEnvironment::systemEnvironment())
{
    // The engine's OpenMP threads only slow one small image down.
    if (!m_environment.contains(u"OMP_THREAD_LIMIT"_s))
        m_environment.insert(u"OMP_THREAD_LIMIT"_s, u"1"_s);
}

std::optional<QList<OcrFragment>> TesseractTextRecognizer::parseLines(const QByteArray &answer,
                                                                      const QSize &imageSize)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    const QJsonValue lines = document.object().value(u"lines"_s);
    if (!lines.isArray() || imageSize.isEmpty()) return std::nullopt;
    const double width = imageSize.width();
    const double height = imageSize.height();
    QList<OcrFragment> fragments;
    for (const QJsonValue &value : lines.toArray()) {
        const QJsonValue text = value[u"text"_s];
        const QJsonArray box = value[u"box"_s].toArray();
        if (!text.isString() || box.size() != 4) return std::nullopt;
        const double left = box[0].toDouble(), top = box[1].toDouble();
        const double right = box[2].toDouble(), bottom = box[3].toDouble();
        fragments << OcrFragment{text.toString(),
                                 QRectF(left / width, 1.0 - bottom / height, (right - left) / width,
                                        (bottom - top) / height)};
    }
    return fragments;
}

void TesseractTextRecognizer::prepare()
{
    if (!m_prepared) m_prepared = startRun();
}

void TesseractTextRecognizer::release()
{
    const std::shared_ptr<Run> run = std::exchange(m_prepared, nullptr);
    if (!run) return;
    run->released = true;
    // An empty input ends the helper once its models are loaded.
    if (run->ended) {
        run->process->deleteLater();
        return;
    }
    run->process->closeWriteChannel();
    // A helper stuck in loading its models would otherwise stay for good.
    startDeadline(run);
}

void TesseractTextRecognizer::recognize(const QImage &image, Done done)
{
    const std::shared_ptr<Run> run = m_prepared ? std::exchange(m_prepared, nullptr) : startRun();
    run->done = std::move(done);
    run->size = image.size();
    if (run->ended) {
        QTimer::singleShot(0, this, [run] { deliver(run); });
        return;
    }
    if (!run->process->isOpen()) return; // its launch failure is on its way
    run->process->write(pgm(image));
    run->process->closeWriteChannel();
    startDeadline(run);
}

void TesseractTextRecognizer::startDeadline(const std::shared_ptr<Run> &run)
{
    // Tied to the process, which goes away once the run ended; the weak
    // pointer keeps the run's lifetime in the connections' hands.
    QTimer::singleShot(m_deadline, run->process, [weak = std::weak_ptr<Run>(run)] {
        const std::shared_ptr<Run> hung = weak.lock();
        if (!hung || hung->ended) return;
        hung->timedOut = true;
        // finished() follows and ends the run.
        hung->process->kill();
    });
}

std::shared_ptr<TesseractTextRecognizer::Run> TesseractTextRecognizer::startRun()
{
    auto run = std::make_shared<Run>();
    auto *process = new QProcess(this);
    run->process = process;
    process->setProcessEnvironment(m_environment);
    process->setStandardErrorFile(QProcess::nullDevice());

    // A program that cannot start emits errorOccurred(FailedToStart) and never
    // finished; a crash emits errorOccurred(Crashed) and then finished. Either
    // way the run ends once. The run is held by these connections until then.
    connect(process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        run->launchFailure =
            u"impossible de lancer ondrel-ocr (%1)"_s.arg(run->process->errorString());
        // Qt may report this from within start().
        QTimer::singleShot(0, this, [run] { end(run); });
    });
    connect(process, &QProcess::finished, this, [run] { end(run); });
    process->start(m_helperPath, {});
    return run;
}

void TesseractTextRecognizer::end(const std::shared_ptr<Run> &endedRun)
{
    // `endedRun` may be a capture of a connection that is dropped below.
    const std::shared_ptr<Run> run = endedRun;
    if (run->ended) return;
    run->ended = true;
    // Drops the connections' hold on the run: whoever holds it now delivers.
    run->process->disconnect();
    if (run->released)
        run->process->deleteLater();
    else if (run->done)
        deliver(run);
}

void TesseractTextRecognizer::deliver(const std::shared_ptr<Run> &run)
{
    QProcess *process = run->process;
    process->deleteLater();
    const Done done = std::exchange(run->done, nullptr);
    if (!done) return;
    if (run->launchFailure) return done({QString(), run->launchFailure});

    const QByteArray answer = process->readAllStandardOutput();
    if (run->timedOut)
        return done({QString(), u"le moteur de reconnaissance de texte ne répond pas"_s});
    if (process->exitStatus() != QProcess::NormalExit)
        return done({QString(), u"le moteur de reconnaissance de texte s’est arrêté"_s});
    if (process->exitCode() != 0) {
        const QString message =
            QJsonDocument::fromJson(answer).object().value(u"error"_s).toString();
        return done({QString(), message.isEmpty()
                                    ? u"le moteur de reconnaissance de texte a échoué"_s
                                    : message});
    }
    const std::optional<QList<OcrFragment>> fragments = parseLines(answer, run->size);
    if (!fragments)
        return done({QString(), u"réponse illisible du moteur de reconnaissance de texte"_s});
    done({OcrTextAssembler::assemble(*fragments), std::nullopt});
}
