#include "app/editor/EditorDocumentLayout.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

EditorDocumentLayout::EditorDocumentLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
{}

void EditorDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // The new text holds [from, from + charsAdded); the removed characters
    // are no longer there to lay out.
    Q_UNUSED(charsRemoved);
    const int added = std::max(charsAdded, 1);
    const QTextBlock block = document()->findBlock(from);
    if (block.isValid() && block.length() > longBlockLength &&
        from + added <= block.position() + block.length()) {
        // Within one block, the base class measures the block before laying
        // it out again: a very long line (minified JSON) would be laid out
        // twice per edit. Reaching into the next block, the changed blocks
        // are laid out once, when next painted.
        QPlainTextDocumentLayout::documentChanged(block.position(), 0, block.length() + 1);
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, 0, added);
}
