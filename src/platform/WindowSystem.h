#pragma once

#include <QtGlobal>

#include <optional>

class QWindow;

// What the note panel asks of the window manager beyond Qt's own window
// handling. Every call addresses the window's current native window, read at
// the moment of the call: Qt replaces it after some flag changes.
class WindowSystem {
public:
    WindowSystem() = default;
    WindowSystem(const WindowSystem &) = delete;
    WindowSystem &operator=(const WindowSystem &) = delete;
    virtual ~WindowSystem() = default;

    // After each map of the window: on every desktop, sticky, out of the
    // taskbar when `skipTaskbar`, and blurred behind when `blur`. Window
    // managers drop this state when a window is hidden.
    virtual void applyPanelState(QWindow &window, bool skipTaskbar, bool blur) = 0;
    // Asks the window manager to activate the window on behalf of the user;
    // `timestamp` is the triggering event's server time (0: none known).
    virtual void activate(QWindow &window, quint32 timestamp) = 0;
    // Whether a compositor runs: without one, translucent windows show black.
    virtual bool isCompositing() const = 0;
    // Whether the window holds the keyboard focus by the display server's
    // own account, now; none when the window system cannot tell. Qt learns
    // of a focus change only with the next batch of events it handles.
    virtual std::optional<bool> hasInputFocus(QWindow &window) const = 0;
};
