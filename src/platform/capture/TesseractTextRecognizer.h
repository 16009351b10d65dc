#pragma once

#include "core/desktop/OCRFragment.h"
#include "platform/TextRecognizer.h"

#include <QList>
#include <QObject>
#include <QProcessEnvironment>

#include <memory>

// Recognition by Tesseract in the ondrel-ocr helper program, one run per
// image: the engine (about 60 MB and 34 libraries) never enters the
// application, and all of it is given back when the run ends. prepare()
// starts the helper, which loads its models (the larger part of the time)
// while the user chooses the area. The image goes to the helper as 8-bit
// gray; its lines come back with pixel boxes and are assembled here into
// lines and paragraphs.
class TesseractTextRecognizer final : public QObject, public TextRecognizer {
    Q_OBJECT
public:
    // Runs the ondrel-ocr program that sits next to the application.
    explicit TesseractTextRecognizer(QObject *parent = nullptr);
    // Runs the helper at `helperPath`.
    explicit TesseractTextRecognizer(const QString &helperPath, QObject *parent = nullptr);

    void prepare() override;
    void release() override;
    void recognize(const QImage &image, Done done) override;

    // The fragments of a helper's successful answer for an image of
    // `imageSize`, with boxes normalised to the image and the origin at the
    // lower-left corner; none when the answer is malformed.
    static std::optional<QList<OCRFragment>> parseLines(const QByteArray &answer,
                                                        const QSize &imageSize);

private:
    struct Run;

    std::shared_ptr<Run> startRun();
    static void end(const std::shared_ptr<Run> &endedRun);
    static void deliver(const std::shared_ptr<Run> &run);

    QString m_helperPath;
    QProcessEnvironment m_environment;
    std::shared_ptr<Run> m_prepared;
};
