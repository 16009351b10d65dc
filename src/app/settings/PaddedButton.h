#pragma once

#include <QPushButton>

// A push button with room on both sides of its text: the desktop style's own
// margins put the text against the frame.
class PaddedButton : public QPushButton {
    Q_OBJECT

public:
    // Added on each side of the style's own width.
    static constexpr int horizontalPadding = 10;

    explicit PaddedButton(const QString &text = QString(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
