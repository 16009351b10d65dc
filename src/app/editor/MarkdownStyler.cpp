#include "app/editor/MarkdownStyler.h"

#include "app/editor/EditorText.h"

#include "core/eval/NoteKeyword.h"
#include "core/markdown/MarkdownParser.h"
#include "core/text/TextLines.h"
#include "core/textfile/EnvMasking.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>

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
    bool underline = false;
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
    case Kind::linkURL:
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

class BlockSignature : public QTextBlockUserData {
public:
    quint64 value = 0;
};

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
        style.underline |= e.underline;
        if (e.foreground != -2) style.foreground = e.foreground;
        if (e.background != -2) style.background = e.background;
    }

    QList<Effect> m_effects;
    QList<Event> m_events;
};

MarkdownStyler::MarkdownStyler(QObject *parent) : QSyntaxHighlighter(parent), m_baseFont(bodyFont())
{
    styleId(Style{}); // id 0: the base attributes
}

MarkdownStyler::~MarkdownStyler() = default;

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
    m_language = language;
    m_revealed.clear();
}

void MarkdownStyler::restyle()
{
    if (QTextDocument *doc = document()) m_text = EditorText::text(*doc);
    m_pendingEdits.clear();
    computeRuns();
    relayoutChangedBlocks();
}

bool MarkdownStyler::documentChanging(bool composing)
{
    QString text = EditorText::text(*document());
    if (text == m_text) return false;
    if (composing) {
        // The document reports whole blocks as replaced while an input
        // method works; the edit itself is what differs between the texts.
        const qsizetype shorter = std::min(text.size(), m_text.size());
        qsizetype prefix = 0;
        while (prefix < shorter && text[prefix] == m_text[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               text[text.size() - 1 - suffix] == m_text[m_text.size() - 1 - suffix])
            ++suffix;
        m_pendingEdits.append(
            {prefix, m_text.size() - prefix - suffix, text.size() - prefix - suffix});
        m_text = std::move(text);
        m_issue.reset();
        m_passDue = false;
        return true;
    }
    m_text = std::move(text);
    m_issue.reset();
    m_pendingEdits.clear();
    computeRuns();
    m_passDue = true;
    return true;
}

void MarkdownStyler::documentChanged()
{
    if (!m_passDue) return;
    m_passDue = false;
    relayoutChangedBlocks();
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

    Layers layers;
    if (!m_language.isCode()) {
        if (m_enabled) {
            const QList<MarkdownSpan> spans = MarkdownParser::spans(text);
            for (int layer = 0; layer <= 3; ++layer) {
                for (const MarkdownSpan &span : spans) {
                    if (markdownLayer(span.style) == layer)
                        layers.add(span.range.location, span.range.end(),
                                   markdownEffect(span.style));
                }
            }
        }
        if (m_keywordsEnabled && NoteKeyword::detect(text)) {
            Effect keyword = foreground(Role::accent);
            keyword.font = qint8(keywordFontKind);
            layers.add(0, TextLines::lineStartingAt(text, 0).contentEnd, keyword);
        }
    } else {
        const QList<SyntaxSpan> spans = SyntaxHighlighter::spans(text, m_language);
        for (int rank = 0; rank <= 2; ++rank) {
            for (const SyntaxSpan &span : spans) {
                if (syntaxRank(span.style) == rank)
                    layers.add(span.range.location, span.range.end(),
                               foreground(syntaxColor(span.style)));
            }
        }
        if (m_language == SyntaxLanguage::env && m_envMasking) {
            Effect mask = foreground(Role::clear);
            mask.background = qint8(Role::mask);
            for (const EnvMaskSpan &span : EnvMasking::masks(text)) {
                if (!m_revealed.contains(span.lineRange.location))
                    layers.add(span.valueRange.location, span.valueRange.end(), mask);
            }
        }
    }
    if (m_issue) {
        Effect underline;
        underline.underline = true;
        layers.add(std::min(m_issue->location, text.size()), std::min(m_issue->end(), text.size()),
                   underline);
    }

    // Split at line breaks, which belong to no run; join equal neighbours.
    qsizetype nextBreak = -1;
    layers.sweep(text.size(), [&](qsizetype start, qsizetype end, const Style &style) {
        const int id = styleId(style);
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

void MarkdownStyler::relayoutChangedBlocks()
{
    QTextDocument *doc = document();
    if (!doc) return;
    qsizetype runIndex = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        const quint64 signature = blockSignature(start, start + block.length() - 1, runIndex);
        const auto *data = static_cast<const BlockSignature *>(block.userData());
        if (!data || data->value != signature) rehighlightBlock(block);
    }
}

qsizetype MarkdownStyler::mapThroughPendingEdits(qsizetype position) const
{
    for (const Edit &e : m_pendingEdits) {
        if (position >= e.from + e.removed)
            position += e.added - e.removed;
        else if (position > e.from)
            position = e.from;
    }
    return position;
}

void MarkdownStyler::highlightBlock(const QString &blockText)
{
    ++m_highlightedBlocks;
    const QTextBlock block = currentBlock();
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
        if (s > covered) setFormat(int(covered - blockStart), int(s - covered), format(0));
        setFormat(int(s - blockStart), int(e - s), format(it->style));
        covered = e;
    }
    if (covered < blockEnd)
        setFormat(int(covered - blockStart), int(blockEnd - covered), format(0));

    auto *data = static_cast<BlockSignature *>(currentBlockUserData());
    if (!data) {
        data = new BlockSignature;
        setCurrentBlockUserData(data);
    }
    qsizetype index = first;
    data->value = mapped ? 0 : blockSignature(blockStart, blockEnd, index);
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
    QFont font = style.font == 0                 ? m_baseFont
                 : style.font == codeFontKind    ? codeFont()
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
        if (s.underline) {
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            f.setUnderlineColor(m_palette.color(Role::red));
        }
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
