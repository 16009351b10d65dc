#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWindow>

// A desktop theme for tests: the style polishes the platform's palette into
// its own window and text colours, as a platform theme's palette would be.
// Header only: the tests that use it link Qt Widgets.
class DesktopStyle final : public QProxyStyle {
public:
    explicit DesktopStyle(const QColor &window)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_window(window)
    {}

    void polish(QPalette &palette) override
    {
        const bool dark = m_window.lightness() < 128;
        const QColor text = dark ? QColor(0xfc, 0xfc, 0xfc) : QColor(0x23, 0x26, 0x29);
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            palette.setColor(role, m_window);
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, text);
    }
    using QProxyStyle::polish;

    // Gives the platform's palette `window` as its window colour, and tells
    // the windows as the platform does when its theme changes.
    static void setDesktop(const QColor &window)
    {
        QApplication::setStyle(new DesktopStyle(window));
        for (QWindow *w : QGuiApplication::allWindows()) {
            QEvent themeChange(QEvent::ThemeChange);
            QCoreApplication::sendEvent(w, &themeChange);
        }
    }

    // Back to the platform's own palette, which the application follows.
    static void followPlatform()
    {
        QPalette platform;
        platform.setResolveMask(0);
        QApplication::setPalette(platform);
    }

private:
    QColor m_window;
};
