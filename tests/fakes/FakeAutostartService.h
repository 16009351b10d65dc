#pragma once

#include "platform/AutostartService.h"

#include <QList>
#include <QString>

#include <optional>

// A session whose answers the test chooses: setRegistered records the call
// and then reports `nextStatus` (or fails with `failure` when it is set).
class FakeAutostartService final : public AutostartService {
public:
    Status status() const override { return current; }
    bool setRegistered(bool on, QString *error) override;

    Status current = Status::notRegistered;
    // What the session reports after a successful call; by default the
    // requested state.
    std::optional<Status> nextStatus;
    QString failure;
    QList<bool> calls;
};
