#include "fakes/FakeTextRecognizer.h"

#include <QTimer>

void FakeTextRecognizer::prepare()
{
    ++prepareCount;
    isPrepared = true;
}

void FakeTextRecognizer::release()
{
    isPrepared = false;
}

void FakeTextRecognizer::recognize(const QImage &image, Done done)
{
    isPrepared = false;
    images << image;
    QTimer::singleShot(0, this, [this, done = std::move(done)] { done(result); });
}
