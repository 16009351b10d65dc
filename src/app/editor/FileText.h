#pragma once

#include "core/textfile/TextFileFormat.h"

#include <QString>
#include <QStringView>

class QTextCursor;
class QTextDocument;

// A text file's own characters in an editor's document. The document makes
// a block break of every line end (LF, CR LF, a lone CR, U+2029) and cannot
// hold U+FDD0 or U+FDD1; the file keeps each as it was:
// - the line end before each block is recorded in the block's format, which
//   edits, undo and redo carry with the block; a block without one follows
//   a line break typed in the editor, which takes the file's usual ending;
// - U+FDD0 and U+FDD1 are frame-mark objects (FrameMarkObject).
// The editor's text (EditorText) has one "\n" per line end and the frame
// marks as themselves, so that its positions are the document's.
namespace FileText {

// `fileText` as the document takes it whole (setPlainText()): frame marks
// as object replacement characters.
QString documentForm(const QString &fileText);
// After the document took documentForm(fileText): records its line ends
// other than `usual`, and its frame marks, as one edit.
void markUp(QTextDocument &document, QStringView fileText, TextFileFormat::LineEnding usual);

// Inserts `fileText` at the cursor, replacing its selection, as one edit:
// each line end keeps its own characters (a paste, a drop).
void insert(QTextCursor &cursor, QStringView fileText);
// Inserts text typed or made by an editing command, replacing the cursor's
// selection, as one edit: each "\n" is a new line break, which takes the
// file's usual ending; the line it splits keeps its own ending.
void insertTyped(QTextCursor &cursor, QStringView text);

// The file's characters from `from` to `to` of `document`, whose editor's
// text is `editorText`.
QString read(const QTextDocument &document, const QString &editorText, qsizetype from, qsizetype to,
             TextFileFormat::LineEnding usual);

} // namespace FileText
