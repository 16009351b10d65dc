// Note search over arbitrary notes and queries: ranges stay inside the note
// and the snippet, the highlighted part of the snippet is the matched text,
// and the cached search answers as the uncached one.
#include "core/notes/Note.h"
#include "core/notes/NoteFoldCache.h"
#include "core/notes/NoteSearch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-16 as it stands: the query, then the notes, separated by U+0000.
    QString all(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(all.data(), data, (size / 2) * 2);
    QStringList parts = all.split(QChar(0));
    const QString query = parts.takeFirst();
    QList<Note> notes;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    for (qsizetype i = 0; i < parts.size(); ++i)
        notes.append(Note(QUuid(uint(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), parts[i], at));

    const auto results = NoteSearch::search(query, notes, 5);
    for (const NoteSearchResult &r : results) {
        if (r.noteIndex < 0 || r.noteIndex >= notes.size()) std::abort();
        const QString &text = notes[r.noteIndex].text;
        if (r.match.location < 0 || r.match.length < 0 || r.match.end() > text.size()) std::abort();
        if (r.snippetMatch) {
            const TextRange s = *r.snippetMatch;
            if (s.location < 0 || s.length < 1 || s.end() > r.snippet.size()) std::abort();
            if (QStringView(r.snippet).sliced(s.location, s.length) !=
                QStringView(text).sliced(r.match.location, s.length))
                std::abort();
        }
    }
    NoteFoldCache folds;
    if (NoteSearch::search(query, notes, 5, folds) != results) std::abort();
    return 0;
}
