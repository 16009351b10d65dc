/*
 * Keeps the note list and the current index consistent across navigation, editing, creation,
 * deletion and a one-step undo of deletion. Leaving a note goes through move, which removes the
 * note being left when it is blank. Operations that append or insert a note set the index
 * themselves, after dropping a blank current note or declining to leave it.
 */
#include "core/notes/NoteStack.h"

#include <algorithm>

NoteStack::NoteStack(QList<Note> notes, const std::optional<QUuid> &currentId)
    : m_notes(std::move(notes))
{
    if (m_notes.isEmpty()) {
        m_notes.append(Note::fresh(QDateTime::currentDateTimeUtc()));
        return;
    }
    m_currentIndex = m_notes.size() - 1;
    if (currentId) {
        for (qsizetype i = 0; i < m_notes.size(); ++i) {
            if (m_notes.at(i).id == *currentId) {
                m_currentIndex = i;
                break;
            }
        }
    }
    removeBlankNotesExceptCurrent();
}

void NoteStack::removeBlankNotesExceptCurrent()
{
    const QUuid currentId = current().id;
    // Check before erasing so that a list without blank notes is never detached.
    const auto blankOther = [&](const Note &n) { return n.id != currentId && n.isBlank(); };
    if (std::any_of(m_notes.cbegin(), m_notes.cend(), blankOther)) m_notes.removeIf(blankOther);
    // Removal shifts positions, so the index is found again by id; the current note is never
    // removed, so the search finds it.
    m_currentIndex = m_notes.size() - 1;
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i).id == currentId) {
            m_currentIndex = i;
            break;
        }
    }
}

void NoteStack::move(qsizetype target)
{
    if (target == m_currentIndex) return;
    // A lone blank note is kept so the list never empties. Removing an older note shifts the
    // target down: with current 1 blank and target 3, the target becomes 2.
    if (current().isBlank() && m_notes.size() > 1) {
        m_notes.removeAt(m_currentIndex);
        if (m_currentIndex < target) --target;
    }
    m_currentIndex = target;
}

void NoteStack::updateCurrentText(const QString &text, const QDateTime &now)
{
    if (current().text == text) return;
    Note &note = m_notes[m_currentIndex];
    note.text = text;
    note.modifiedAt = now;
}

void NoteStack::goOlder()
{
    if (m_currentIndex > 0) move(m_currentIndex - 1);
}

void NoteStack::goNewer(const QDateTime &now)
{
    if (!isAtNewest()) {
        move(m_currentIndex + 1);
        return;
    }
    if (current().isBlank()) return;
    m_notes.append(Note::fresh(now));
    m_currentIndex = m_notes.size() - 1;
}

void NoteStack::jumpToNewest()
{
    move(m_notes.size() - 1);
}

bool NoteStack::select(const QUuid &id)
{
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i).id == id) {
            move(i);
            return true;
        }
    }
    return false;
}

void NoteStack::newNote(const QDateTime &now)
{
    // A blank newest note is reused instead of adding a second blank one.
    if (m_notes.constLast().isBlank()) {
        move(m_notes.size() - 1);
        return;
    }
    if (current().isBlank()) m_notes.removeAt(m_currentIndex);
    m_notes.append(Note::fresh(now));
    m_currentIndex = m_notes.size() - 1;
}

void NoteStack::deleteCurrent()
{
    const qsizetype index = m_currentIndex;
    Note removed = m_notes.takeAt(index);
    if (!removed.isBlank()) m_lastDeleted = DeletedNote{std::move(removed), index};
    if (m_notes.isEmpty()) {
        m_notes.append(Note::fresh(QDateTime::currentDateTimeUtc()));
        m_currentIndex = 0;
        return;
    }
    // Deleting the newest note shows the new newest; otherwise the next newer note, which slid
    // into this index, is shown.
    m_currentIndex = std::min(index, m_notes.size() - 1);
}

void NoteStack::restoreLastDeleted()
{
    if (!m_lastDeleted) return;
    DeletedNote restored = std::move(*m_lastDeleted);
    m_lastDeleted.reset();
    // The blank current note goes, even when it is the only one: the restored
    // note takes its place.
    if (current().isBlank()) m_notes.removeAt(m_currentIndex);
    // Clamped because the list may have shrunk since the deletion: a note taken from index 5 of a
    // list that now holds 3 goes to index 3.
    const qsizetype position = std::min(restored.index, m_notes.size());
    m_notes.insert(position, std::move(restored.note));
    m_currentIndex = position;
}
