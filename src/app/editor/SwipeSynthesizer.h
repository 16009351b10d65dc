#pragma once

#include "core/desktop/SwipeTracker.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <optional>

class QWheelEvent;

// Gives touchpad scrolling the gesture phases that X11 leaves out, around a
// SwipeTracker: the first touchpad event after a quiet time (judged on the
// events' own timestamps) begins a gesture, and a timer ends it after the
// same quiet time. Events of other devices (wheel mice) never reach the
// tracker.
class SwipeSynthesizer : public QObject {
    Q_OBJECT

public:
    static constexpr int quietMilliseconds = 200;

    explicit SwipeSynthesizer(QObject *parent = nullptr);

    // A touchpad event: from a touchpad device, or carrying a pixel delta.
    static bool isTouchpad(const QWheelEvent &event);
    // Its travel in pixels: the pixel delta when set, else the angle delta
    // in eighths of a degree.
    static QPointF distance(const QWheelEvent &event);

    // Feeds one wheel event. Not a touchpad event: an empty output, and the
    // event scrolls as usual. The horizontal travel is negated unless the
    // event says its direction is inverted, so that moving the fingers to
    // the right means "older" when the desktop scrolls the traditional way.
    SwipeTracker::Output feed(const QWheelEvent &event);

    bool isInGesture() const { return m_inGesture; }
    // Ends the current gesture now; the quiet timer calls it.
    void endGesture();

private:
    SwipeTracker m_tracker;
    QTimer m_quiet;
    bool m_inGesture = false;
    std::optional<quint64> m_lastTimestamp;
};
