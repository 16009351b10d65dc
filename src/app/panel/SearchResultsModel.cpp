/*
 * Serves one list whose rows are either note search results or clipboard entries, never both at
 * once. showNotes and showEntries each replace the rows inside a model reset and empty the other
 * kind, and clear() does the same for both. data() builds a row's shown text and caption the first
 * time they are asked for, and keeps them in per-row slots that reset() sizes to the new row
 * count, so only the rows the view actually asks for cost any work.
 */
#include "app/panel/SearchResultsModel.h"

#include "app/panel/RelativeDate.h"

SearchResultsModel::SearchResultsModel(QObject *parent) : QAbstractListModel(parent) {}

void SearchResultsModel::reset(qsizetype rows)
{
    // Every slot starts empty, so a text or caption made for the previous rows never shows for the
    // new ones. It runs between begin and endResetModel, so the view never reads slots of the
    // wrong size.
    m_texts = QList<std::optional<QString>>(rows);
    m_captions = QList<std::optional<QString>>(rows);
}

void SearchResultsModel::showNotes(const QList<NoteSearchResult> &rows, const QDateTime &now)
{
    beginResetModel();
    m_notes = rows;
    m_entries.clear();
    m_now = now;
    reset(rows.size());
    endResetModel();
}

void SearchResultsModel::showEntries(const QList<ClipboardEntry> &rows, const QDateTime &now)
{
    beginResetModel();
    m_entries = rows;
    m_notes.clear();
    m_now = now;
    reset(rows.size());
    endResetModel();
}

void SearchResultsModel::clear()
{
    // With nothing shown there is no reset to announce, so views are not told to relayout for
    // nothing.
    if (m_notes.isEmpty() && m_entries.isEmpty()) return;
    beginResetModel();
    m_notes.clear();
    m_entries.clear();
    reset(0);
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    // Which list is empty decides the kind of rows: with no notes the entries count, so an empty
    // model gives 0 either way.
    return int(m_notes.isEmpty() ? m_entries.size() : m_notes.size());
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int row = index.row();
    // A row counts as an entry whenever there are no notes; checkIndex bounds the row by rowCount,
    // so the row is in range for whichever list counts.
    const bool entry = m_notes.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (!entry) return m_notes.at(row).snippet;
        if (!m_texts.at(row)) m_texts[row] = entryText(m_entries.at(row).text);
        return *m_texts.at(row);
    case CaptionRole:
    case Qt::AccessibleDescriptionRole:
        if (!m_captions.at(row))
            m_captions[row] =
                entry ? RelativeDate::format(m_entries.at(row).copiedAt, m_now)
                      : noteCaption(m_notes.at(row).noteIndex, m_notes.at(row).modifiedAt, m_now);
        return *m_captions.at(row);
    case MatchRole:
        if (entry || !m_notes.at(row).snippetMatch) return QVariant();
        return QVariant::fromValue(*m_notes.at(row).snippetMatch);
    case EntryRole:
        return entry;
    default:
        return QVariant();
    }
}

QString SearchResultsModel::entryText(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    QString shown;
    qsizetype start = 0;
    // Keeps at most the first two lines. Example: "  a\nb\nc " trims to "a\nb\nc"; pass 0 takes
    // "a", pass 1 adds "\nb", and "c" is dropped. Each line keeps at most its first 300
    // characters, and a text with no newline stops after the first pass.
    for (int line = 0; line < 2; ++line) {
        qsizetype end = trimmed.indexOf(u'\n', start);
        if (end < 0) end = trimmed.size();
        if (line > 0) shown += u'\n';
        shown += trimmed.sliced(start, end - start).left(300);
        if (end == trimmed.size()) break;
        start = end + 1;
    }
    return shown;
}

QString SearchResultsModel::noteCaption(qsizetype noteIndex, const QDateTime &modifiedAt,
                                        const QDateTime &now)
{
    return QStringLiteral("Note ") + QString::number(noteIndex + 1) + QStringLiteral(" · ") +
           RelativeDate::format(modifiedAt, now);
}
