#include "fakes/FakeAutostartService.h"

bool FakeAutostartService::setRegistered(bool on, QString *error)
{
    calls << on;
    if (!failure.isEmpty()) {
        if (error) *error = failure;
        return false;
    }
    current = nextStatus.value_or(on ? Status::enabled : Status::notRegistered);
    return true;
}
