/*
 * Turns touchpad wheel events into the began, changed and ended phases a SwipeTracker expects.
 * feed() uses each event's timestamp to decide whether the event opens a gesture, ends a stale one
 * first, and restarts the single-shot quiet timer. The timer's timeout calls endGesture(). Both
 * paths share the in-gesture flag, so a gesture is ended only once, whichever path notices the
 * quiet first.
 */
#include "app/editor/SwipeSynthesizer.h"

#include <QInputDevice>
#include <QPointingDevice>
#include <QWheelEvent>

SwipeSynthesizer::SwipeSynthesizer(QObject *parent) : QObject(parent), m_tracker(70, 6)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, &SwipeSynthesizer::endGesture);
}

bool SwipeSynthesizer::isTouchpad(const QWheelEvent &event)
{
    const QPointingDevice *device = event.pointingDevice();
    return (device && device->type() == QInputDevice::DeviceType::TouchPad) ||
           !event.pixelDelta().isNull();
}

QPointF SwipeSynthesizer::distance(const QWheelEvent &event)
{
    if (!event.pixelDelta().isNull()) return QPointF(event.pixelDelta());
    // Angle deltas come in eighths of a degree, so a usual notch of 120 gives 15.
    return QPointF(event.angleDelta()) / 8.0;
}

SwipeTracker::Output SwipeSynthesizer::feed(const QWheelEvent &event)
{
    if (!isTouchpad(event)) return {};
    const quint64 now = event.timestamp();
    // A quiet gap (or a clock that went back) ends the previous gesture even
    // when the timer has not fired yet, as when the event loop was busy.
    const bool begins = !m_inGesture || !m_lastTimestamp || now < *m_lastTimestamp ||
                        now - *m_lastTimestamp >= quint64(quietMilliseconds);
    // Closing the stale gesture first keeps the tracker from seeing began while a gesture is still
    // open.
    if (begins && m_inGesture) m_tracker.feed(SwipeTracker::Phase::ended, 0, 0);
    m_inGesture = true;
    m_lastTimestamp = now;
    m_quiet.start();

    const QPointF d = distance(event);
    const double dx = event.inverted() ? d.x() : -d.x();
    return m_tracker.feed(begins ? SwipeTracker::Phase::began : SwipeTracker::Phase::changed, dx,
                          d.y());
}

void SwipeSynthesizer::endGesture()
{
    m_quiet.stop();
    if (!m_inGesture) return;
    m_inGesture = false;
    m_tracker.feed(SwipeTracker::Phase::ended, 0, 0);
}
