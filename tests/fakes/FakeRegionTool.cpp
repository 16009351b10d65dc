#include "fakes/FakeRegionTool.h"

#include <QFile>
#include <QTimer>

void FakeRegionTool::selectArea(const QString &imagePath, Done done)
{
    imagePaths << imagePath;
    m_done = std::move(done);
    if (!holds) QTimer::singleShot(0, this, &FakeRegionTool::finish);
}

void FakeRegionTool::finish()
{
    const Done done = std::exchange(m_done, nullptr);
    if (!done) return;
    if (image) {
        QFile file(imagePaths.last());
        if (file.open(QIODevice::WriteOnly)) file.write(*image);
    }
    done(failure);
}
