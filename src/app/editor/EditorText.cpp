#include "app/editor/EditorText.h"

#include <QTextDocument>

namespace EditorText {

QString text(const QTextDocument &document)
{
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

} // namespace EditorText
