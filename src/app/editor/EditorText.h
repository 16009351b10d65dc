#pragma once

#include <QString>

class QTextDocument;

// The text an editor document holds, as the notes store it. Never
// toPlainText(): it turns U+00A0 into spaces and U+2028 into line feeds. The
// raw text keeps both; only the block separators (U+2029) become line feeds,
// so that indexes match the document's cursor positions one to one.
namespace EditorText {

QString text(const QTextDocument &document);

} // namespace EditorText
