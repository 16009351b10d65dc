#pragma once

#include "app/editor/KeywordPalette.h"
#include "core/markdown/TextEdit.h"

#include <QString>

class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPlainTextEdit;

// The editing behaviour a note editor adds to QPlainTextEdit: Return continues
// lists, quotes and a "list" note's tasks; Tab and Shift-Tab indent and
// outdent list items; a click on a task box toggles it (and in a "list" note
// moves the checked tasks down); pastes are plain text, cleaned in notes;
// typing "/" alone on a line opens the keyword palette. Each command asks a
// core editing function for a TextEdit and applies it as one undo step; when
// the function gives none, the standard behaviour runs.
//
// Contract for the view (a QPlainTextEdit subclass):
// - keyPressEvent: `if (handleKey(this, e, mode)) return;` first; after the
//   base handling, `textTyped(this, e->text(), mode)`.
// - inputMethodEvent: after the base handling, when the event's preedit
//   string is empty, `textTyped(this, e->commitString(), mode)` ("/" may come
//   from an input method).
// - mousePressEvent (viewport coordinates): `if (handleClick(this, e, mode))
//   return;` first.
// - insertFromMimeData (paste, every paste action, drop):
//   `paste(this, source, mode)` instead of the base.
// The results column takes its own clicks (ResultsColumn).
namespace EditingCommands {

struct Mode {
    // Markdown editing keys and task boxes: the "markdown" setting in notes,
    // Markdown files in file mode.
    bool markdown = true;
    // First-line keywords: Return after "list", keyword-aware task toggling,
    // the palette. Never in file mode.
    bool keywords = true;
    // Pastes go in unchanged, each line end as it is.
    bool fileMode = false;
    // Shows the palette; empty: KeywordPalette::popUp.
    KeywordPalette::Presenter presentPalette;
};

// Return (no modifier), Tab (no modifier) and Shift-Tab. True: the key was
// handled, skip the standard handling. Shift-Tab is always taken, also when it
// changes nothing: Qt would move the focus out of the editor.
bool handleKey(QPlainTextEdit *editor, QKeyEvent *event, const Mode &mode);

// What the standard handling of a key or input method just inserted: offers
// the palette for a "/" alone on its line (blanks around it allowed).
void textTyped(QPlainTextEdit *editor, const QString &typed, const Mode &mode);

// A single left press without modifiers exactly on the "[", the mark or the
// "]" of a task box toggles it. True: handled, skip the standard handling.
bool handleClick(QPlainTextEdit *editor, const QMouseEvent *event, const Mode &mode);

// Replaces the selection with the source's plain text (nothing without
// plain text: rich text and images are never pasted), cleaned in note mode,
// as it is in file mode, its line ends included (FileText); the caret ends
// after it.
void paste(QPlainTextEdit *editor, const QMimeData *source, const Mode &mode);

// Applies a core edit (UTF-16 range, replacement, optional selection) as one
// undo step; a range outside the text is dropped.
void apply(QPlainTextEdit *editor, const TextEdit &edit);

// Whether an input method is composing at the caret.
bool isComposing(const QPlainTextEdit *editor);

} // namespace EditingCommands
