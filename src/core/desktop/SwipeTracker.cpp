/*
 * A small state machine over Idle, Undecided, Horizontal and Vertical: feed() maps each event's
 * phase onto it, and accumulate() advances it.
 */
#include "core/desktop/SwipeTracker.h"

#include <cmath>

SwipeTracker::Output SwipeTracker::feed(Phase phase, double dx, double dy)
{
    switch (phase) {
    case Phase::began:
        // A new gesture discards whatever state the last one left.
        m_state = Undecided{};
        return accumulate(dx, dy);
    case Phase::changed:
        return accumulate(dx, dy);
    case Phase::ended: {
        const bool horizontal = std::holds_alternative<Horizontal>(m_state);
        m_state = Idle{};
        // Only a horizontal gesture swallows its end event, and an end event never fires a swipe.
        return Output{horizontal, std::nullopt};
    }
    case Phase::none:
        break;
    }
    return Output{};
}

SwipeTracker::Output SwipeTracker::accumulate(double dx, double dy)
{
    if (auto *undecided = std::get_if<Undecided>(&m_state)) {
        const double sx = undecided->dx + dx;
        const double sy = undecided->dy + dy;
        if (std::abs(sx) + std::abs(sy) < m_lockDistance) {
            m_state = Undecided{sx, sy};
            return Output{};
        }
        // Strictly more than 1.5 times: sx 9, sy 5 is horizontal; sx 6, sy 4 is vertical.
        if (std::abs(sx) > 1.5 * std::abs(sy)) {
            m_state = Horizontal{};
            // Replays the summed travel, so the event that locks the direction may also fire.
            return accumulate(sx, 0);
        }
        m_state = Vertical{};
        return Output{};
    }
    if (auto *horizontal = std::get_if<Horizontal>(&m_state)) {
        horizontal->dx += dx;
        Output out{true, std::nullopt};
        if (!horizontal->fired && std::abs(horizontal->dx) >= m_threshold) {
            out.swipe = horizontal->dx > 0 ? SwipeDirection::older : SwipeDirection::newer;
            horizontal->fired = true;
        }
        return out;
    }
    // Idle or vertical: movement without a gesture, or the rest of a vertical one.
    return Output{};
}
