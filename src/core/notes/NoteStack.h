#pragma once

#include "core/notes/DeletedNote.h"
#include "core/notes/Note.h"

#include <QList>

#include <optional>

// Every note, oldest first, the index of the note on show and the last deleted
// note. Invariants after every operation: the list is never empty, the index is
// valid, at most one note is blank and a blank note is always the current one;
// the remembered deleted note was not blank.
//
// A value: the list is implicitly shared, so copies are cheap and an edit
// detaches it at most once.
class NoteStack {
public:
    // From stored notes (oldest first) and the id of the note to show; without
    // a matching id the newest note is shown. Blank notes other than the
    // current one are dropped. Given no notes, one blank note stamped with the
    // system clock.
    explicit NoteStack(QList<Note> notes = {},
                       const std::optional<QUuid> &currentId = std::nullopt);

    const QList<Note> &notes() const { return m_notes; }
    qsizetype currentIndex() const { return m_currentIndex; }
    const std::optional<DeletedNote> &lastDeleted() const { return m_lastDeleted; }

    const Note &current() const { return m_notes.at(m_currentIndex); }
    qsizetype count() const { return m_notes.size(); }
    bool isAtNewest() const { return m_currentIndex == m_notes.size() - 1; }
    bool canGoOlder() const { return m_currentIndex > 0; }
    // At the newest note, going newer starts a fresh note unless it is blank.
    bool canGoNewer() const { return !isAtNewest() || !current().isBlank(); }

    // Stamps modifiedAt only when the text differs.
    void updateCurrentText(const QString &text, const QDateTime &now);
    void goOlder();
    void goNewer(const QDateTime &now);
    void jumpToNewest();
    // False, and nothing changes, when no note has the id.
    bool select(const QUuid &id);
    // Reuses a blank newest note; otherwise drops a blank current note and
    // appends a fresh one.
    void newNote(const QDateTime &now);
    // Remembers the removed note unless it was blank; a stack left empty gets
    // one fresh note stamped with the system clock.
    void deleteCurrent();
    void restoreLastDeleted();

    friend bool operator==(const NoteStack &, const NoteStack &) = default;

private:
    // Leaves the current note for `target`, dropping it when it is blank.
    void move(qsizetype target);
    void removeBlankNotesExceptCurrent();

    QList<Note> m_notes;
    qsizetype m_currentIndex = 0;
    std::optional<DeletedNote> m_lastDeleted;
};
