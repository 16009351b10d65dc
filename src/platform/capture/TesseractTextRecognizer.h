#pragma once

#include "core/desktop/OcrFragment.h"
#include "platform/TextRecognizer.h"

#include <QList>
#include <QObject>
#include <QProcessEnvironment>

#include <chrono>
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
    // Runs the application's ondrel-ocr program (see helperPath()).
    explicit TesseractTextRecognizer(QObject *parent = nullptr);
    // Runs the helper at `helperPath`.
    explicit TesseractTextRecognizer(const QString &helperPath, QObject *parent = nullptr);

    // Where the application's helper is: beside the program in a build
    // tree, in the private programs' folder of its installation otherwise.
    static QString helperPath();

    void prepare() override;
    void release() override;
    void recognize(const QImage &image, Done done) override;

    // How long a helper may take from the moment it is given an image, or
    // told that none follows, to its end; past that it is killed and the
    // recognition fails. Recognising a full screen takes well under a second
    // on 2 cores: the default leaves room for a slow or busy machine.
    static constexpr std::chrono::milliseconds defaultDeadline{30000};
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    // The fragments of a helper's successful answer for an image of
    // `imageSize`, with boxes normalised to the image and the origin at the
    // lower-left corner; none when the answer is malformed.
    static std::optional<QList<OcrFragment>> parseLines(const QByteArray &answer,
                                                        const QSize &imageSize);

private:
    struct Run;

    std::shared_ptr<Run> startRun();
    void startDeadline(const std::shared_ptr<Run> &run);
    static void end(const std::shared_ptr<Run> &endedRun);
    static void deliver(const std::shared_ptr<Run> &run);

    QString m_helperPath;
    QProcessEnvironment m_environment;
    std::shared_ptr<Run> m_prepared;
    std::chrono::milliseconds m_deadline = defaultDeadline;
};
