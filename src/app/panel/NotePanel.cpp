#include "app/panel/NotePanel.h"

#include <QCloseEvent>

NotePanel::NotePanel(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("notePanel"));
    setWindowTitle(QStringLiteral("Ondrel"));
    setMinimumSize(minimumPanelSize);
}

void NotePanel::closeEvent(QCloseEvent *event)
{
    // Accepted: an ignored close would also cancel the application's quit.
    event->accept();
    if (onClosed) onClosed();
}

void NotePanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (onFrameChanged) onFrameChanged();
}

void NotePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (onFrameChanged) onFrameChanged();
}
