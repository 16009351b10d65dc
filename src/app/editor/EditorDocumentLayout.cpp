#include "app/editor/EditorDocumentLayout.h"

#include <algorithm>

EditorDocumentLayout::EditorDocumentLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
{}

void EditorDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // The new text holds [from, from + charsAdded); the removed characters
    // are no longer there to lay out.
    Q_UNUSED(charsRemoved);
    QPlainTextDocumentLayout::documentChanged(from, 0, std::max(charsAdded, 1));
}
