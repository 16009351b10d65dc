#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

// Input and reading helpers for tests of text views.
namespace TextViewChecks {

// Types each character as its own key event: QTest::keyClicks() aborts on
// non-ASCII characters.
inline void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The centre of the character at `pos`, in viewport coordinates.
inline QPoint glyphCentre(const QPlainTextEdit &view, int pos)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(pos);
    const QRect left = view.cursorRect(cursor);
    cursor.setPosition(pos + 1);
    const QRect right = view.cursorRect(cursor);
    return QPoint((left.x() + right.x()) / 2, left.center().y());
}

// The format the layout gives the character at `position`; an invalid
// format when no range covers it.
inline QTextCharFormat formatAt(const QPlainTextEdit &view, int position)
{
    const QTextBlock block = view.document()->findBlock(position);
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        if (r.start <= offset && offset < r.start + r.length) return r.format;
    }
    return QTextCharFormat();
}

// Whether a line of `color` is drawn under the character at `position`, as
// the view shows it: a pixel of that colour below the line's middle, within
// the character's width.
inline bool drawnUnderline(const QPlainTextEdit &view, int position, const QColor &color)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect left = view.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect right = view.cursorRect(cursor);
    const QImage shown = view.viewport()->grab().toImage();
    const int from = std::min(left.x(), right.x()) + 1;
    const int to = std::max(left.x(), right.x()) - 1;
    for (int y = left.center().y(); y <= left.bottom() && y < shown.height(); ++y) {
        for (int x = std::max(from, 0); x < to && x < shown.width(); ++x) {
            if (shown.pixelColor(x, y) == color) return true;
        }
    }
    return false;
}

} // namespace TextViewChecks
