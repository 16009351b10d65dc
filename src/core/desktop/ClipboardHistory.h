#pragma once

#include "core/desktop/ClipboardEntry.h"

#include <QList>
#include <QStringList>

#include <array>
#include <memory>

class FoldedText;

// The in-memory history of copied plain texts, newest first. It never touches
// the disk and never logs its texts: copies can hold secrets.
//
// Invariants after every operation: at most limit() entries, no two entries
// with equal texts, no empty or whitespace-only text, none longer than
// maxLength UTF-16 units.
class ClipboardHistory {
public:
    // The sizes offered in the settings, in this order.
    static constexpr std::array<int, 3> limits{10, 20, 50};
    static constexpr int defaultLimit = 20;
    // The longest text recorded, in UTF-16 units.
    static constexpr qsizetype maxLength = 100000;

    // Clipboard marker types by which applications flag a copy as secret,
    // transient or generated, password managers' copies included.
    static const QStringList &ignoredTypes();
    // True when any of `types` is one of ignoredTypes().
    static bool shouldIgnore(const QStringList &types);

    // An empty history; a limit below 1 becomes 1.
    explicit ClipboardHistory(int limit = defaultLimit);

    const QList<ClipboardEntry> &entries() const { return m_entries; }
    int limit() const { return m_limit; }
    // A limit below 1 becomes 1; the oldest entries beyond it are dropped.
    void setLimit(int limit);

    // Records a copy made at `at`. False when refused: an empty or
    // whitespace-only text, one longer than maxLength, or the same text as the
    // newest entry (which then keeps its id and time). An older entry with the
    // same text is replaced by the new one at the front.
    bool record(const QString &text, const QDateTime &at);
    void remove(const QUuid &id);
    void clear();

    // The entries, newest first, whose text contains every whitespace-separated
    // term of `query`, ignoring case and diacritics. No terms: every entry.
    QList<ClipboardEntry> search(QStringView query) const;

    friend bool operator==(const ClipboardHistory &a, const ClipboardHistory &b)
    {
        return a.m_limit == b.m_limit && a.m_entries == b.m_entries;
    }

private:
    void dropBeyondLimit();

    QList<ClipboardEntry> m_entries;
    // Folded text of each entry, parallel to m_entries, so that a search
    // keystroke does not refold up to limit × maxLength units.
    QList<std::shared_ptr<const FoldedText>> m_folded;
    int m_limit;
};
