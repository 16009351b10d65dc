#pragma once

#include <QPlainTextDocumentLayout>

// The layout of an editor's document. Qt reports a change that the styles
// widened (the restyled block marked dirty inside the edit) as that many
// characters removed and as many added, and the plain-text layout looks for
// the last changed block at the sum of the two: a keystroke then reaches
// the next block, and the view repaints everything instead of one line.
// This layout lays out again the blocks that hold the changed range of the
// new text, and repaints them only when their height and the block count
// stay as they were, as the base class does for a change within one block;
// a block longer than longBlockLength is laid out once, when next painted.
class EditorDocumentLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    static constexpr int longBlockLength = 16'384;

    explicit EditorDocumentLayout(QTextDocument *document);

    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // How many times a block has been laid out.
    int blockLayouts() const { return m_blockLayouts; }

    // Blocks styled outside an edit change height without changing the line
    // count, which is all the base class reports: the views then compute
    // their scroll range again.
    void blockHeightsChanged();

private:
    mutable int m_blockLayouts = 0;
    // The block count the base class last saw.
    int m_blockCount = 1;
};
