#include "fakes/FakeWindowSystem.h"

void FakeWindowSystem::applyPanelState(QWindow &window, bool skipTaskbar, bool blur)
{
    stateCalls.append({&window, skipTaskbar, blur});
}

void FakeWindowSystem::activate(QWindow &, quint32 timestamp)
{
    activations.append(timestamp);
}
