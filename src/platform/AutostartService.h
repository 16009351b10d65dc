#pragma once

#include <QString>

// Whether the desktop session starts the application at login, and the means
// to change it.
class AutostartService {
public:
    // The session's view of the registration. On a Linux session an entry is
    // either there and active or not: requiresApproval and notFound exist for
    // sessions that ask the user or cannot find the application.
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    AutostartService() = default;
    AutostartService(const AutostartService &) = delete;
    AutostartService &operator=(const AutostartService &) = delete;
    virtual ~AutostartService() = default;

    // Read afresh at each call: the user may change the entry outside.
    virtual Status status() const = 0;
    // Registers (on) or removes (off) the entry; false with the French cause
    // in *error on failure.
    virtual bool setRegistered(bool on, QString *error) = 0;
};
