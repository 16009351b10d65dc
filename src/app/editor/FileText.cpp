#include "app/editor/FileText.h"

#include "app/editor/FrameMarkObject.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace FileText {
namespace {

// The line end before a block, in its format: absent for the usual one.
constexpr int lineEndProperty = QTextFormat::UserProperty + 1;
enum LineEnd : int { usualEnd = 0, lf, crLf, cr, paragraphSeparator };

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The line end starting at `at`, and its length.
std::pair<LineEnd, qsizetype> lineEndAt(QStringView text, qsizetype at)
{
    switch (text[at].unicode()) {
    case u'\n':
        return {lf, 1};
    case u'\r':
        return at + 1 < text.size() && text[at + 1] == u'\n' ? std::pair{crLf, qsizetype(2)}
                                                             : std::pair{cr, qsizetype(1)};
    default:
        return {paragraphSeparator, 1};
    }
}

LineEnd endOf(TextFileFormat::LineEnding ending)
{
    switch (ending) {
    case TextFileFormat::LineEnding::crlf:
        return crLf;
    case TextFileFormat::LineEnding::cr:
        return cr;
    case TextFileFormat::LineEnding::lf:
        break;
    }
    return lf;
}

QStringView characters(LineEnd end)
{
    switch (end) {
    case crLf:
        return u"\r\n";
    case cr:
        return u"\r";
    case paragraphSeparator:
        return u"\u2029";
    case lf:
    case usualEnd:
        break;
    }
    return u"\n";
}

// The format that inserted text takes at the cursor, as Qt's own typing
// gives it: the character's before it, without an object.
QTextCharFormat insertionFormat(const QTextCursor &cursor)
{
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    return format;
}

// A typed line break: the line it splits keeps its own ending after its
// first part, and the new break after the rest takes the file's usual one,
// so Return at the end of a line adds a line without touching that line's
// bytes. (The ending after a block is recorded on the block that follows.)
void breakTypedLine(QTextCursor &cursor, const QTextCharFormat &chars)
{
    const QTextBlock next = cursor.block().next();
    const QVariant kept =
        next.isValid() ? next.blockFormat().property(lineEndProperty) : QVariant();
    QTextBlockFormat block = cursor.blockFormat();
    if (kept.isValid())
        block.setProperty(lineEndProperty, kept);
    else
        block.clearProperty(lineEndProperty);
    cursor.insertBlock(block, chars);
    if (!kept.isValid()) return;
    QTextCursor after(cursor.block().next());
    QTextBlockFormat usual = after.blockFormat();
    usual.clearProperty(lineEndProperty);
    after.setBlockFormat(usual);
}

// A line break with its own characters (a paste, a drop).
void breakLine(QTextCursor &cursor, LineEnd end, const QTextCharFormat &chars)
{
    // The new block would take the line end of the block it splits.
    QTextBlockFormat block = cursor.blockFormat();
    block.setProperty(lineEndProperty, int(end));
    cursor.insertBlock(block, chars);
}

} // namespace

QString documentForm(const QString &fileText)
{
    if (!fileText.contains(u'\uFDD0') && !fileText.contains(u'\uFDD1')) return fileText;
    QString out = fileText;
    for (QChar &c : out) {
        if (FrameMarkObject::isFrameMark(c)) c = QChar::ObjectReplacementCharacter;
    }
    return out;
}

void markUp(QTextDocument &document, QStringView fileText, TextFileFormat::LineEnding usual)
{
    const LineEnd usualEnding = endOf(usual);
    QTextCursor cursor(&document);
    bool editing = false;
    auto edit = [&] {
        if (!std::exchange(editing, true)) cursor.beginEditBlock();
    };
    QTextBlock block = document.begin();
    qsizetype position = 0; // in the document
    for (qsizetype i = 0; i < fileText.size(); ++i, ++position) {
        const QChar c = fileText[i];
        // Most characters are neither line ends nor frame marks.
        if (c.unicode() > u'\r' && c.unicode() < 0x2029) continue;
        if (isLineEnd(c)) {
            const auto [end, length] = lineEndAt(fileText, i);
            i += length - 1;
            block = block.next();
            if (end == usualEnding || !block.isValid()) continue;
            edit();
            QTextBlockFormat format;
            format.setProperty(lineEndProperty, int(end));
            cursor.setPosition(block.position());
            cursor.mergeBlockFormat(format);
        } else if (FrameMarkObject::isFrameMark(c)) {
            edit();
            cursor.setPosition(int(position));
            cursor.setPosition(int(position + 1), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(FrameMarkObject::format(c));
        }
    }
    if (editing) cursor.endEditBlock();
}

void insert(QTextCursor &cursor, QStringView fileText)
{
    cursor.beginEditBlock();
    const QTextCharFormat chars = insertionFormat(cursor);
    cursor.removeSelectedText();
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start) cursor.insertText(fileText.sliced(start, end - start).toString(), chars);
    };
    for (qsizetype i = 0; i < fileText.size(); ++i) {
        const QChar c = fileText[i];
        if (isLineEnd(c)) {
            flush(i);
            const auto [end, length] = lineEndAt(fileText, i);
            breakLine(cursor, end, chars);
            i += length - 1;
            start = i + 1;
        } else if (FrameMarkObject::isFrameMark(c)) {
            flush(i);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              FrameMarkObject::format(c, chars));
            start = i + 1;
        }
    }
    flush(fileText.size());
    cursor.endEditBlock();
}

void insertTyped(QTextCursor &cursor, QStringView text)
{
    cursor.beginEditBlock();
    const QTextCharFormat chars = insertionFormat(cursor);
    cursor.removeSelectedText();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n') continue;
        if (i > start) cursor.insertText(text.sliced(start, i - start).toString(), chars);
        if (i < text.size()) breakTypedLine(cursor, chars);
        start = i + 1;
    }
    cursor.endEditBlock();
}

QString read(const QTextDocument &document, const QString &editorText, qsizetype from, qsizetype to,
             TextFileFormat::LineEnding usual)
{
    from = std::clamp<qsizetype>(from, 0, editorText.size());
    to = std::clamp<qsizetype>(to, from, editorText.size());
    QString out;
    out.reserve(to - from + (to - from) / 32);
    QTextBlock block = document.findBlock(int(from));
    // Each "\n" of the editor's text is a block break: walking the text and
    // the blocks in step spares the blocks' positions, which cost a search
    // each. Blocks with the same format share its index: most have one.
    int formatIndex = -1;
    QStringView lineEnd;
    for (qsizetype at = from; at < to;) {
        const qsizetype breakAt = editorText.indexOf(u'\n', at);
        if (breakAt < 0 || breakAt >= to) {
            out += QStringView(editorText).sliced(at, to - at);
            break;
        }
        out += QStringView(editorText).sliced(at, breakAt - at);
        block = block.next();
        if (block.blockFormatIndex() != formatIndex) {
            formatIndex = block.blockFormatIndex();
            const int recorded = block.blockFormat().intProperty(lineEndProperty);
            lineEnd = characters(recorded == usualEnd ? endOf(usual) : LineEnd(recorded));
        }
        out += lineEnd;
        at = breakAt + 1;
    }
    return out;
}

} // namespace FileText
