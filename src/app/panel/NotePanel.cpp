/*
 * Sets up the note panel's window, with its flags, object name, title and minimum size, and turns
 * close, move and resize events into the panel's signals after the base class has handled each
 * one.
 */
#include "app/panel/NotePanel.h"

#include <QCloseEvent>

NotePanel::NotePanel(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("notePanel"));
    setWindowTitle(QStringLiteral("Ondrel"));
    // minimumPanelSize is 260 by 200, the same floor that NoteView sets on itself.
    setMinimumSize(minimumPanelSize);
}

void NotePanel::closeEvent(QCloseEvent *event)
{
    // Accepted: an ignored close would also cancel the application's quit.
    event->accept();
    Q_EMIT closed();
}

void NotePanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT frameChanged();
}

void NotePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT frameChanged();
}
