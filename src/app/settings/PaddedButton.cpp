/*
 * Widens both size hints of the style's push button by horizontalPadding on each side, so layouts
 * give the text room. An 80×30 hint becomes 100×30.
 */
#include "app/settings/PaddedButton.h"

PaddedButton::PaddedButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

QSize PaddedButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    size.rwidth() += 2 * horizontalPadding;
    return size;
}

QSize PaddedButton::minimumSizeHint() const
{
    QSize size = QPushButton::minimumSizeHint();
    size.rwidth() += 2 * horizontalPadding;
    return size;
}
