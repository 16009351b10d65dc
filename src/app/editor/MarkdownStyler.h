#pragma once

#include "app/editor/EditorPalette.h"
#include "core/text/TextRange.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <optional>

// Gives an editor's text its look: base font and colour, then the Markdown
// styles and the first-line keyword line, or the syntax colours and the .env
// value masks. Styles are computed once per change for the whole text,
// merged into disjoint runs per block, and handed to the layout through the
// highlighter, so they never enter the document or its undo history. After a
// change only the blocks whose runs differ are laid out again.
//
// The owner feeds every document change through documentChanging() before
// the highlighter sees it and documentChanged() after, and calls restyle()
// after changing a setting.
class MarkdownStyler : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit MarkdownStyler(QObject *parent = nullptr);
    ~MarkdownStyler() override;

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
    void setEnabled(bool enabled) { m_enabled = enabled; }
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
    // Start offsets of the .env lines whose values stay visible.
    const QSet<qsizetype> &revealedLineStarts() const { return m_revealed; }
    void setRevealedLineStarts(const QSet<qsizetype> &starts) { m_revealed = starts; }
    // A range underlined in red (a JSON issue); the next text change clears it.
    std::optional<TextRange> issueUnderline() const { return m_issue; }
    void setIssueUnderline(std::optional<TextRange> range) { m_issue = range; }

    // The document's text as the editor reports it: the raw text, paragraph
    // separators as "\n". Kept up to date by documentChanging().
    const QString &text() const { return m_text; }

    // Restyles the whole text with the current settings.
    void restyle();

    // Before the highlighter handles a contentsChange: takes the new text and
    // recomputes the styles, unless an input method is composing (then the
    // styles wait for the composition to end; the ones shown follow the
    // edit). Returns false when the text did not change (a format-only
    // change), so that the owner reports nothing.
    bool documentChanging(bool composing);
    // After the highlighter handled it: lays out again the blocks whose runs
    // changed outside the edited range.
    void documentChanged();
    // The composition ended without an edit: restyle if styles were waiting.
    void compositionEnded();
    bool isWaitingForComposition() const { return !m_pendingEdits.isEmpty(); }

    // How many restyles (style computations) have run: one per text change.
    int restyleCount() const { return m_restyleCount; }
    // How many blocks have been laid out with styles.
    int highlightedBlockCount() const { return m_highlightedBlocks; }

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
        bool underline = false;
        qint8 foreground = -1; // an EditorPalette::Role; -1 is the text colour
        qint8 background = -1; // -1 is none
        friend bool operator==(const Style &, const Style &) = default;
        friend size_t qHash(const Style &s, size_t seed = 0)
        {
            return qHashMulti(seed, s.font, s.bold, s.italic, s.strike, s.underline, s.foreground,
                              s.background);
        }
    };
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        int style = 0;
    };
    struct Edit {
        qsizetype from = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
    };
    class Layers;

    void computeRuns();
    void relayoutChangedBlocks();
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
    std::optional<TextRange> m_issue;

    QString m_text;
    QList<Run> m_runs; // disjoint, sorted, never across a "\n"; cover every other character
    QList<Edit> m_pendingEdits;
    bool m_passDue = false;
    int m_restyleCount = 0;
    int m_highlightedBlocks = 0;

    QList<Style> m_styles;
    QHash<Style, int> m_styleIds;
    QList<std::optional<QTextCharFormat>> m_formats;
    quint64 m_generation = 0; // changes with the fonts and colours
};
