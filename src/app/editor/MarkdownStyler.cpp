#include "app/editor/MarkdownStyler.h"

#include "app/editor/LineStyling.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// No state yet: a block that was never styled nor passed.
constexpr int unknownState = std::numeric_limits<int>::min();

// The runs a block was styled with (styling the whole text), the epoch of its
// styling, and the state it was styled from (the previous block's state at
// the time): a block whose previous block now ends in another state is
// stale, even when its own end state would come out the same.
class BlockSignature : public QTextBlockUserData {
public:
    quint64 value = 0;
    quint64 epoch = 0;
    int input = unknownState;
};

BlockSignature *signatureOf(const QTextBlock &block)
{
    return static_cast<BlockSignature *>(block.userData());
}

int stateBefore(const QTextBlock &block)
{
    const QTextBlock previous = block.previous();
    return previous.isValid() ? previous.userState() : -1;
}

// Whether the block was styled (or its state passed) from the state the
// previous block ends in now.
bool inputHolds(const QTextBlock &block)
{
    const BlockSignature *data = signatureOf(block);
    return data && data->input == stateBefore(block);
}

const QString noText;

} // namespace

MarkdownStyler::MarkdownStyler(QObject *parent) : QSyntaxHighlighter(parent) {}

MarkdownStyler::~MarkdownStyler() = default;

void MarkdownStyler::attach(QTextDocument *document, const EditorText *text)
{
    m_text = text;
    setDocument(document);
    // Changes are styled from documentChanged(), a large one as its blocks
    // are shown; the base class would style every changed block at once, a
    // second time. Its reaction is a private slot: a Qt without it says so
    // (and the styler's tests fail) rather than styling everything twice
    // unnoticed; the editor still works, only slower.
    if (!disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
                    SLOT(_q_reformatBlocks(int, int, int))))
        qCritical("MarkdownStyler : la mise en forme propre à QSyntaxHighlighter n’a pas pu "
                  "être coupée ; chaque modification est mise en forme deux fois.");
}

const QString &MarkdownStyler::text() const
{
    return m_text ? m_text->text() : noText;
}

void MarkdownStyler::setSyntaxLanguage(SyntaxLanguage language)
{
    if (!(language == m_language)) m_statesDue = true;
    m_language = language;
    m_revealed.clear();
}

void MarkdownStyler::setEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    m_statesDue = true;
}

MarkdownStyler::LineMode MarkdownStyler::currentLineMode() const
{
    if (m_language.isCode()) {
        if (SyntaxHighlighter::tooLarge(text())) return LineMode::lines;
        return m_language == SyntaxLanguage::env ? LineMode::colouredLines : LineMode::wholeText;
    }
    // Notes and Markdown files: each block from its own text and the fence
    // an earlier line left open.
    return LineMode::lines;
}

void MarkdownStyler::computeWholeText()
{
    ++m_restyleCount;
    m_whole.compute(text(), m_language, m_styles);
}

void MarkdownStyler::restyle()
{
    QTextDocument *doc = document();
    m_changedRange.reset();
    m_passDue = false;
    m_restyleDue = false;
    const LineMode before = m_lineMode;
    m_lineMode = currentLineMode();
    const bool wholeText = m_lineMode == LineMode::wholeText;
    if (wholeText) {
        computeWholeText();
        // Blocks styled line by line carry no runs to compare.
        if (before != LineMode::wholeText) ++m_wholeTextStarts;
    } else {
        ++m_restyleCount;
        m_whole.clear();
    }
    if (!doc) return;
    if (doc->blockCount() > eagerStyleBlocks) {
        ++m_epoch;
        if (carriesStates() && m_statesDue) {
            passStates(0, text().size());
            m_statesDue = false;
        }
        Q_EMIT stylesInvalidated();
        return;
    }
    if (wholeText) {
        relayoutChangedBlocks(true);
    } else {
        rehighlight();
        m_statesDue = !carriesStates();
    }
}

void MarkdownStyler::textChanged(int position, int removed, int added, bool composing)
{
    if (!m_text) return;
    // The blocks that the layout lays out again after this change.
    m_layoutChange = {position, position + std::max(removed + added - 1, 0)};
    const EditorText::Edit &edit = m_text->lastEdit();
    const auto [styleFrom, styleTo] = m_text->touched();
    m_revealed.follow(edit);
    m_changedRange = {styleFrom, styleTo};

    const LineMode mode = currentLineMode();
    if (mode != m_lineMode) {
        if (styleFrom > 0 || styleTo < text().size()) {
            // The restyle styles everything, the changed lines' states
            // included.
            m_restyleDue = true;
            m_statesDue = true;
            m_passDue = false;
            return;
        }
        // A new text (a load): every block is styled as changed.
        if (mode == LineMode::wholeText) ++m_wholeTextStarts;
        m_lineMode = mode;
    }
    if (m_lineMode != LineMode::wholeText) {
        m_whole.clearPendingEdits();
        m_passDue = false;
        if (!composing) ++m_restyleCount;
        return;
    }
    if (composing) {
        m_whole.addPendingEdit(edit);
        m_passDue = false;
        return;
    }
    computeWholeText();
    m_passDue = true;
}

void MarkdownStyler::documentChanged()
{
    if (m_restyleDue) {
        // The way of styling changed with the text (it crossed the bound of
        // the syntax colours).
        restyle();
        return;
    }
    if (m_changedRange) {
        const auto [from, to] = *m_changedRange;
        m_changedRange.reset();
        styleRange(from, to);
    }
    if (m_passDue) {
        m_passDue = false;
        relayoutChangedBlocks(false);
    }
}

void MarkdownStyler::styleRange(qsizetype from, qsizetype to)
{
    QTextDocument *doc = document();
    QTextBlock block = doc->findBlock(int(from));
    const QTextBlock last = doc->findBlock(int(to));
    const int count = (last.isValid() ? last.blockNumber() : doc->blockCount()) -
                      std::max(block.blockNumber(), 0);
    const bool states = carriesStates();
    if (count > eagerStyleBlocks) {
        ++m_epoch;
        if (states) passStates(from, to);
        Q_EMIT stylesInvalidated();
        return;
    }
    // An edit that opens or closes a quote changes the lines after it, up to
    // the end of a large file: their states are set here, without laying
    // them out, and those shown are styled when painted.
    if (states && doc->blockCount() > eagerStyleBlocks && passStates(from, to)) {
        ++m_epoch;
        Q_EMIT stylesInvalidated();
    }
    const int end = last.isValid() ? last.position() + last.length() : doc->characterCount();
    // The blocks that the layout lays out again anyway take their formats
    // directly; each other block goes on into the next ones while its end
    // state changes (the base class's cascade)...
    const QTextBlock laidFirst = doc->findBlock(int(m_layoutChange.first));
    const QTextBlock laidLast = doc->findBlock(int(m_layoutChange.second));
    const int laidFrom = laidFirst.isValid() ? laidFirst.position() : doc->characterCount();
    const int laidTo = laidLast.isValid() ? laidLast.position() : doc->characterCount();
    for (; block.isValid() && block.position() < end; block = block.next()) {
        if (block.position() >= laidFrom && block.position() <= laidTo)
            styleInPlace(block);
        else
            rehighlightBlock(block);
    }
    if (!states) return;
    // ... and the blocks after go on while they were styled from another
    // state than the one their previous block now ends in: a block made by
    // a split starts without a state, so its end state may look unchanged.
    const bool large = doc->blockCount() > eagerStyleBlocks;
    for (; block.isValid() && !inputHolds(block); block = block.next()) {
        // In a large text, a block waiting to be shown is styled then, from
        // the states passed.
        const BlockSignature *data = signatureOf(block);
        if (large && data && data->epoch != m_epoch) break;
        rehighlightBlock(block);
    }
}

void MarkdownStyler::restyleBlocksAt(const QList<qsizetype> &positions)
{
    QTextDocument *doc = document();
    if (!doc) return;
    QSet<int> done;
    for (const qsizetype position : positions) {
        const QTextBlock block =
            doc->findBlock(int(std::clamp<qsizetype>(position, 0, text().size())));
        if (!block.isValid() || done.contains(block.blockNumber())) continue;
        done.insert(block.blockNumber());
        rehighlightBlock(block);
    }
}

bool MarkdownStyler::passStates(qsizetype from, qsizetype to)
{
    QTextBlock block = document()->findBlock(int(from));
    if (!block.isValid()) return false;
    bool changedAfter = false;
    int state = stateBefore(block);
    const QStringView text(this->text());
    for (; block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        if (start > text.size()) break;
        BlockSignature *data = signatureOf(block);
        if (start >= to) {
            // Passed or styled from this state: its own state, and those
            // after it, stand.
            if (data && data->input == state) break;
            changedAfter = true;
        }
        if (!data) {
            data = new BlockSignature;
            block.setUserData(data);
        }
        data->input = state;
        const QStringView blockText =
            text.sliced(start, std::min<qsizetype>(block.length() - 1, text.size() - start));
        state = LineStyling::endState(blockText, state, m_language);
        block.setUserState(state);
    }
    return changedAfter;
}

bool MarkdownStyler::carriesStates() const
{
    if (!m_language.isCode()) return m_enabled;
    return m_lineMode != LineMode::wholeText && m_language == SyntaxLanguage::env;
}

bool MarkdownStyler::styleIfStale(const QTextBlock &block)
{
    const auto *data = static_cast<const BlockSignature *>(block.userData());
    if (data && data->epoch == m_epoch) return false;
    rehighlightBlock(block);
    return true;
}

void MarkdownStyler::setRevealedLineStarts(const QSet<qsizetype> &starts)
{
    if (starts == m_revealed.starts()) return;
    const QList<qsizetype> changed = m_revealed.set(starts);
    if (m_lineMode == LineMode::wholeText || !document()) {
        restyle();
        return;
    }
    ++m_restyleCount;
    if (m_language == SyntaxLanguage::env && m_envMasking) restyleBlocksAt(changed);
}

void MarkdownStyler::compositionEnded()
{
    if (m_whole.hasPendingEdits()) restyle();
}

void MarkdownStyler::relayoutChangedBlocks(bool includeStale)
{
    QTextDocument *doc = document();
    if (!doc) return;
    const quint64 salt = signatureSalt();
    qsizetype runIndex = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        const quint64 signature =
            m_whole.signature(start, start + block.length() - 1, salt, runIndex);
        const auto *data = static_cast<const BlockSignature *>(block.userData());
        // A block not styled since the last large change is styled when shown.
        if (!data || data->epoch != m_epoch) {
            if (includeStale) rehighlightBlock(block);
        } else if (data->value != signature) {
            rehighlightBlock(block);
        }
    }
}

QStringView MarkdownStyler::textOf(const QTextBlock &block, const QString &blockText) const
{
    // The text has the file's characters where the document holds objects
    // (frame marks).
    const QString &all = text();
    const qsizetype start = block.position();
    if (start + blockText.size() <= all.size())
        return QStringView(all).sliced(start, blockText.size());
    return blockText;
}

void MarkdownStyler::highlightBlock(const QString &blockText)
{
    QList<StyledPiece> pieces;
    const QTextBlock block = currentBlock();
    const int state = formatBlock(block, textOf(block, blockText), previousBlockState(), pieces);
    if (m_lineMode != LineMode::wholeText) setCurrentBlockState(state);
    for (const StyledPiece &piece : std::as_const(pieces))
        setFormat(int(piece.start), int(piece.length), m_styles.format(piece.style));
}

void MarkdownStyler::styleInPlace(const QTextBlock &block)
{
    const QString blockText = block.text();
    QList<StyledPiece> pieces;
    const int state = formatBlock(block, textOf(block, blockText), stateBefore(block), pieces);
    if (m_lineMode != LineMode::wholeText) const_cast<QTextBlock &>(block).setUserState(state);
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(pieces.size());
    for (const StyledPiece &piece : std::as_const(pieces)) {
        const QTextCharFormat &format = m_styles.format(piece.style);
        if (!ranges.isEmpty() && ranges.last().format == format &&
            ranges.last().start + ranges.last().length == piece.start) {
            ranges.last().length += int(piece.length);
            continue;
        }
        ranges.append({int(piece.start), int(piece.length), format});
    }
    block.layout()->setFormats(ranges);
}

int MarkdownStyler::formatBlock(const QTextBlock &block, QStringView blockText, int previousState,
                                QList<StyledPiece> &pieces)
{
    ++m_highlightedBlocks;
    auto *data = signatureOf(block);
    if (!data) {
        data = new BlockSignature;
        const_cast<QTextBlock &>(block).setUserData(data);
    }
    data->epoch = m_epoch;
    data->input = previousState;
    // Qt drops a block's shaping after each paint and shapes it again to
    // place the caret; for a very long line (minified JSON) that doubles
    // the cost of every keystroke.
    if (blockText.size() > cachedLayoutLength) block.layout()->setCacheEnabled(true);
    if (m_lineMode != LineMode::wholeText) {
        data->value = 0;
        LineStyling::Settings settings;
        settings.language = m_language;
        settings.markdown = m_enabled;
        settings.keywords = m_keywordsEnabled;
        settings.colours = m_lineMode == LineMode::colouredLines;
        settings.masking = m_envMasking;
        settings.revealed = &m_revealed.starts();
        return LineStyling::style(block.position(), blockText, previousState, settings, m_styles,
                                  pieces);
    }
    const qsizetype blockStart = block.position();
    data->value =
        m_whole.pieces(blockStart, blockStart + blockText.size(), signatureSalt(), pieces);
    return -1;
}
