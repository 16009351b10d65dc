#pragma once

#include "app/editor/EditorText.h"

#include <QList>
#include <QSet>

// The start offsets of the .env lines whose values stay visible. Edits move
// them with the text.
class RevealedLines {
public:
    const QSet<qsizetype> &starts() const { return m_starts; }
    bool isEmpty() const { return m_starts.isEmpty(); }
    // Takes `starts`; returns the starts that were in one set only.
    QList<qsizetype> set(const QSet<qsizetype> &starts);
    void clear() { m_starts.clear(); }
    // A line that starts where the edit starts keeps its start; one that
    // starts inside the removed text is gone.
    void follow(const EditorText::Edit &edit);

private:
    QSet<qsizetype> m_starts;
};
