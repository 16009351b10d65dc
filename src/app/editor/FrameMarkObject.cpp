/*
 * Keeps U+FDD0 and U+FDD1 as object replacement characters whose object type names the mark, reads
 * them back, and draws them. format() and markOf() map a mark to one of two user object types and
 * back. restore() applies markOf() to the fragment under each replacement character of text read
 * from the document. install() registers one handler for both types on a layout, which then asks
 * it for each mark's size and drawing.
 */
#include "app/editor/FrameMarkObject.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

namespace {

constexpr int beginningType = QTextFormat::UserObject + 1; // U+FDD0
constexpr int endType = QTextFormat::UserObject + 2;       // U+FDD1

} // namespace

QTextCharFormat FrameMarkObject::format(QChar mark, QTextCharFormat base)
{
    base.setObjectType(mark == u'\uFDD0' ? beginningType : endType);
    return base;
}

QChar FrameMarkObject::markOf(const QTextFormat &format)
{
    switch (format.objectType()) {
    case beginningType:
        return QChar(u'\uFDD0');
    case endType:
        return QChar(u'\uFDD1');
    default:
        return QChar();
    }
}

void FrameMarkObject::restore(QString &text, const QTextDocument &document, qsizetype from)
{
    // Each replacement character sits at `from` plus its offset in the document; only a fragment
    // covering that position whose format holds a mark changes it, and any other object stays as
    // read.
    qsizetype at = text.indexOf(QChar::ObjectReplacementCharacter);
    while (at >= 0) {
        const int position = int(from + at);
        const QTextBlock block = document.findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (position < fragment.position() ||
                position >= fragment.position() + fragment.length())
                continue;
            if (const QChar mark = markOf(fragment.charFormat()); !mark.isNull()) text[at] = mark;
            break;
        }
        at = text.indexOf(QChar::ObjectReplacementCharacter, at + 1);
    }
}

void FrameMarkObject::install(QAbstractTextDocumentLayout *layout)
{
    // Parented to the layout, which owns it; the same object handles both types.
    auto *marks = new FrameMarkObject(layout);
    layout->registerHandler(beginningType, marks);
    layout->registerHandler(endType, marks);
}

QSizeF FrameMarkObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QFontMetricsF metrics(format.toCharFormat().font());
    // One average character wide and one ascent tall, the size of a glyph in the same font.
    return QSizeF(metrics.averageCharWidth(), metrics.ascent());
}

void FrameMarkObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                 const QTextFormat &)
{
    // The pen is the text's colour there.
    painter->save();
    painter->setPen(QPen(painter->pen().color(), 1));
    painter->setBrush(Qt::NoBrush);
    // Inset so that the 1-pixel pen stays inside the object's rectangle.
    painter->drawRect(rect.adjusted(1.5, 1.5, -1.5, -0.5));
    painter->restore();
}
