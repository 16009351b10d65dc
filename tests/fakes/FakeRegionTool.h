#pragma once

#include "platform/RegionTool.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

// A screenshot tool the test scripts. Each selection ends on the next turn
// of the event loop, or when the test calls finish() while `holds` is set:
// it writes `image` to the path it was given (nothing when none: the user
// cancelled), then reports `failure` (none: the tool ran).
class FakeRegionTool final : public QObject, public RegionTool {
    Q_OBJECT
public:
    void selectArea(const QString &imagePath, Done done) override;
    // Ends the selection in progress.
    void finish();
    bool isSelecting() const { return bool(m_done); }

    std::optional<QByteArray> image;
    std::optional<QString> failure;
    bool holds = false;
    // The paths of every selection, in order.
    QStringList imagePaths;

private:
    Done m_done;
};
