/*
 * Builds the edited text from the part before range, the replacement and the part after; the
 * reserve equals the final length.
 */
#include "core/markdown/TextEdit.h"

QString TextEdit::appliedTo(QStringView text) const
{
    Q_ASSERT(range.location >= 0 && range.length >= 0 && range.end() <= text.size());
    QString out;
    out.reserve(text.size() - range.length + replacement.size());
    out.append(text.first(range.location));
    out.append(replacement);
    out.append(text.sliced(range.end()));
    return out;
}
