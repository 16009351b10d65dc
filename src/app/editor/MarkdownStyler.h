#pragma once

#include "app/editor/EditorText.h"
#include "app/editor/RevealedLines.h"
#include "app/editor/StyleLayers.h"
#include "app/editor/StyleTable.h"
#include "app/editor/WholeTextStyling.h"
#include "app/shared/EditorPalette.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QFont>
#include <QList>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <optional>
#include <utility>

// Gives an editor's text its look: base font and colour, then the Markdown
// styles and the first-line keyword line, or the syntax colours and the .env
// value masks. Styles reach the layout through the highlighter, so they never
// enter the document or its undo history. It reads the text from the
// editor's EditorText, which takes each change first.
//
// Two ways of styling, chosen from the settings and the text:
// - whole text (syntax colours other than .env, WholeTextStyling): the
//   styles are computed once per change for the whole text; after a change
//   only the blocks whose runs differ are laid out again;
// - line by line (notes, Markdown and plain text, .env files, files too
//   large for colours; LineStyling): each block is styled from its own text
//   and the state an earlier line left, so a keystroke styles its block, and
//   the blocks after it only while their state changes, whatever the size
//   of the text.
// A change of more than eagerStyleBlocks blocks (opening a large file) and a
// restyle of such a text style no block at once: blocks are styled as they
// are shown (styleIfStale() from the view's paint), so opening a large file
// does not lay out every line.
//
// The owner hands it each text change through textChanged() and then
// documentChanged(), which styles the changed blocks (the base class's own
// reaction to changes is turned off), and calls restyle() after changing a
// setting.
class MarkdownStyler : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // A change or a restyle of more blocks styles them as they are shown.
    static constexpr int eagerStyleBlocks = 2'000;
    // A block longer than this keeps its layout's shaping between paints.
    static constexpr qsizetype cachedLayoutLength = 16'384;

    explicit MarkdownStyler(QObject *parent = nullptr);
    ~MarkdownStyler() override;

    // Styles `document` (empty), whose text `text` follows, from now on.
    void attach(QTextDocument *document, const EditorText *text);

    // Settings; each takes effect at the next restyle().
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool keywordsEnabled() const { return m_keywordsEnabled; }
    void setKeywordsEnabled(bool enabled) { m_keywordsEnabled = enabled; }
    const QFont &baseFont() const { return m_styles.baseFont(); }
    void setBaseFont(const QFont &font) { m_styles.setBaseFont(font); }
    const EditorPalette &palette() const { return m_styles.palette(); }
    void setPalette(const EditorPalette &palette) { m_styles.setPalette(palette); }
    SyntaxLanguage syntaxLanguage() const { return m_language; }
    // Also forgets the revealed lines.
    void setSyntaxLanguage(SyntaxLanguage language);
    bool envMaskingEnabled() const { return m_envMasking; }
    void setEnvMaskingEnabled(bool enabled) { m_envMasking = enabled; }

    // Start offsets of the .env lines whose values stay visible. Setting them
    // takes effect at once: line by line, only the lines that change are laid
    // out again. Edits move them with the text.
    const QSet<qsizetype> &revealedLineStarts() const { return m_revealed.starts(); }
    void setRevealedLineStarts(const QSet<qsizetype> &starts);

    // Restyles the whole text with the current settings (a large text as its
    // blocks are shown).
    void restyle();

    // After the text took a change of the document (reported at `position`
    // with `removed` and `added` characters): records what to style and,
    // styling the whole text, recomputes the styles, unless an input method
    // is composing (then the styles wait for the composition to end; the
    // ones shown follow the edit).
    void textChanged(int position, int removed, int added, bool composing);
    // Then, on the same change: styles the changed blocks and lays out again
    // the blocks whose runs changed outside them.
    void documentChanged();
    // From the view's paint, for each block about to be shown: styles it when
    // it has not been styled since the last large change or restyle. True
    // when it styled it.
    bool styleIfStale(const QTextBlock &block);

    // The composition ended without an edit: restyle if styles were waiting.
    void compositionEnded();
    bool isWaitingForComposition() const { return m_whole.hasPendingEdits(); }

    // How many restyles (style computations) have run: one per text change.
    int restyleCount() const { return m_restyleCount; }
    // How many blocks have been laid out with styles.
    int highlightedBlockCount() const { return m_highlightedBlocks; }

Q_SIGNALS:
    // Blocks were left to be styled as they are shown: the view repaints.
    void stylesInvalidated();

protected:
    void highlightBlock(const QString &text) override;

private:
    enum class LineMode : quint8 { wholeText, lines, colouredLines };

    const QString &text() const;
    // A block's text as the engines read it.
    QStringView textOf(const QTextBlock &block, const QString &blockText) const;
    LineMode currentLineMode() const;
    // What the runs' signatures depend on besides the runs.
    quint64 signatureSalt() const { return m_styles.generation() + m_wholeTextStarts; }
    // The pieces of `block` styled from the state its previous block ends in,
    // covering the block; its end state (line by line). Records the block's
    // signature, epoch and input state.
    int formatBlock(const QTextBlock &block, QStringView blockText, int previousState,
                    QList<StyledPiece> &pieces);
    // Styles a block that the layout is about to lay out again for the edit
    // being made: its formats go straight to its layout. Through the base
    // class, the changed formats would widen the document's change to the
    // next block, and the view would repaint everything for one character.
    void styleInPlace(const QTextBlock &block);
    // Styles the blocks from `from` to `to` (the base class's own reaction to
    // a change), or leaves them to be styled as they are shown when there
    // are too many.
    void styleRange(qsizetype from, qsizetype to);
    void restyleBlocksAt(const QList<qsizetype> &positions);
    // Whether blocks carry a state into the next ones (the quote an .env
    // line leaves open, the fence a Markdown line leaves open).
    bool carriesStates() const;
    // Sets the state of each block from the one at `from` without styling
    // it, beyond `to` while a block was passed or styled from another state;
    // true when a block starting at or after `to` changed.
    bool passStates(qsizetype from, qsizetype to);
    void relayoutChangedBlocks(bool includeStale);
    void computeWholeText();

    const EditorText *m_text = nullptr;
    bool m_enabled = true;
    bool m_keywordsEnabled = true;
    SyntaxLanguage m_language = SyntaxLanguage::plain;
    bool m_envMasking = true;
    RevealedLines m_revealed;
    StyleTable m_styles;
    WholeTextStyling m_whole;

    LineMode m_lineMode = LineMode::wholeText;
    // The blocks that the layout lays out again for the change being made
    // (from, to), in the new text.
    std::pair<qsizetype, qsizetype> m_layoutChange{0, 0};
    // The range of the last text change to style, in the new text.
    std::optional<std::pair<qsizetype, qsizetype>> m_changedRange;
    bool m_passDue = false;
    bool m_restyleDue = false;
    bool m_statesDue = true;
    // Blocks styled since the last large change or restyle carry it.
    quint64 m_epoch = 1;
    // Grows each time styling turns to the whole text: blocks styled line by
    // line carry no runs to compare.
    quint64 m_wholeTextStarts = 0;
    int m_restyleCount = 0;
    int m_highlightedBlocks = 0;
};
