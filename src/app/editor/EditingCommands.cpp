/*
 * Carries out the note editor's commands. Each handler reads the editor's text and selection as
 * UTF-16 offsets, asks KeywordEditing or MarkdownEditing for a TextEdit, and hands it to apply.
 * apply replaces that range and then sets the edit's selection. Keys, a typed "/", clicks and
 * pastes come in through handleKey, textTyped, handleClick and paste. The helpers in the anonymous
 * namespace find task box glyphs under the mouse and place the keyword palette. isComposing keeps
 * Return, Tab and "/" away from text an input method is still composing.
 */
#include "app/editor/EditingCommands.h"

#include "app/editor/EditorText.h"
#include "app/editor/FileText.h"
#include "app/editor/PlainTextView.h"
#include "core/eval/KeywordEditing.h"
#include "core/markdown/MarkdownEditing.h"
#include "core/markdown/PastedTextCleaner.h"
#include "core/text/CharClass.h"
#include "core/text/TextLines.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace EditingCommands {
namespace {

// Other flags, such as the keypad flag carried by Enter on a number pad, are masked out, so only
// these four make a key or click count as modified.
constexpr Qt::KeyboardModifiers commandModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The editor's text; the note editor keeps it, any other view's is read
// from its document.
QString textOf(const QPlainTextEdit *editor)
{
    if (const auto *view = qobject_cast<const PlainTextView *>(editor)) return view->text();
    return EditorText::text(*editor->document());
}

TextRange selectionOf(const QPlainTextEdit *editor)
{
    const QTextCursor cursor = editor->textCursor();
    // The location is always the lower end whichever way the selection was made: anchor 10 and
    // caret 4 give {4, 6}, and no selection gives length 0 at the caret.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool newline(QPlainTextEdit *editor, const Mode &mode)
{
    if (!mode.keywords && !mode.markdown) return false;
    const QString text = textOf(editor);
    const TextRange selection = selectionOf(editor);
    std::optional<TextEdit> edit;
    // Keyword editing is asked first; Markdown editing only runs when it offers no edit.
    if (mode.keywords) edit = KeywordEditing::newline(text, selection);
    if (!edit && mode.markdown) edit = MarkdownEditing::newline(text, selection);
    if (!edit) return false;
    apply(editor, *edit);
    return true;
}

bool indent(QPlainTextEdit *editor, const Mode &mode, bool outdent)
{
    if (!mode.markdown) return false;
    const QString text = textOf(editor);
    const auto edit = MarkdownEditing::indent(text, selectionOf(editor), outdent);
    if (!edit) return false;
    apply(editor, *edit);
    return true;
}

// The rectangle of the character at `pos` on its visual line, in viewport
// coordinates.
QRectF glyphRect(const QPlainTextEdit *editor, qsizetype pos)
{
    const QTextBlock block = editor->document()->findBlock(int(pos));
    const QTextLayout *layout = block.layout();
    if (!layout) return {};
    const int relative = int(pos - block.position());
    const QTextLine line = layout->lineForTextPosition(relative);
    if (!line.isValid()) return {};
    // These are the glyph's two edges in layout coordinates; in right-to-left text the right one
    // can be smaller, hence the min and abs below.
    const qreal left = line.cursorToX(relative);
    const qreal right = line.cursorToX(relative + 1);
    // The caret rectangle gives where the block's layout sits in the viewport.
    QTextCursor cursor(block);
    cursor.setPosition(int(pos));
    const QRectF caret = editor->cursorRect(cursor);
    // The caret's x minus its layout x gives the layout's origin in the viewport: caret 110 and
    // left 40 give origin 70, so with right 48 the rectangle starts at 110 and is 8 wide.
    const qreal originX = caret.x() - left;
    return QRectF(originX + std::min(left, right), caret.y(), std::abs(right - left),
                  line.height());
}

// The offset of the "[", mark or "]" of a task box drawn under `point`.
std::optional<qsizetype> taskBoxGlyphAt(const QPlainTextEdit *editor, QStringView text,
                                        QPointF point)
{
    const qsizetype hit = editor->cursorForPosition(point.toPoint()).position();
    // cursorForPosition returns the nearest boundary, so a click on the right half of a glyph
    // lands after it; both neighbours are tried.
    for (const qsizetype pos : {hit - 1, hit}) {
        if (pos < 0 || pos >= text.size() || TextLines::isTerminator(text[pos].unicode())) continue;
        const auto toggle = MarkdownEditing::toggleTask(text, pos);
        if (!toggle) continue;
        const qsizetype box = toggle->range.location - 1; // the "["
        // Only the three glyphs "[", mark and "]" count: with the "[" at 2, positions 2 to 4.
        if (pos < box || pos > box + 2) continue;
        // Being inside the box's offsets is not enough: the point must fall on the glyph itself,
        // so a click beside the box does not toggle.
        if (glyphRect(editor, pos).contains(point)) return pos;
    }
    return std::nullopt;
}

void showPalette(QPlainTextEdit *editor, qsizetype slash, const Mode &mode)
{
    auto *palette = new KeywordPalette(slash, editor);
    QObject::connect(palette, &KeywordPalette::chosen, editor,
                     [editor](NoteKeyword keyword, qsizetype slashAt) {
                         // The text is read again when a keyword is chosen, since it may have
                         // changed while the palette was open.
                         const QString text = textOf(editor);
                         if (const auto edit = KeywordEditing::palette(text, slashAt, keyword))
                             apply(editor, *edit);
                     });
    // Closing without a choice leaves the "/" in place.
    QObject::connect(palette, &QMenu::aboutToHide, palette, &QObject::deleteLater);
    QObject::connect(palette, &KeywordPalette::chosen, palette, &QObject::deleteLater);

    // Just under the slash.
    QTextCursor cursor(editor->document());
    cursor.setPosition(int(slash));
    const QRect slashRect = editor->cursorRect(cursor);
    const QPoint pos =
        slashRect.height() > 0 ? QPoint(slashRect.left(), slashRect.bottom() + 2) : QPoint(12, 10);
    const KeywordPalette::Presenter &present =
        mode.presentPalette ? mode.presentPalette
                            : KeywordPalette::Presenter(KeywordPalette::popUp);
    present(palette, pos, editor->viewport());
}

} // namespace

bool handleKey(QPlainTextEdit *editor, QKeyEvent *event, const Mode &mode)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & commandModifiers;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any modifier, a read-only editor or composition in progress leaves Return to Qt's
        // handling.
        if (modifiers != Qt::NoModifier || editor->isReadOnly() || isComposing(editor))
            return false;
        return newline(editor, mode);
    case Qt::Key_Tab:
        if (modifiers != Qt::NoModifier || editor->isReadOnly() || isComposing(editor))
            return false;
        return indent(editor, mode, false);
    case Qt::Key_Backtab:
        // Shift-Tab arrives with Shift set, so only other modifiers decline it.
        if ((modifiers & ~Qt::ShiftModifier) != Qt::NoModifier) return false;
        if (!editor->isReadOnly() && !isComposing(editor)) indent(editor, mode, true);
        return true;
    default:
        return false;
    }
}

void textTyped(QPlainTextEdit *editor, const QString &typed, const Mode &mode)
{
    // Only a lone "/" counts; the caret now sits just after it, so the slash is at caret - 1.
    if (!mode.keywords || typed != u"/" || isComposing(editor)) return;
    const int caret = editor->textCursor().position();
    if (caret < 1) return;
    const QString text = textOf(editor);
    const TextLines::Line line = TextLines::lineAt(text, caret - 1);
    // The palette opens only when the line holds nothing but that "/" and horizontal blanks.
    if (CharClass::trimmedHorizontal(line.content(text)) != u"/") return;
    showPalette(editor, caret - 1, mode);
}

bool handleClick(QPlainTextEdit *editor, const QMouseEvent *event, const Mode &mode)
{
    if (!mode.markdown || editor->isReadOnly()) return false;
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton ||
        (event->modifiers() & commandModifiers) != Qt::NoModifier)
        return false;
    const QString text = textOf(editor);
    const auto glyph = taskBoxGlyphAt(editor, text, event->position());
    if (!glyph) return false;
    // In a note with keywords the toggle is keyword-aware; otherwise it is plain Markdown.
    const auto edit = mode.keywords ? KeywordEditing::toggleTask(text, *glyph)
                                    : MarkdownEditing::toggleTask(text, *glyph);
    if (!edit) return false;
    apply(editor, *edit);
    return true;
}

void paste(QPlainTextEdit *editor, const QMimeData *source, const Mode &mode)
{
    if (!source || !source->hasText() || editor->isReadOnly()) return;
    QTextCursor cursor = editor->textCursor();
    if (mode.fileMode) {
        // Each line end as pasted.
        FileText::insert(cursor, source->text());
    } else {
        // The edit block makes the cleaned insertion one undo step.
        cursor.beginEditBlock();
        cursor.insertText(PastedTextCleaner::clean(source->text()));
        cursor.endEditBlock();
    }
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
}

void apply(QPlainTextEdit *editor, const TextEdit &edit)
{
    QTextDocument *document = editor->document();
    // characterCount counts the final paragraph separator, so one is taken off to get the text's
    // length; an edit reaching past it is ignored.
    const qsizetype length = document->characterCount() - 1;
    if (edit.range.location < 0 || edit.range.length < 0 || edit.range.end() > length) return;
    QTextCursor cursor(document);
    cursor.setPosition(int(edit.range.location));
    cursor.setPosition(int(edit.range.end()), QTextCursor::KeepAnchor);
    // Its line breaks are new ones (a file's usual line end).
    FileText::insertTyped(cursor, edit.replacement);
    if (!edit.selection) return;
    const qsizetype newLength = document->characterCount() - 1;
    const qsizetype start = std::clamp<qsizetype>(edit.selection->location, 0, newLength);
    // The end is clamped to at least the start, so a selection past the new text cannot come out
    // negative: new length 20 and selection {18, 5} give 18 to 20.
    const qsizetype end = std::clamp<qsizetype>(edit.selection->end(), start, newLength);
    QTextCursor selection(document);
    selection.setPosition(int(start));
    selection.setPosition(int(end), QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
    editor->ensureCursorVisible();
}

bool isComposing(const QPlainTextEdit *editor)
{
    // Preedit text is kept on the layout of the caret's block, not in the document.
    const QTextLayout *layout = editor->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

} // namespace EditingCommands
