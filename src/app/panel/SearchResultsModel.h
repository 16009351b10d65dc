#pragma once

#include "core/desktop/ClipboardEntry.h"
#include "core/notes/NoteSearchResult.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

#include <optional>

// The overlay's rows for its list: the notes found or the clipboard entries.
// The texts a row shows are made when a row is first drawn, so that a
// keystroke costs the rows on screen, not all fifty.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The match inside the row's text (a TextRange), for note rows.
        MatchRole = Qt::UserRole + 1,
        // "Note 3 · hier", or the copy's date.
        CaptionRole,
        // Whether the row is a clipboard entry (it has its own buttons).
        EntryRole,
    };

    explicit SearchResultsModel(QObject *parent = nullptr);

    // Replaces the rows; the dates are relative to `now`.
    void showNotes(const QList<NoteSearchResult> &rows, const QDateTime &now);
    void showEntries(const QList<ClipboardEntry> &rows, const QDateTime &now);
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The text a clipboard row shows: trimmed, two lines at most, each cut
    // short enough that a 100,000-character copy stays cheap to draw.
    static QString entryText(const QString &text);
    // "Note 3 · hier".
    static QString noteCaption(qsizetype noteIndex, const QDateTime &modifiedAt,
                               const QDateTime &now);

private:
    void reset(qsizetype rows);

    QList<NoteSearchResult> m_notes;
    QList<ClipboardEntry> m_entries;
    QDateTime m_now;
    // Made on first use.
    mutable QList<std::optional<QString>> m_texts;
    mutable QList<std::optional<QString>> m_captions;
};
