#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QSet>

namespace MenuChecks {

// The text of the first entry of a menu without a letter of its own (an
// "&" mnemonic that no other entry has); empty when each has one.
// Separators have none.
inline QString entryWithoutOwnLetter(const QList<QAction *> &entries)
{
    QSet<QKeySequence> letters;
    for (const QAction *entry : entries) {
        if (entry->isSeparator()) continue;
        const QKeySequence letter = QKeySequence::mnemonic(entry->text());
        if (letter.isEmpty() || letters.contains(letter)) return entry->text();
        letters.insert(letter);
    }
    return QString();
}

} // namespace MenuChecks
