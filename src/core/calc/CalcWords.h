#pragma once

#include <QString>
#include <QStringView>

// How the calculator compares words: by canonical equivalence (NFC), and for
// the case-insensitive tables after full Unicode lower-casing. ASCII words,
// the usual case, are returned without normalising (and shared, not copied,
// when nothing changes).
namespace CalcWords {

// The NFC form of a word.
QString normalized(const QString &word);
// The NFC form of a word, lower-cased.
QString lowered(const QString &word);

} // namespace CalcWords
