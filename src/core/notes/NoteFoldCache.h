#pragma once

#include "core/text/FoldedText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

struct Note;

// The folded texts of the notes, kept between searches so that a keystroke in
// the search field does not refold every note. An entry is keyed by the note's
// id and used only while the note's text is the one it was folded from (a
// modification time could be shared by two edits).
class NoteFoldCache {
public:
    // The folded text of the note, refolded when its text changed.
    const FoldedText &fold(const Note &note);

    // Drops the entries of notes that are not in the list.
    void retainOnly(const QList<Note> &notes);

    qsizetype size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        QString text; // shares the note's data while it is unchanged
        FoldedText folded;
        quint64 generation = 0;
    };
    QHash<QUuid, Entry> m_entries;
    quint64 m_generation = 0;
};
