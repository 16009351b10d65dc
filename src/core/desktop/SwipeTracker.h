#pragma once

#include <optional>
#include <variant>

enum class SwipeDirection { older, newer };

// Turns the scroll events of one two-finger gesture into at most one
// horizontal swipe. The direction is decided once, after the fingers have
// travelled lockDistance (horizontal plus vertical, absolute); a horizontal
// gesture fires when its horizontal travel reaches threshold and swallows its
// events, a vertical one passes through. No clock, no platform calls.
class SwipeTracker {
public:
    // `none`: an event outside a gesture, for which the caller has no phase.
    enum class Phase { began, changed, ended, none };

    struct Output {
        bool consumed = false; // belongs to a horizontal gesture: do not scroll
        std::optional<SwipeDirection> swipe;

        friend bool operator==(const Output &, const Output &) = default;
    };

    SwipeTracker(double threshold, double lockDistance)
        : m_threshold(threshold), m_lockDistance(lockDistance)
    {}

    double threshold() const { return m_threshold; }
    double lockDistance() const { return m_lockDistance; }

    Output feed(Phase phase, double dx, double dy);

private:
    struct Idle {};
    struct Undecided {
        double dx = 0;
        double dy = 0;
    };
    struct Horizontal {
        double dx = 0; // travel since the lock, including the travel that led to it
        bool fired = false;
    };
    struct Vertical {};

    Output accumulate(double dx, double dy);

    double m_threshold;
    double m_lockDistance;
    std::variant<Idle, Undecided, Horizontal, Vertical> m_state;
};
