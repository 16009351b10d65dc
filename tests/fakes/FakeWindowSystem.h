#pragma once

#include "platform/WindowSystem.h"

#include <QList>

class QWindow;

// Records what the panel asked of the window manager.
class FakeWindowSystem final : public WindowSystem {
public:
    struct StateCall {
        QWindow *window = nullptr;
        bool skipTaskbar = false;
        bool blur = false;
    };

    void applyPanelState(QWindow &window, bool skipTaskbar, bool blur) override;
    void activate(QWindow &window, quint32 timestamp) override;
    bool isCompositing() const override { return compositing; }
    std::optional<bool> hasInputFocus(QWindow &) const override { return inputFocus; }

    bool compositing = false;
    // None: the answer is Qt's own.
    std::optional<bool> inputFocus;
    QList<StateCall> stateCalls;
    QList<quint32> activations;
};
