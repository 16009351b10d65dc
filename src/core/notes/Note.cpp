/*
 * Builds notes and decides whether a note's text is blank by testing the first code point of each
 * grapheme cluster.
 */
#include "core/notes/Note.h"

#include "core/text/CharClass.h"
#include "core/text/GraphemeCursor.h"

Note::Note(const QUuid &id, QString text, const QDateTime &createdAt,
           const std::optional<QDateTime> &modifiedAt)
    : id(id), text(std::move(text)), createdAt(createdAt),
      modifiedAt(modifiedAt.value_or(createdAt))
{}

Note Note::fresh(const QDateTime &now)
{
    return Note(QUuid::createUuid(), QString(), now);
}

bool Note::isBlank() const
{
    const QStringView s(text);
    // Most notes start with a letter: decide on the first code point before
    // walking clusters.
    if (s.isEmpty()) return true;
    if (!CharClass::isWhiteSpace(CharClass::codePointAt(s, 0))) return false;
    GraphemeCursor cursor(s);
    // Stepping by cluster lets combining marks that follow whitespace count as blank, since only
    // each cluster's first code point is tested.
    for (qsizetype pos = 0; pos < s.size(); pos = cursor.next(pos)) {
        if (!CharClass::isWhiteSpace(CharClass::codePointAt(s, pos))) return false;
    }
    return true;
}
