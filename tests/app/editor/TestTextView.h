#pragma once

#include "app/editor/EditingCommands.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

// A bare text view wired to the editing commands the way the note editor's
// view is, with its right viewport margin reachable for the results column.
class TestTextView : public QPlainTextEdit {
public:
    EditingCommands::Mode mode;

    TestTextView()
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }

    void setRightMargin(int width) { setViewportMargins(0, 0, width, 0); }
    QMargins margins() const { return viewportMargins(); }

    // The first visual line of a block, in viewport coordinates, from the
    // document layout.
    QRectF firstLineRect(const QTextBlock &block) const
    {
        const QRectF line = block.layout()->lineAt(0).rect();
        return line.translated(blockBoundingGeometry(block).translated(contentOffset()).topLeft());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (EditingCommands::handleKey(this, event, mode)) return;
        QPlainTextEdit::keyPressEvent(event);
        EditingCommands::textTyped(this, event->text(), mode);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        QPlainTextEdit::inputMethodEvent(event);
        if (event->preeditString().isEmpty())
            EditingCommands::textTyped(this, event->commitString(), mode);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (EditingCommands::handleClick(this, event, mode)) return;
        QPlainTextEdit::mousePressEvent(event);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        EditingCommands::paste(this, source, mode);
    }
};
