#include "app/editor/PlainTextView.h"

#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/EditorFonts.h"
#include "app/editor/FileModeAids.h"
#include "app/editor/FileText.h"
#include "app/editor/FrameMarkObject.h"
#include "app/editor/MarkdownStyler.h"
#include "app/editor/ResultsColumn.h"
#include "app/editor/SwipeSynthesizer.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/SystemAppearance.h"
#include "core/text/TextLines.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Text inset: the document margin on every side, plus this much at the
// left and right outside the viewport (12 px across, 10 px down).
constexpr int documentMargin = 10;
constexpr int sideMargin = 2;

// A tab in a note indents a list by four spaces of the body font; in a text
// file it spans the traditional eight columns.
constexpr int noteTabSpaces = 4;
constexpr int fileTabSpaces = 8;

qreal tabWidth(const QFont &font, int spaces)
{
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * spaces;
}

// A text this long overflows any window.
constexpr qsizetype scrollBarFirstLength = 100'000;

// withLineFeeds(), sharing a text that has LF line ends alone, as most do.
QString lineFeedForm(const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator)) return text;
    return PlainTextView::withLineFeeds(text);
}

// Masking of an .env file's values, for one window.
bool isMaskToggle(const QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    return event->key() == Qt::Key_M && modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool isShiftReturn(const QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           modifiers == Qt::ShiftModifier;
}

bool isBacktab(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Backtab ||
           (event->key() == Qt::Key_Tab && event->modifiers().testFlag(Qt::ShiftModifier));
}

} // namespace

PlainTextView::PlainTextView(Mode mode, QWidget *parent)
    : QPlainTextEdit(parent), m_mode(mode), m_styler(new MarkdownStyler(this)),
      m_swipe(new SwipeSynthesizer(this))
{
    setObjectName(QStringLiteral("plainTextView"));
    configureForNotes();
    if (isFileMode()) {
        configureForFiles();
        m_aids = new FileModeAids(this);
    } else {
        createResultsColumn();
    }
}

void PlainTextView::toggleEnvMasking()
{
    if (m_aids) m_aids->toggleEnvMasking();
}

void PlainTextView::revealJsonIssue()
{
    if (m_aids) m_aids->revealJsonIssue();
}

void PlainTextView::createResultsColumn()
{
    m_results = new ResultsColumn(
        this, [this](int width) { setResultsColumnWidth(width); },
        [this]() -> const QString & { return text(); });
    m_results->setKeywordsEnabled(keywordsEnabled());
    m_results->setCalculationsEnabled(m_calculations);
    m_results->setResultColor(editorPalette().color(EditorPalette::Role::secondary));
    connect(this, &PlainTextView::editorPaletteChanged, m_results, [this] {
        m_results->setResultColor(editorPalette().color(EditorPalette::Role::secondary));
    });
    // Every request of one event loop turn gives one evaluation, after the
    // paint.
    connect(this, &PlainTextView::refreshKeywordsRequested, m_results,
            &ResultsColumn::scheduleRefresh);
}

EditingCommands::Mode PlainTextView::editingMode() const
{
    EditingCommands::Mode mode;
    mode.fileMode = isFileMode();
    mode.markdown = isFileMode() ? syntaxLanguage() == SyntaxLanguage::markdown : markdownEnabled();
    mode.keywords = !isFileMode() && keywordsEnabled();
    mode.presentPalette = m_presentPalette;
    return mode;
}

void PlainTextView::setPalettePresenter(KeywordPalette::Presenter presenter)
{
    m_presentPalette = std::move(presenter);
}

PlainTextView::~PlainTextView()
{
    // The document goes away with the children; nothing it says then is an
    // edit, nor a change for the results column (the styler clears its
    // formats when it goes, after the viewport).
    disconnect(document(), nullptr, this, nullptr);
    if (m_results) disconnect(document(), nullptr, m_results, nullptr);
    // The aids watch the viewport and the caret, which go away first.
    delete m_aids;
    m_aids = nullptr;
}

void PlainTextView::configureForNotes()
{
    // A document whose layout repaints one line for a keystroke.
    auto *doc = new QTextDocument(this);
    doc->setDocumentLayout(new EditorDocumentLayout(doc));
    setDocument(doc);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(documentMargin);
    setViewportMargins(sideMargin, 0, sideMargin, 0);
    setFont(EditorFonts::bodyFont());
    setTabStopDistance(tabWidth(EditorFonts::bodyFont(), noteTabSpaces));

    // The text takes each change first, then the styler styles the changed
    // blocks; the reports come after.
    m_text.attach(document());
    m_styler->attach(document(), &m_text);
    connect(document(), &QTextDocument::contentsChange, this, &PlainTextView::documentChanging);
    connect(document(), &QTextDocument::contentsChange, this, &PlainTextView::documentChanged);
    connect(m_styler, &MarkdownStyler::stylesInvalidated, viewport(),
            qOverload<>(&QWidget::update));
    // Qt scrolls to the caret before it reports the move.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &PlainTextView::styleAroundCaret);

    m_styler->setPalette(EditorPalette(SystemAppearance::isDarkPalette(QGuiApplication::palette()),
                                       QGuiApplication::palette()));
    updateCaretColor();
}

void PlainTextView::configureForFiles()
{
    m_styler->setBaseFont(EditorFonts::fileFont());
    setFont(EditorFonts::fileFont());
    setTabStopDistance(tabWidth(EditorFonts::fileFont(), fileTabSpaces));
    FrameMarkObject::install(document()->documentLayout());
    m_styler->restyle();
}

QString PlainTextView::fileText() const
{
    return FileText::read(*document(), text(), 0, text().size(), m_newLineEnding);
}

QString PlainTextView::withLineFeeds(QStringView text)
{
    return TextLines::crToLineFeed(
        text, [](QChar c) { return c == QChar::ParagraphSeparator ? QChar(u'\n') : c; });
}

PlainTextView::ApplyOutcome PlainTextView::apply(const QUuid &noteId, const QString &newText,
                                                 bool force)
{
    if (!force && m_noteId == noteId) {
        // The host gives back the text the view reported (the same string):
        // nothing to compare.
        if (newText.size() == text().size() && newText.constData() == text().constData())
            return ApplyOutcome::unchanged;
        QString normalized;
        if (isFileMode()) {
            if (newText == fileText()) return ApplyOutcome::unchanged;
            normalized = newText;
        } else {
            normalized = lineFeedForm(newText);
            if (normalized == text()) return ApplyOutcome::unchanged;
        }
        if (m_composing) return ApplyOutcome::deferred;
        m_applying = true;
        replaceInPlace(normalized);
        m_applying = false;
        if (m_aids) m_aids->refreshEnvReveal();
        refreshKeywords();
        return ApplyOutcome::replaced;
    }

    m_applying = true;
    if (m_composing) {
        // A composition cannot continue into another text.
        m_composing = false;
        if (hasFocus()) QGuiApplication::inputMethod()->reset();
    }
    m_noteId = noteId;
    // A text this long overflows: with its scroll bar shown before it
    // arrives, the bar's appearance does not lay out every line again at the
    // narrower width.
    const bool barFirst =
        newText.size() > scrollBarFirstLength && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    if (barFirst) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (isFileMode()) {
        // The document holds the file's line ends and frame marks in its
        // formats, which the text leaves out.
        m_text.expectText(lineFeedForm(newText));
        setPlainText(FileText::documentForm(newText));
        m_text.expectText(std::nullopt);
        FileText::markUp(*document(), newText, m_newLineEnding);
    } else {
        // Spares reading a large text back from the document.
        if (EditorText::keptAsIs(newText)) m_text.expectText(newText);
        setPlainText(newText);
        m_text.expectText(std::nullopt);
    }
    if (barFirst) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QTextCursor caret = textCursor();
    caret.movePosition(isFileMode() ? QTextCursor::Start : QTextCursor::End);
    setTextCursor(caret);
    ensureCursorVisible();
    document()->clearUndoRedoStacks();
    m_applying = false;
    if (m_aids) m_aids->refreshEnvReveal();
    refreshKeywords();
    return ApplyOutcome::loaded;
}

void PlainTextView::replaceInPlace(const QString &newText)
{
    if (isFileMode()) {
        // Line ends may differ where the texts agree: the whole file's
        // characters are replaced, as one undoable edit.
        const int caretBefore = textCursor().selectionStart();
        QTextCursor edit(document());
        edit.select(QTextCursor::Document);
        FileText::insert(edit, newText);
        QTextCursor caret(document());
        caret.setPosition(int(std::min<qsizetype>(caretBefore, text().size())));
        setTextCursor(caret);
        return;
    }
    // Only the part that differs is replaced, as one undoable edit.
    const QString old = text();
    const qsizetype shorter = std::min(old.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == newText[prefix])
        ++prefix;
    if (prefix > 0 && old[prefix - 1].isHighSurrogate()) --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           old[old.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && old[old.size() - suffix].isLowSurrogate()) --suffix;

    const int caretBefore = textCursor().selectionStart();
    QTextCursor edit(document());
    edit.setPosition(int(prefix));
    edit.setPosition(int(old.size() - suffix), QTextCursor::KeepAnchor);
    const QString replacement = newText.mid(prefix, newText.size() - prefix - suffix);
    edit.beginEditBlock();
    if (replacement.isEmpty())
        edit.removeSelectedText();
    else
        edit.insertText(replacement);
    edit.endEditBlock();

    QTextCursor caret(document());
    caret.setPosition(int(std::min<qsizetype>(caretBefore, newText.size())));
    setTextCursor(caret);
}

void PlainTextView::documentChanging(int position, int removed, int added)
{
    m_textChanged = m_text.documentChanging(position, removed, added);
    if (m_textChanged) {
        m_styler->textChanged(position, removed, added, m_composing);
    } else if (isFileMode() && added > 0 && !m_applying) {
        // The same text over line breaks: their line ends may have changed
        // (a line break typed over one of another kind), which the file
        // holds.
        const QStringView changed =
            QStringView(text()).sliced(std::min<qsizetype>(position, text().size()),
                                       std::clamp<qsizetype>(text().size() - position, 0, added));
        m_lineEndsChanged = changed.contains(u'\n');
    }
}

void PlainTextView::documentChanged()
{
    m_styler->documentChanged();
    if (std::exchange(m_lineEndsChanged, false)) {
        Q_EMIT textEdited(m_noteId.value_or(QUuid()), text());
        return;
    }
    if (!m_textChanged) return;
    m_textChanged = false;
    if (m_issueUnderline) {
        // Its character may have moved with the edit, and the layouts are
        // not the text's yet: the whole view is drawn again without it. The
        // next check puts it back.
        m_issueUnderline.reset();
        viewport()->update();
    }
    updateWrapMode(m_text.lastEdit());
    if (m_aids) {
        m_aids->scheduleJsonValidation();
        // Lines after the edit moved; apply() refreshes once when done.
        if (!m_applying) m_aids->refreshEnvReveal();
    }
    // The host's own updates are not reported; apply() refreshes once itself.
    if (m_applying) return;
    Q_EMIT textEdited(m_noteId.value_or(QUuid()), text());
    refreshKeywords();
}

qsizetype PlainTextView::findLongWord(QStringView text, qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    qsizetype run = 0;
    for (qsizetype i = from; i < to; ++i) {
        run = text[i].isSpace() ? 0 : run + 1;
        if (run >= longestWrappedWord) return i + 1 - longestWrappedWord;
    }
    return -1;
}

void PlainTextView::updateWrapMode(const EditorText::Edit &edit)
{
    const QString &t = text();
    if (m_longWordAt >= 0) {
        // The known long word stands unless the edit reached into it.
        if (m_longWordAt >= edit.from + edit.removed)
            m_longWordAt += edit.added - edit.removed;
        else if (m_longWordAt + longestWrappedWord > edit.from)
            m_longWordAt = findLongWord(t, 0, t.size());
    } else {
        // A new long word holds part of the edit.
        m_longWordAt = findLongWord(t, edit.from - longestWrappedWord,
                                    edit.from + edit.added + longestWrappedWord);
    }
    const QTextOption::WrapMode mode =
        m_longWordAt >= 0 ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void PlainTextView::refreshKeywords()
{
    Q_EMIT refreshKeywordsRequested();
}

bool PlainTextView::markdownEnabled() const
{
    return m_styler->isEnabled();
}

void PlainTextView::setMarkdownEnabled(bool enabled)
{
    if (enabled == m_styler->isEnabled()) return;
    m_styler->setEnabled(enabled);
    m_styler->restyle();
}

bool PlainTextView::keywordsEnabled() const
{
    return m_styler->keywordsEnabled();
}

void PlainTextView::setKeywordsEnabled(bool enabled)
{
    if (enabled == m_styler->keywordsEnabled()) return;
    m_styler->setKeywordsEnabled(enabled);
    m_styler->restyle();
    refreshKeywords();
    // Refreshes at once, which also serves the request just made.
    if (m_results) m_results->setKeywordsEnabled(enabled);
}

void PlainTextView::setCalculationsEnabled(bool enabled)
{
    if (enabled == m_calculations) return;
    m_calculations = enabled;
    refreshKeywords();
    if (m_results) m_results->setCalculationsEnabled(enabled);
}

SyntaxLanguage PlainTextView::syntaxLanguage() const
{
    return m_styler->syntaxLanguage();
}

void PlainTextView::setSyntaxLanguage(SyntaxLanguage language, bool jsonc)
{
    if (language == m_styler->syntaxLanguage() && jsonc == m_jsonc) return;
    const bool wasJson = m_styler->syntaxLanguage() == SyntaxLanguage::json;
    m_jsonc = jsonc;
    m_styler->setSyntaxLanguage(language);
    m_styler->restyle();
    if (m_aids) m_aids->languageChanged(wasJson);
}

void PlainTextView::insertAtCaret(const QString &inserted)
{
    QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    const bool atLineStart = start == 0 || text().at(start - 1) == u'\n';
    cursor.beginEditBlock();
    cursor.insertText(atLineStart ? inserted : u'\n' + inserted);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

const EditorPalette &PlainTextView::editorPalette() const
{
    return m_styler->palette();
}

void PlainTextView::setEditorPalette(const EditorPalette &palette)
{
    if (palette == m_styler->palette()) return;
    m_styler->setPalette(palette);
    updateCaretColor();
    m_styler->restyle();
    viewport()->update();
    Q_EMIT editorPaletteChanged();
}

void PlainTextView::updateCaretColor()
{
    // Every character carries its own colour (the styler covers the whole
    // text), so the palette's text colour is left to the caret.
    QPalette p = palette();
    const QColor accent = editorPalette().accent();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Text, accent);
    setPalette(p);
}

void PlainTextView::setResultsColumnWidth(int px)
{
    px = std::max(px, 0);
    if (px == m_resultsColumnWidth) return;
    m_resultsColumnWidth = px;
    setViewportMargins(sideMargin, 0, sideMargin + px, 0);
}

bool PlainTextView::envMaskingEnabled() const
{
    return m_styler->envMaskingEnabled();
}

void PlainTextView::setEnvMaskingEnabled(bool enabled)
{
    if (enabled == m_styler->envMaskingEnabled()) return;
    m_styler->setEnvMaskingEnabled(enabled);
    m_styler->restyle();
}

void PlainTextView::setRevealedLineStarts(const QSet<qsizetype> &starts)
{
    m_styler->setRevealedLineStarts(starts);
}

void PlainTextView::setIssueUnderline(std::optional<TextRange> range)
{
    if (range == m_issueUnderline) return;
    updateIssueUnderline();
    m_issueUnderline = range;
    updateIssueUnderline();
}

QRectF PlainTextView::issueUnderlineRect() const
{
    if (!m_issueUnderline) return {};
    const qsizetype at = m_issueUnderline->location;
    const QTextBlock block = document()->findBlock(int(at));
    const QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    // Measuring a block that is not laid out would lay it out.
    if (!layout || layout->lineCount() == 0) return {};
    const int start = int(at - block.position());
    const QTextLine line = layout->lineForTextPosition(start);
    if (!line.isValid()) return {};
    const int end =
        std::min(start + int(std::max<qsizetype>(m_issueUnderline->length, 1)), block.length() - 1);
    const qreal left = line.cursorToX(start);
    const qreal right = line.cursorToX(std::max(end, start));
    const QFontMetricsF metrics(font());
    const QPointF origin =
        blockBoundingGeometry(block).translated(contentOffset()).topLeft() + layout->position();
    const qreal baseline = origin.y() + line.y() + line.ascent();
    return QRectF(origin.x() + std::min(left, right),
                  std::round(baseline + std::max<qreal>(metrics.underlinePos(), 1)),
                  std::max<qreal>(std::abs(right - left), 1),
                  std::max<qreal>(std::round(metrics.lineWidth()), 1));
}

void PlainTextView::updateIssueUnderline()
{
    const QRectF rect = issueUnderlineRect();
    if (!rect.isEmpty()) viewport()->update(rect.toAlignedRect());
}

void PlainTextView::paintEvent(QPaintEvent *event)
{
    // Blocks left unstyled by a large change get their styles before they
    // are first drawn, down to the bottom of what is painted. The heights
    // are added up from the first block shown: asking each block for its
    // place would walk from the top again, for every block of a caret blink
    // at the bottom of the screen.
    const qreal bottom = event->rect().bottom();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    for (; block.isValid() && top <= bottom; block = block.next()) {
        if (!block.isVisible()) continue;
        m_styler->styleIfStale(block);
        top += blockBoundingRect(block).height();
    }
    QPlainTextEdit::paintEvent(event);
    if (m_issueUnderline) {
        const QRectF underline = issueUnderlineRect();
        if (!underline.isEmpty()) {
            QPainter painter(viewport());
            painter.fillRect(underline, editorPalette().color(EditorPalette::Role::red));
        }
    }
}

void PlainTextView::styleAroundCaret()
{
    // A caret that moves into blocks never shown (a load, Ctrl+End in a long
    // note) was scrolled to with their unstyled heights; styled when painted,
    // a heading grows and pushes the caret's line off the bottom. The blocks
    // that the scroll may show get their styles now, and the scroll is made
    // again with their final heights.
    const QTextBlock caret = textCursor().block();
    if (!m_styler->styleIfStale(caret)) return;
    const qreal reach = viewport()->height();
    qreal above = 0;
    for (QTextBlock b = caret.previous(); b.isValid() && above < reach; b = b.previous()) {
        if (!b.isVisible()) continue;
        m_styler->styleIfStale(b);
        above += blockBoundingRect(b).height();
    }
    qreal below = blockBoundingRect(caret).height();
    for (QTextBlock b = caret.next(); b.isValid() && below < reach; b = b.next()) {
        if (!b.isVisible()) continue;
        m_styler->styleIfStale(b);
        below += blockBoundingRect(b).height();
    }
    if (auto *layout = qobject_cast<EditorDocumentLayout *>(document()->documentLayout()))
        layout->blockHeightsChanged();
    ensureCursorVisible();
}

bool PlainTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape and, in note mode, the note commands' keys belong to the
        // editor while it has the focus, so that actions with the same keys
        // neither steal them nor run twice.
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Escape && !m_composing) ||
            (!isFileMode() && NoteCommand::matching(*key)) ||
            (isFileMode() && syntaxLanguage() == SyntaxLanguage::env && isMaskToggle(key))) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void PlainTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_composing) {
        event->accept();
        Q_EMIT escapePressed();
        return;
    }
    if (isShiftReturn(event)) {
        // Qt would insert U+2028, a break inside the line that the text
        // keeps: Shift+Return is a plain Return, lists continuing.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), ushort(event->count()));
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    if (isFileMode() && syntaxLanguage() == SyntaxLanguage::env && isMaskToggle(event)) {
        event->accept();
        toggleEnvMasking();
        return;
    }
    if (!isFileMode()) {
        if (const auto command = NoteCommand::matching(*event)) {
            event->accept();
            Q_EMIT commandRequested(*command);
            return;
        }
    }
    if (!m_composing && handleEditingKey(event)) return;
    if (isFileMode() && !m_composing && !isReadOnly() &&
        event->matches(QKeySequence::InsertParagraphSeparator)) {
        // Qt's own line break would take the line end of the line it splits.
        event->accept();
        QTextCursor cursor = textCursor();
        FileText::insertTyped(cursor, u"\n");
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    if (isBacktab(event)) {
        // Without a list edit Shift-Tab changes nothing; left alone, Qt would
        // move the focus out of the editor.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    if (!m_composing && !event->text().isEmpty()) handleTypedText(event->text());
}

bool PlainTextView::handleEditingKey(QKeyEvent *event)
{
    return EditingCommands::handleKey(this, event, editingMode());
}

void PlainTextView::mousePressEvent(QMouseEvent *event)
{
    if (handleViewportPress(event)) return;
    QPlainTextEdit::mousePressEvent(event);
}

bool PlainTextView::handleViewportPress(QMouseEvent *event)
{
    return EditingCommands::handleClick(this, event, editingMode());
}

void PlainTextView::insertFromMimeData(const QMimeData *source)
{
    pasteFromMimeData(source);
}

void PlainTextView::pasteFromMimeData(const QMimeData *source)
{
    EditingCommands::paste(this, source, editingMode());
}

void PlainTextView::wheelEvent(QWheelEvent *event)
{
    if (!isFileMode()) {
        const SwipeTracker::Output out = m_swipe->feed(*event);
        if (out.swipe)
            Q_EMIT commandRequested(*out.swipe == SwipeDirection::newer ? NoteCommand::Newer
                                                                        : NoteCommand::Older);
        if (out.consumed) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::wheelEvent(event);
}

void PlainTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const bool wasComposing = m_composing;
    // Set first: the commit inside the event must see the new state.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);

    // Qt gives the edited block's layout the preedit's own formats only,
    // dropping the styles; give them back around the preedit.
    const QTextBlock block = textCursor().block();
    if (m_composing) {
        keepPreeditInTextColor();
        m_styler->rehighlightBlock(block);
    } else if (block.length() > 1 && block.layout()->formats().isEmpty()) {
        m_styler->rehighlightBlock(block);
    }
    if (wasComposing && !m_composing) m_styler->compositionEnded();
    if (!m_composing && !event->commitString().isEmpty()) handleTypedText(event->commitString());
}

void PlainTextView::handleTypedText(const QString &typed)
{
    EditingCommands::textTyped(this, typed, editingMode());
}

void PlainTextView::keepPreeditInTextColor()
{
    // The preedit has no colour of its own and would take the palette's
    // text colour, which is the caret's.
    QTextLayout *layout = textCursor().block().layout();
    const int start = layout->preeditAreaPosition();
    const int length = int(layout->preeditAreaText().size());
    QList<QTextLayout::FormatRange> ranges = layout->formats();
    int covered = start;
    QList<QTextLayout::FormatRange> out;
    for (QTextLayout::FormatRange r : ranges) {
        if (r.start > covered) out.append({covered, r.start - covered, QTextCharFormat()});
        covered = std::max(covered, r.start + r.length);
        out.append(r);
    }
    if (covered < start + length)
        out.append({covered, start + length - covered, QTextCharFormat()});
    for (QTextLayout::FormatRange &r : out) {
        if (!r.format.hasProperty(QTextFormat::ForegroundBrush))
            r.format.setForeground(editorPalette().text());
    }
    layout->setFormats(out);
}

QMimeData *PlainTextView::createMimeDataFromSelection() const
{
    if (!isFileMode()) return QPlainTextEdit::createMimeDataFromSelection();
    // A file's copy is its plain text, as the file holds it. A file window
    // may show a .env secret: its copies never enter the history.
    const QTextCursor selection = textCursor();
    auto *data = new QMimeData;
    data->setText(FileText::read(*document(), text(), selection.selectionStart(),
                                 selection.selectionEnd(), m_newLineEnding));
    ClipboardMonitor::markFileWindowCopy(*data);
    return data;
}
