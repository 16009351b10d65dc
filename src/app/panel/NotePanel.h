#pragma once

#include <QWidget>

// The note panel's top-level window: a title and a close button, no
// minimise button (hiding is the panel's way out of sight). An ordinary
// window rather than a tool window, so that it can have a taskbar entry.
// Closing hides it; the controller saves on the way.
class NotePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{420, 460};
    static constexpr QSize minimumPanelSize{260, 200};

    explicit NotePanel(QWidget *parent = nullptr);

Q_SIGNALS:
    // After the close button (or the window manager) closed the panel.
    void closed();
    // After every move or resize.
    void frameChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
