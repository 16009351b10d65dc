#include "core/calc/CalcWords.h"

namespace CalcWords {

namespace {

bool isAscii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

QString normalized(const QString &word)
{
    if (isAscii(word)) return word;
    return word.normalized(QString::NormalizationForm_C);
}

QString lowered(const QString &word)
{
    if (isAscii(word)) {
        for (const QChar c : word)
            if (c >= u'A' && c <= u'Z') return word.toLower();
        return word;
    }
    // Lower-casing can decompose (U+0130 gives "i" and a combining dot), so
    // the result is put in NFC again.
    return word.normalized(QString::NormalizationForm_C)
        .toLower()
        .normalized(QString::NormalizationForm_C);
}

} // namespace CalcWords
