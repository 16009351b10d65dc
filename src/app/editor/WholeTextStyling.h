#pragma once

#include "app/editor/EditorText.h"
#include "app/editor/StyleLayers.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QList>
#include <QString>

class StyleTable;

// Styling a text as a whole (the syntax colours of code other than .env):
// the styles of the whole text are computed once per change and merged into
// disjoint runs, which never cross a line break (the characters they leave
// out have the base style). Each block takes its pieces from the runs, and a
// block's signature tells whether its runs changed since it was styled.
//
// While an input method composes, the runs stay those of the text before
// its edits: positions go through the edits made since.
class WholeTextStyling {
public:
    void compute(const QString &text, SyntaxLanguage language, StyleTable &styles);
    void clear();

    void addPendingEdit(const EditorText::Edit &edit) { m_pendingEdits.append(edit); }
    bool hasPendingEdits() const { return !m_pendingEdits.isEmpty(); }
    void clearPendingEdits() { m_pendingEdits.clear(); }

    // The pieces covering the block [blockStart, blockEnd); its signature
    // (0 while edits are pending). `salt` stands for everything else the
    // formats depend on.
    quint64 pieces(qsizetype blockStart, qsizetype blockEnd, quint64 salt,
                   QList<StyledPiece> &out) const;
    // The signature of the block [blockStart, blockEnd) for blocks taken in
    // order; `runIndex` carries the walk from one block to the next.
    quint64 signature(qsizetype blockStart, qsizetype blockEnd, quint64 salt,
                      qsizetype &runIndex) const;

private:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        int style = 0;
    };

    qsizetype mapThroughPendingEdits(qsizetype position) const;

    QList<Run> m_runs;
    QList<EditorText::Edit> m_pendingEdits;
};
