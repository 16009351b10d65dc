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
        m_blockCount = document()->blockCount();
        return;
    }
    // Within one block, with as many blocks as before, the base class lays
    // the block out at once.
    const QTextBlock last = document()->findBlock(from + added - 1);
    if (block.isValid() && block == last && document()->blockCount() == m_blockCount)
        ++m_blockLayouts;
    QPlainTextDocumentLayout::documentChanged(from, 0, added);
    m_blockCount = document()->blockCount();
}

QRectF EditorDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    // The base class lays out a block that has no lines yet.
    if (block.isValid() && block.layout()->lineCount() == 0) ++m_blockLayouts;
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void EditorDocumentLayout::blockHeightsChanged()
{
    Q_EMIT documentSizeChanged(documentSize());
}
