#include "core/notes/NoteFoldCache.h"

#include "core/notes/Note.h"

const FoldedText &NoteFoldCache::fold(const Note &note)
{
    Entry &entry = m_entries[note.id];
    // Shared data is the same text: the cache's reference makes any change to
    // the note's string detach it. Otherwise compare, and share the note's
    // data from then on, so that the next keystroke needs no comparison.
    if (entry.text.constData() != note.text.constData() || entry.text.size() != note.text.size()) {
        if (entry.text != note.text) entry.folded = FoldedText(note.text);
        entry.text = note.text;
    }
    entry.generation = m_generation;
    return entry.folded;
}

void NoteFoldCache::retainOnly(const QList<Note> &notes)
{
    ++m_generation;
    qsizetype kept = 0;
    for (const Note &note : notes) {
        const auto it = m_entries.find(note.id);
        if (it != m_entries.end()) {
            it->generation = m_generation;
            ++kept;
        }
    }
    if (kept == m_entries.size()) return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->generation != m_generation)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
