/*
 * Remembers the last release time for each key code and compares the next press of that key
 * against it, consuming the entry.
 */
#include "platform/x11/KeyRepeatFilter.h"

void KeyRepeatFilter::keyReleased(quint32 keyCode, quint32 time)
{
    m_lastRelease.insert(keyCode, time);
}

bool KeyRepeatFilter::isRepeat(quint32 keyCode, quint32 time)
{
    const auto it = m_lastRelease.constFind(keyCode);
    if (it == m_lastRelease.cend()) return false;
    const bool repeat = *it == time;
    m_lastRelease.erase(it);
    return repeat;
}
