#pragma once

#include "core/text/TextRange.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One note found by the search, with what the overlay shows and what opening
// the note at the match needs.
struct NoteSearchResult {
    QUuid noteId;
    qsizetype noteIndex = 0; // in the list that was searched, oldest 0
    TextRange match;         // first term in the note's text; (first content line, 0) without terms
    QString snippet;         // one line to show
    std::optional<TextRange> snippetMatch; // the match inside `snippet`, when it fits
    QDateTime modifiedAt;

    const QUuid &id() const { return noteId; }

    friend bool operator==(const NoteSearchResult &, const NoteSearchResult &) = default;
};
