#pragma once

#include "platform/TextRecognizer.h"

#include <QList>
#include <QObject>

// A recogniser that answers `result` for every image, on the next turn of
// the event loop. It keeps the images it was given and whether a prepare()
// is still outstanding, that is neither used by a recognition nor released.
class FakeTextRecognizer final : public QObject, public TextRecognizer {
    Q_OBJECT
public:
    void prepare() override;
    void release() override;
    void recognize(const QImage &image, Done done) override;

    Result result;
    QList<QImage> images;
    int prepareCount = 0;
    bool isPrepared = false;
};
