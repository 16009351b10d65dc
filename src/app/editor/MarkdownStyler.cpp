#include "app/editor/MarkdownStyler.h"

#include "app/editor/EditorText.h"

#include "core/eval/NoteKeyword.h"
#include "core/markdown/MarkdownParser.h"
#include "core/text/TextLines.h"
#include "core/textfile/EnvLineInfo.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <limits>

namespace {

using Role = EditorPalette::Role;

constexpr quint8 codeFontKind = 7;
constexpr quint8 keywordFontKind = 8;
constexpr std::array<int, 6> headingSizes = {24, 20, 17, 15, 15, 15};

// What one span does to the attributes under it. A font replaces the whole
// font (and the traits added to the one it replaces); bold and italic add
// their trait to whatever font the run ends up with; colours replace.
struct Effect {
    qint8 font = -1;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    qint8 foreground = -2; // -2 leaves the colour as it is
    qint8 background = -2;
};

Effect foreground(Role role)
{
    Effect e;
    e.foreground = qint8(role);
    return e;
}

Effect markdownEffect(MarkdownStyle style)
{
    using Kind = MarkdownStyle::Kind;
    Effect e;
    switch (style.kind()) {
    case Kind::heading:
        e.font = qint8(std::clamp(style.level(), 1, 6));
        break;
    case Kind::task:
    case Kind::listMarker:
        e = foreground(Role::accent);
        break;
    case Kind::bold:
        e.bold = true;
        break;
    case Kind::italic:
        e.italic = true;
        break;
    case Kind::strikethrough:
        e = foreground(Role::secondary);
        e.strike = true;
        break;
    case Kind::inlineCode:
    case Kind::codeBlock:
        e.font = qint8(codeFontKind);
        e.background = qint8(Role::quaternary);
        break;
    case Kind::quote:
        e = foreground(Role::secondary);
        break;
    case Kind::completedTask:
        e = foreground(Role::tertiary);
        e.strike = true;
        break;
    case Kind::linkText:
        e = foreground(Role::link);
        break;
    case Kind::linkUrl:
    case Kind::horizontalRule:
    case Kind::syntax:
        e = foreground(Role::tertiary);
        break;
    }
    return e;
}

// Block styles first, then inline code, then the inline styles, then the
// syntax markers, so that each overrides the ones before.
int markdownLayer(MarkdownStyle style)
{
    using Kind = MarkdownStyle::Kind;
    switch (style.kind()) {
    case Kind::heading:
    case Kind::codeBlock:
    case Kind::quote:
    case Kind::horizontalRule:
        return 0;
    case Kind::inlineCode:
        return 1;
    case Kind::syntax:
        return 3;
    default:
        return 2;
    }
}

// A comment's colour wins over anything inside it; punctuation loses to all.
int syntaxRank(SyntaxStyle style)
{
    switch (style) {
    case SyntaxStyle::punctuation:
    case SyntaxStyle::envValue:
        return 0;
    case SyntaxStyle::comment:
        return 2;
    default:
        return 1;
    }
}

Role syntaxColor(SyntaxStyle style)
{
    switch (style) {
    case SyntaxStyle::key:
        return Role::indigo;
    case SyntaxStyle::string:
        return Role::green;
    case SyntaxStyle::number:
        return Role::orange;
    case SyntaxStyle::comment:
        return Role::secondary;
    case SyntaxStyle::keyword:
        return Role::purple;
    case SyntaxStyle::punctuation:
        return Role::tertiary;
    case SyntaxStyle::section:
        return Role::teal;
    case SyntaxStyle::envValue:
        return Role::label;
    }
    return Role::label;
}

QFont sized(QFont font, qreal pixels, QFont::Weight weight)
{
    if (pixels == qRound(pixels)) {
        font.setPixelSize(qRound(pixels));
    } else {
        // Pixel sizes are whole numbers; a fractional one goes through points
        // at the screen's logical resolution.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(pixels * 72.0 / dpi);
    }
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

Effect maskEffect()
{
    Effect mask = foreground(Role::clear);
    mask.background = qint8(Role::mask);
    return mask;
}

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

// The document's text from `from` to `to`, paragraph separators as "\n".
QString textBetween(QTextDocument &document, qsizetype from, qsizetype to)
{
    if (to <= from) return QString();
    QTextCursor cursor(&document);
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

// The spans of one restyle in the order they apply, merged by a sweep into
// disjoint runs.
class MarkdownStyler::Layers {
public:
    void add(qsizetype start, qsizetype end, const Effect &effect)
    {
        if (end <= start) return;
        const int order = int(m_effects.size());
        m_effects.append(effect);
        m_events.append({start, order, true});
        m_events.append({end, order, false});
    }

    // Calls out(start, end, style) for consecutive segments covering [0, size).
    template <class Out> void sweep(qsizetype size, Out &&out)
    {
        std::sort(m_events.begin(), m_events.end(),
                  [](const Event &a, const Event &b) { return a.position < b.position; });
        QList<int> active; // orders, ascending
        qsizetype at = 0;
        qsizetype i = 0;
        while (at < size) {
            while (i < m_events.size() && m_events[i].position <= at) {
                const Event &e = m_events[i++];
                const auto it = std::lower_bound(active.begin(), active.end(), e.order);
                if (e.starts)
                    active.insert(it, e.order);
                else if (it != active.end() && *it == e.order)
                    active.erase(it);
            }
            const qsizetype next =
                i < m_events.size() ? std::min(m_events[i].position, size) : size;
            Style style;
            for (int order : active)
                apply(style, m_effects[order]);
            out(at, next, style);
            at = next;
        }
    }

private:
    struct Event {
        qsizetype position;
        int order;
        bool starts;
    };

    static void apply(Style &style, const Effect &e)
    {
        if (e.font >= 0) {
            style.font = quint8(e.font);
            style.bold = style.italic = false;
        }
        style.bold |= e.bold;
        style.italic |= e.italic;
        style.strike |= e.strike;
        if (e.foreground != -2) style.foreground = e.foreground;
        if (e.background != -2) style.background = e.background;
    }

    QList<Effect> m_effects;
    QList<Event> m_events;
};

namespace {

// Syntax spans in the order of their ranks.
template <class Layers> void addSyntaxSpans(Layers &layers, const QList<SyntaxSpan> &spans)
{
    for (int rank = 0; rank <= 2; ++rank) {
        for (const SyntaxSpan &span : spans) {
            if (syntaxRank(span.style) == rank)
                layers.add(span.range.location, span.range.end(),
                           foreground(syntaxColor(span.style)));
        }
    }
}

} // namespace

MarkdownStyler::MarkdownStyler(QObject *parent) : QSyntaxHighlighter(parent), m_baseFont(bodyFont())
{
    styleId(Style{}); // id 0: the base attributes
}

MarkdownStyler::~MarkdownStyler() = default;

void MarkdownStyler::attach(QTextDocument *document)
{
    setDocument(document);
    // Changes are styled from documentChanged(), a large one as its blocks
    // are shown; the base class would style every changed block at once.
    disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
               SLOT(_q_reformatBlocks(int, int, int)));
}

QFont MarkdownStyler::bodyFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 15, QFont::Normal);
    return font;
}

QFont MarkdownStyler::codeFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13.5, QFont::Normal);
    return font;
}

QFont MarkdownStyler::fileFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13, QFont::Normal);
    return font;
}

QFont MarkdownStyler::keywordFont()
{
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 13, QFont::DemiBold);
    return font;
}

QFont MarkdownStyler::headingFont(int level)
{
    static const std::array<QFont, 6> fonts = [] {
        std::array<QFont, 6> out;
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        for (int i = 0; i < 6; ++i)
            out[i] = sized(system, headingSizes[i], i < 2 ? QFont::Bold : QFont::DemiBold);
        return out;
    }();
    return fonts[std::clamp(level, 1, 6) - 1];
}

qreal MarkdownStyler::pixelSize(const QFont &font)
{
    if (font.pixelSize() > 0) return font.pixelSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pointSizeF() * dpi / 72.0;
}

void MarkdownStyler::setBaseFont(const QFont &font)
{
    if (font == m_baseFont) return;
    m_baseFont = font;
    invalidateFormats();
}

void MarkdownStyler::setPalette(const EditorPalette &palette)
{
    if (palette == m_palette) return;
    m_palette = palette;
    invalidateFormats();
}

void MarkdownStyler::setSyntaxLanguage(SyntaxLanguage language)
{
    if (!(language == m_language)) m_statesDue = true;
    m_language = language;
    m_revealed.clear();
}

MarkdownStyler::LineMode MarkdownStyler::currentLineMode() const
{
    if (m_language.isCode()) {
        if (SyntaxHighlighter::tooLarge(m_text)) return LineMode::lines;
        return m_language == SyntaxLanguage::env ? LineMode::colouredLines : LineMode::wholeText;
    }
    // Notes and Markdown files: each block from its own text and the fence
    // an earlier line left open.
    return LineMode::lines;
}

void MarkdownStyler::restyle()
{
    QTextDocument *doc = document();
    // Every change comes through documentChanging(); a document changed
    // before it was attached is read once.
    if (doc && doc->characterCount() - 1 != m_text.size()) m_text = EditorText::text(*doc);
    m_pendingEdits.clear();
    m_changedRange.reset();
    m_passDue = false;
    m_restyleDue = false;
    const LineMode before = m_lineMode;
    m_lineMode = currentLineMode();
    const bool wholeText = m_lineMode == LineMode::wholeText;
    if (wholeText) {
        computeRuns();
        // Blocks styled line by line carry no runs to compare.
        if (before != LineMode::wholeText) ++m_generation;
    } else {
        ++m_restyleCount;
        m_runs.clear();
    }
    if (!doc) return;
    if (doc->blockCount() > eagerStyleBlocks) {
        ++m_epoch;
        if (carriesStates() && m_statesDue) {
            passStates(0, m_text.size());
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

bool MarkdownStyler::keptAsIs(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1) return false;
    }
    return true;
}

bool MarkdownStyler::documentChanging(int position, int removed, int added, bool composing)
{
    QTextDocument *doc = document();
    if (!doc) return false;
    // The blocks that the layout lays out again after this change.
    m_layoutChange = {position, position + std::max(removed + added - 1, 0)};
    const qsizetype length = doc->characterCount() - 1;
    // A change that reaches the end may count the final paragraph separator,
    // which is no text.
    qsizetype from = position;
    qsizetype oldEnd = std::min(from + removed, m_text.size());
    qsizetype newEnd = std::min(from + added, length);
    qsizetype styleFrom = position;
    qsizetype styleTo = qsizetype(position) + added + (removed > 0 ? 1 : 0);
    QString inserted;
    if (from >= 0 && from <= oldEnd && from <= newEnd && oldEnd <= m_text.size() &&
        m_text.size() - (oldEnd - from) + (newEnd - from) == length) {
        if (from == 0 && oldEnd == m_text.size() && newEnd == length) {
            // A new text (a load): read whole, unless the loader said what
            // it is.
            QString text = m_expectedText && m_expectedText->size() == length
                               ? *std::exchange(m_expectedText, std::nullopt)
                               : EditorText::text(*doc);
            if (text == m_text) return false;
            m_lastEdit = {0, m_text.size(), text.size()};
            m_text = std::move(text);
            return afterTextChange(styleFrom, styleTo, composing);
        }
        inserted = textBetween(*doc, from, newEnd);
        if (QStringView(m_text).sliced(from, oldEnd - from) == inserted) return false;
    } else {
        // A change that does not fit the text held: compare the texts.
        QString text = EditorText::text(*doc);
        if (text == m_text) return false;
        const qsizetype shorter = std::min(text.size(), m_text.size());
        qsizetype prefix = 0;
        while (prefix < shorter && text[prefix] == m_text[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               text[text.size() - 1 - suffix] == m_text[m_text.size() - 1 - suffix])
            ++suffix;
        from = prefix;
        oldEnd = m_text.size() - suffix;
        newEnd = text.size() - suffix;
        inserted = text.mid(from, newEnd - from);
        styleFrom = std::min(styleFrom, from);
        styleTo = std::max(styleTo, newEnd + 1);
    }

    // The edit itself: input methods report whole blocks as replaced.
    const qsizetype oldLength = oldEnd - from;
    const qsizetype shorter = std::min(oldLength, inserted.size());
    qsizetype head = 0;
    while (head < shorter && m_text[from + head] == inserted[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           m_text[oldEnd - 1 - tail] == inserted[inserted.size() - 1 - tail])
        ++tail;
    m_lastEdit = {from + head, oldLength - head - tail, inserted.size() - head - tail};
    m_text.replace(m_lastEdit.from, m_lastEdit.removed, inserted.constData() + head,
                   m_lastEdit.added);
    return afterTextChange(styleFrom, styleTo, composing);
}

bool MarkdownStyler::afterTextChange(qsizetype styleFrom, qsizetype styleTo, bool composing)
{
    const TextEdit &edit = m_lastEdit;
    if (!m_revealed.isEmpty()) {
        // A line that starts where the edit starts keeps its start; one that
        // starts inside the removed text is gone.
        QSet<qsizetype> moved;
        for (const qsizetype start : std::as_const(m_revealed)) {
            if (start <= edit.from)
                moved.insert(start);
            else if (start >= edit.from + edit.removed)
                moved.insert(start + edit.added - edit.removed);
        }
        m_revealed = std::move(moved);
    }
    m_changedRange = {styleFrom, styleTo};

    const LineMode mode = currentLineMode();
    if (mode != m_lineMode) {
        if (styleFrom > 0 || styleTo < m_text.size()) {
            // The restyle styles everything, the changed lines' states
            // included.
            m_restyleDue = true;
            m_statesDue = true;
            m_passDue = false;
            return true;
        }
        // A new text (a load): every block is styled as changed.
        if (mode == LineMode::wholeText) ++m_generation;
        m_lineMode = mode;
    }
    if (m_lineMode != LineMode::wholeText) {
        m_pendingEdits.clear();
        m_passDue = false;
        if (!composing) ++m_restyleCount;
        return true;
    }
    if (composing) {
        m_pendingEdits.append(edit);
        m_passDue = false;
        return true;
    }
    m_pendingEdits.clear();
    computeRuns();
    m_passDue = true;
    return true;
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
            doc->findBlock(int(std::clamp<qsizetype>(position, 0, m_text.size())));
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
    const QStringView text(m_text);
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
        state = endState(blockText, state);
        block.setUserState(state);
    }
    return changedAfter;
}

int MarkdownStyler::endState(QStringView blockText, int state) const
{
    if (!m_language.isCode()) {
        const char16_t fence =
            MarkdownParser::fenceAfter(blockText, state > 0 ? char16_t(state) : 0);
        return fence ? int(fence) : -1;
    }
    char16_t quote = state > 0 ? char16_t(state) : 0;
    TextLines::forEach(blockText, [&](const TextLines::Line &line) {
        quote = EnvLineInfo::parse(blockText, TextRange{line.start, line.contentLength()}, quote)
                    .openQuote();
    });
    return quote ? int(quote) : -1;
}

bool MarkdownStyler::carriesStates() const
{
    if (!m_language.isCode()) return m_enabled;
    return m_lineMode != LineMode::wholeText && m_language == SyntaxLanguage::env;
}

void MarkdownStyler::setEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    m_statesDue = true;
}

void MarkdownStyler::styleIfStale(const QTextBlock &block)
{
    const auto *data = static_cast<const BlockSignature *>(block.userData());
    if (!data || data->epoch != m_epoch) rehighlightBlock(block);
}

void MarkdownStyler::setRevealedLineStarts(const QSet<qsizetype> &starts)
{
    if (starts == m_revealed) return;
    if (m_lineMode == LineMode::wholeText || !document()) {
        m_revealed = starts;
        restyle();
        return;
    }
    QList<qsizetype> changed;
    for (const qsizetype start : std::as_const(m_revealed)) {
        if (!starts.contains(start)) changed.append(start);
    }
    for (const qsizetype start : starts) {
        if (!m_revealed.contains(start)) changed.append(start);
    }
    m_revealed = starts;
    ++m_restyleCount;
    if (m_language == SyntaxLanguage::env && m_envMasking) restyleBlocksAt(changed);
}

void MarkdownStyler::compositionEnded()
{
    if (!m_pendingEdits.isEmpty()) restyle();
}

void MarkdownStyler::computeRuns()
{
    ++m_restyleCount;
    m_runs.clear();
    const QString &text = m_text;
    if (text.isEmpty()) return;

    // Only code other than .env is styled as a whole; Markdown and .env go
    // line by line.
    Layers layers;
    addSyntaxSpans(layers, SyntaxHighlighter::spans(text, m_language));

    // Split at line breaks, which belong to no run; join equal neighbours.
    // The base style needs no run.
    qsizetype nextBreak = -1;
    layers.sweep(text.size(), [&](qsizetype start, qsizetype end, const Style &style) {
        const int id = styleId(style);
        if (id == 0) return;
        while (start < end) {
            if (nextBreak < start) {
                nextBreak = text.indexOf(u'\n', start);
                if (nextBreak < 0) nextBreak = text.size();
            }
            const qsizetype pieceEnd = std::min(end, nextBreak);
            if (pieceEnd > start) {
                if (!m_runs.isEmpty() && m_runs.last().style == id &&
                    m_runs.last().start + m_runs.last().length == start)
                    m_runs.last().length += pieceEnd - start;
                else
                    m_runs.append({start, pieceEnd - start, id});
            }
            start = pieceEnd;
            if (start == nextBreak && start < end) ++start;
        }
    });
}

quint64 MarkdownStyler::blockSignature(qsizetype blockStart, qsizetype blockEnd,
                                       qsizetype &runIndex) const
{
    quint64 h = qHash(m_generation);
    while (runIndex < m_runs.size() && m_runs[runIndex].start < blockEnd) {
        const Run &r = m_runs[runIndex++];
        if (r.start + r.length <= blockStart) continue;
        h = qHashMulti(h, r.start - blockStart, r.length, r.style);
    }
    return h;
}

void MarkdownStyler::relayoutChangedBlocks(bool includeStale)
{
    QTextDocument *doc = document();
    if (!doc) return;
    qsizetype runIndex = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        const quint64 signature = blockSignature(start, start + block.length() - 1, runIndex);
        const auto *data = static_cast<const BlockSignature *>(block.userData());
        // A block not styled since the last large change is styled when shown.
        if (!data || data->epoch != m_epoch) {
            if (includeStale) rehighlightBlock(block);
        } else if (data->value != signature) {
            rehighlightBlock(block);
        }
    }
}

qsizetype MarkdownStyler::mapThroughPendingEdits(qsizetype position) const
{
    for (const TextEdit &e : m_pendingEdits) {
        if (position >= e.from + e.removed)
            position += e.added - e.removed;
        else if (position > e.from)
            position = e.from;
    }
    return position;
}

void MarkdownStyler::highlightBlock(const QString &blockText)
{
    QList<Piece> pieces;
    const int state = formatBlock(currentBlock(), blockText, previousBlockState(), pieces);
    if (m_lineMode != LineMode::wholeText) setCurrentBlockState(state);
    for (const Piece &piece : std::as_const(pieces))
        setFormat(int(piece.start), int(piece.length), format(piece.style));
}

void MarkdownStyler::styleInPlace(const QTextBlock &block)
{
    const QString blockText = block.text();
    QList<Piece> pieces;
    const int state = formatBlock(block, blockText, stateBefore(block), pieces);
    if (m_lineMode != LineMode::wholeText) const_cast<QTextBlock &>(block).setUserState(state);
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(pieces.size());
    for (const Piece &piece : std::as_const(pieces)) {
        if (!ranges.isEmpty() && ranges.last().format == format(piece.style) &&
            ranges.last().start + ranges.last().length == piece.start) {
            ranges.last().length += int(piece.length);
            continue;
        }
        ranges.append({int(piece.start), int(piece.length), format(piece.style)});
    }
    block.layout()->setFormats(ranges);
}

int MarkdownStyler::formatBlock(const QTextBlock &block, const QString &blockText,
                                int previousState, QList<Piece> &pieces)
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
        return formatLines(block.position(), blockText, previousState, pieces);
    }

    const qsizetype blockStart = block.position();
    const qsizetype blockEnd = blockStart + blockText.size();
    const bool mapped = !m_pendingEdits.isEmpty();
    auto start = [&](const Run &r) { return mapped ? mapThroughPendingEdits(r.start) : r.start; };
    auto end = [&](const Run &r) {
        return mapped ? mapThroughPendingEdits(r.start + r.length) : r.start + r.length;
    };

    // First run that ends after the block's start; the mapping keeps order.
    auto it = std::partition_point(m_runs.cbegin(), m_runs.cend(),
                                   [&](const Run &r) { return end(r) <= blockStart; });
    const qsizetype first = it - m_runs.cbegin();
    qsizetype covered = blockStart;
    for (; it != m_runs.cend(); ++it) {
        const qsizetype s = std::max(start(*it), blockStart);
        const qsizetype e = std::min(end(*it), blockEnd);
        if (s >= blockEnd) break;
        if (e <= s) continue;
        if (s > covered) pieces.append({covered - blockStart, s - covered, 0});
        pieces.append({s - blockStart, e - s, it->style});
        covered = e;
    }
    if (covered < blockEnd) pieces.append({covered - blockStart, blockEnd - covered, 0});

    qsizetype index = first;
    data->value = mapped ? 0 : blockSignature(blockStart, blockEnd, index);
    return -1;
}

int MarkdownStyler::formatLines(qsizetype blockStart, const QString &blockText, int previous,
                                QList<Piece> &pieces)
{
    const QStringView text(blockText);
    int state = -1;
    Layers layers;
    if (m_language == SyntaxLanguage::env) {
        // The state of a block is the quote its last line leaves open (-1:
        // none, as for a block never styled).
        char16_t quote = previous > 0 ? char16_t(previous) : 0;
        const bool colours = m_lineMode == LineMode::colouredLines;
        QList<SyntaxSpan> spans;
        QList<TextRange> masks;
        TextLines::forEach(text, [&](const TextLines::Line &line) {
            const EnvLineInfo info =
                EnvLineInfo::parse(text, TextRange{line.start, line.contentLength()}, quote);
            quote = info.openQuote();
            if (colours) SyntaxHighlighter::appendEnvSpans(info, spans);
            if (m_envMasking && !m_revealed.contains(blockStart + line.start)) {
                if (const auto mask = info.maskRange()) masks.append(*mask);
            }
        });
        state = quote ? int(quote) : -1;
        addSyntaxSpans(layers, spans);
        for (const TextRange &mask : std::as_const(masks))
            layers.add(mask.location, mask.end(), maskEffect());
    } else if (!m_language.isCode()) {
        if (m_enabled) {
            // The state of a block is the fence its last line leaves open.
            char16_t fence = previous > 0 ? char16_t(previous) : 0;
            const QList<MarkdownSpan> spans = MarkdownParser::spans(text, fence);
            state = fence ? int(fence) : -1;
            for (int layer = 0; layer <= 3; ++layer) {
                for (const MarkdownSpan &span : spans) {
                    if (markdownLayer(span.style) == layer)
                        layers.add(span.range.location, span.range.end(),
                                   markdownEffect(span.style));
                }
            }
        }
        // The keyword alone on the note's first line.
        if (m_keywordsEnabled && blockStart == 0 && NoteKeyword::detect(text)) {
            Effect keyword = foreground(Role::accent);
            keyword.font = qint8(keywordFontKind);
            layers.add(0, TextLines::lineStartingAt(text, 0).contentEnd, keyword);
        }
    }
    layers.sweep(text.size(), [&](qsizetype start, qsizetype end, const Style &style) {
        pieces.append({start, end - start, styleId(style)});
    });
    return state;
}

int MarkdownStyler::styleId(const Style &style)
{
    const auto it = m_styleIds.constFind(style);
    if (it != m_styleIds.cend()) return it.value();
    const int id = int(m_styles.size());
    m_styles.append(style);
    m_styleIds.insert(style, id);
    m_formats.append(std::nullopt);
    return id;
}

QFont MarkdownStyler::fontOf(const Style &style) const
{
    // Code is never drawn larger than the text: in a file, whose base font
    // is monospaced and smaller than the code font, it keeps the base font.
    const QFont code = pixelSize(codeFont()) > pixelSize(m_baseFont) ? m_baseFont : codeFont();
    QFont font = style.font == 0                 ? m_baseFont
                 : style.font == codeFontKind    ? code
                 : style.font == keywordFontKind ? keywordFont()
                                                 : headingFont(style.font);
    if (style.bold && font.weight() < QFont::Bold) font.setWeight(QFont::Bold);
    if (style.italic) font.setItalic(true);
    return font;
}

const QTextCharFormat &MarkdownStyler::format(int style)
{
    std::optional<QTextCharFormat> &slot = m_formats[style];
    if (!slot) {
        const Style &s = m_styles[style];
        QTextCharFormat f;
        // The font that matters, property by property: every run states its
        // family, size, weight and slant, and nothing else, since each
        // property costs the layout time on every run of a long line.
        const QFont font = fontOf(s);
        f.setFontFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
        if (font.pixelSize() > 0)
            f.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
        else
            f.setFontPointSize(font.pointSizeF());
        f.setFontWeight(font.weight());
        f.setFontItalic(font.italic());
        f.setForeground(m_palette.color(s.foreground < 0 ? Role::label : Role(s.foreground)));
        if (s.background >= 0) f.setBackground(m_palette.color(Role(s.background)));
        if (s.strike) f.setFontStrikeOut(true);
        slot = f;
    }
    return *slot;
}

void MarkdownStyler::invalidateFormats()
{
    for (auto &f : m_formats)
        f.reset();
    ++m_generation;
}
