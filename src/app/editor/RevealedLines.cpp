/*
 * Tracks the revealed line starts: set() swaps in a new set and returns the starts in only one of
 * the two sets, and follow() shifts each start by an edit's net length.
 */
#include "app/editor/RevealedLines.h"

QList<qsizetype> RevealedLines::set(const QSet<qsizetype> &starts)
{
    QList<qsizetype> changed;
    for (const qsizetype start : std::as_const(m_starts)) {
        if (!starts.contains(start)) changed.append(start);
    }
    for (const qsizetype start : starts) {
        if (!m_starts.contains(start)) changed.append(start);
    }
    m_starts = starts;
    return changed;
}

void RevealedLines::follow(const EditorText::Edit &edit)
{
    if (m_starts.isEmpty()) return;
    QSet<qsizetype> moved;
    for (const qsizetype start : std::as_const(m_starts)) {
        // For example, with from 10, removed 3 and added 5: start 10 stays, 11 and 12 are dropped,
        // and 13 becomes 15.
        if (start <= edit.from)
            moved.insert(start);
        else if (start >= edit.from + edit.removed)
            moved.insert(start + edit.added - edit.removed);
    }
    m_starts = std::move(moved);
}
