#pragma once

#include "app/shared/EditorPalette.h"
#include "core/text/TextRange.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>

#include <optional>
#include <utility>

// Gives an editor's text its look: base font and colour, then the Markdown
// styles and the first-line keyword line, or the syntax colours and the .env
// value masks. Styles reach the layout through the highlighter, so they never
// enter the document or its undo history.
//
// Two ways of styling, chosen from the settings and the text:
// - whole text (syntax colours other than .env): the styles are computed
//   once per change for the whole text and merged into disjoint runs; after
//   a change only the blocks whose runs differ are laid out again;
// - line by line (notes, Markdown and plain text, .env files, files too
//   large for colours): each block is styled from its own text and the state
//   an earlier line left (the block state: the open fence of Markdown, the
//   open quote of .env), so a keystroke styles its block, and the blocks
//   after it only while their state changes, whatever the size of the text.
// A change of more than eagerStyleBlocks blocks (opening a large file) and a
// restyle of such a text style no block at once: blocks are styled as they
// are shown (styleIfStale() from the view's paint), so opening a large file
// does not lay out every line.
//
// The owner feeds every document change through documentChanging() and then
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

    // Styles `document` (empty) from now on; its changes come through
    // documentChanging() and documentChanged() only.
    void attach(QTextDocument *document);

    // The note font (system, 15 px), the monospaced code font (13.5 px), the
    // file font (monospaced, 13 px), the keyword line's font (system, 13 px,
    // semibold) and the heading fonts (24, 20, 17, 15, 15, 15 px; bold for
    // levels 1 and 2, semibold below).
    static QFont bodyFont();
    static QFont codeFont();
    static QFont fileFont();
    static QFont keywordFont();
    static QFont headingFont(int level);
    // A font's size in logical pixels, whether it was set in pixels or points.
    static qreal pixelSize(const QFont &font);

    // Settings; each takes effect at the next restyle().
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool keywordsEnabled() const { return m_keywordsEnabled; }
    void setKeywordsEnabled(bool enabled) { m_keywordsEnabled = enabled; }
    QFont baseFont() const { return m_baseFont; }
    void setBaseFont(const QFont &font);
    const EditorPalette &palette() const { return m_palette; }
    void setPalette(const EditorPalette &palette);
    SyntaxLanguage syntaxLanguage() const { return m_language; }
    // Also forgets the revealed lines.
    void setSyntaxLanguage(SyntaxLanguage language);
    bool envMaskingEnabled() const { return m_envMasking; }
    void setEnvMaskingEnabled(bool enabled) { m_envMasking = enabled; }

    // Start offsets of the .env lines whose values stay visible. Setting them
    // takes effect at once: line by line, only the lines that change are laid
    // out again. Edits move them with the text.
    const QSet<qsizetype> &revealedLineStarts() const { return m_revealed; }
    void setRevealedLineStarts(const QSet<qsizetype> &starts);

    // The document's text as the editor reports it: the raw text, paragraph
    // separators as "\n". Kept up to date by documentChanging().
    const QString &text() const { return m_text; }

    // Restyles the whole text with the current settings (a large text as its
    // blocks are shown).
    void restyle();

    // First on each contentsChange: takes the edit into the text (reading
    // only the changed range from the document) and, styling the whole text,
    // recomputes the styles, unless an input method is composing (then the
    // styles wait for the composition to end; the ones shown follow the
    // edit). Returns false when the text did not change (a format-only
    // change), so that the owner reports nothing.
    bool documentChanging(int position, int removed, int added, bool composing);
    // The text that the next change will give the document as a whole (a
    // load), when the document keeps it as it is: no CR, paragraph
    // separator or frame mark, which become block breaks. That change then
    // takes it instead of reading the document.
    void expectText(std::optional<QString> text) { m_expectedText = std::move(text); }
    static bool keptAsIs(QStringView text);
    // Then: styles the changed blocks and lays out again the blocks whose
    // runs changed outside them.
    void documentChanged();
    // From the view's paint, for each block about to be shown: styles it when
    // it has not been styled since the last large change or restyle.
    void styleIfStale(const QTextBlock &block);

    // What the last text change did to the text: `removed` characters at
    // `from` replaced by `added` ones.
    struct TextEdit {
        qsizetype from = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
    };
    const TextEdit &lastEdit() const { return m_lastEdit; }
    // The composition ended without an edit: restyle if styles were waiting.
    void compositionEnded();
    bool isWaitingForComposition() const { return !m_pendingEdits.isEmpty(); }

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
    // The attributes of a run before they become a format.
    struct Style {
        // 0 base font, 1-6 heading level, 7 code, 8 keyword line.
        quint8 font = 0;
        bool bold = false;
        bool italic = false;
        bool strike = false;
        qint8 foreground = -1; // an EditorPalette::Role; -1 is the text colour
        qint8 background = -1; // -1 is none
        friend bool operator==(const Style &, const Style &) = default;
        friend size_t qHash(const Style &s, size_t seed = 0)
        {
            return qHashMulti(seed, s.font, s.bold, s.italic, s.strike, s.foreground, s.background);
        }
    };
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        int style = 0;
    };
    class Layers;
    enum class LineMode : quint8 { wholeText, lines, colouredLines };

    LineMode currentLineMode() const;
    // After the text took m_lastEdit: moves the revealed lines with the
    // edit, records the blocks to style and, styling the
    // whole text, computes the runs.
    bool afterTextChange(qsizetype styleFrom, qsizetype styleTo, bool composing);
    void computeRuns();
    // A styled piece of a block: offset, length, style id.
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        int style = 0;
    };
    // The pieces of `block` styled from the state its previous block ends in,
    // covering the block; its end state (line by line). Records the block's
    // signature, epoch and input state.
    int formatBlock(const QTextBlock &block, const QString &blockText, int previousState,
                    QList<Piece> &pieces);
    int formatLines(qsizetype blockStart, const QString &blockText, int previousState,
                    QList<Piece> &pieces);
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
    // The state a block ends in, from the one it starts in.
    int endState(QStringView blockText, int state) const;
    // Sets the state of each block from the one at `from` without styling
    // it, beyond `to` while a block was passed or styled from another state;
    // true when a block starting at or after `to` changed.
    bool passStates(qsizetype from, qsizetype to);
    void relayoutChangedBlocks(bool includeStale);
    int styleId(const Style &style);
    const QTextCharFormat &format(int style);
    QFont fontOf(const Style &style) const;
    void invalidateFormats();
    qsizetype mapThroughPendingEdits(qsizetype position) const;
    quint64 blockSignature(qsizetype blockStart, qsizetype blockEnd, qsizetype &runIndex) const;

    bool m_enabled = true;
    bool m_keywordsEnabled = true;
    QFont m_baseFont;
    EditorPalette m_palette;
    SyntaxLanguage m_language = SyntaxLanguage::plain;
    bool m_envMasking = true;
    QSet<qsizetype> m_revealed;

    QString m_text;
    std::optional<QString> m_expectedText;
    LineMode m_lineMode = LineMode::wholeText;
    // Styling the whole text: disjoint, sorted, never across a "\n"; the
    // characters they leave out have the base style.
    QList<Run> m_runs;
    QList<TextEdit> m_pendingEdits;
    TextEdit m_lastEdit;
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
    int m_restyleCount = 0;
    int m_highlightedBlocks = 0;

    QList<Style> m_styles;
    QHash<Style, int> m_styleIds;
    QList<std::optional<QTextCharFormat>> m_formats;
    quint64 m_generation = 0; // changes with the fonts and colours
};
