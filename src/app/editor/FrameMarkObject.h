#pragma once

#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextObjectInterface>

class QAbstractTextDocumentLayout;
class QTextDocument;

// How an editor's document holds U+FDD0 and U+FDD1, which a QTextDocument
// cannot hold (they are its frame marks and become block breaks): as an
// object replacement character whose format names the mark. Typing next to
// one never inherits that format (Qt clears an object type from the format
// typed text takes), so a mark is only ever what a file or a paste put
// there. Drawn as a small box, as a font shows a character it lacks.
class FrameMarkObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static bool isFrameMark(QChar c) { return c == u'\uFDD0' || c == u'\uFDD1'; }
    // `base` holding `mark` (U+FDD0 or U+FDD1).
    static QTextCharFormat format(QChar mark, QTextCharFormat base = QTextCharFormat());
    // The mark a character's format holds; a null QChar for any other.
    static QChar markOf(const QTextFormat &format);
    // `text`, read from `document` at `from`, with its frame marks back.
    static void restore(QString &text, const QTextDocument &document, qsizetype from);

    // Draws the marks of the documents `layout` lays out.
    static void install(QAbstractTextDocumentLayout *layout);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    using QObject::QObject;
};
