#pragma once

#include <QHash>
#include <QtGlobal>

// Tells a held key's autorepeat from real presses. The X server repeats a
// grabbed key as a release and a press carrying the same time stamp, so a
// press whose time equals the preceding release's time for the same key is a
// repeat.
class KeyRepeatFilter {
public:
    void keyReleased(quint32 keyCode, quint32 time);
    // True when this press repeats the key's preceding release; either way the
    // release is used up.
    bool isRepeat(quint32 keyCode, quint32 time);

private:
    QHash<quint32, quint32> m_lastRelease;
};
