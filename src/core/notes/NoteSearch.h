#pragma once

#include "core/notes/NoteSearchResult.h"

#include <QList>
#include <QStringView>

struct Note;
class NoteFoldCache;

// Finds the notes that hold every word of a query, in any order, ignoring
// letter case and accents; newest note first, at most `limit` results. An
// empty query lists every non-blank note with its first line.
namespace NoteSearch {

QList<NoteSearchResult> search(QStringView query, const QList<Note> &notes, qsizetype limit);

// The same, reusing the folded texts kept in `folds` (entries of notes that
// are gone are dropped).
QList<NoteSearchResult> search(QStringView query, const QList<Note> &notes, qsizetype limit,
                               NoteFoldCache &folds);

} // namespace NoteSearch
