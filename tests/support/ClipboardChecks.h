#pragma once

#include "core/desktop/ClipboardHistory.h"

#include <QStringList>

namespace ClipboardChecks {

// The entries' texts, in their order.
inline QStringList texts(const QList<ClipboardEntry> &entries)
{
    QStringList out;
    for (const ClipboardEntry &e : entries)
        out << e.text;
    return out;
}

inline QStringList texts(const ClipboardHistory &history)
{
    return texts(history.entries());
}

} // namespace ClipboardChecks
