#pragma once

#include <QObject>
#include <QPalette>
#include <QTimer>

class ColorSchemeSource;

// Whether the desktop is dark, for the "Système" theme of the panel and for
// every window that follows the desktop (text files, settings). The
// desktop's colour-scheme preference decides when it states one, else the
// lightness of the platform's own palette. While the preference and the
// platform palette disagree (a dark desktop and Qt's light default palette,
// without a platform theme), the application palette is the fixed one of
// the preferred appearance; it goes back to the platform's when they agree
// again, and when this object goes away. The platform's palette is followed
// while the program runs: a desktop theme change is seen as the preference
// is. Main thread only.
class SystemAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)

public:
    // Follows `source` (not owned, may be null: no preference) and the
    // platform's palette from now on.
    explicit SystemAppearance(ColorSchemeSource *source, QObject *parent = nullptr);
    ~SystemAppearance() override;

    bool isDark() const { return m_dark; }

    // The palette of a forced appearance, for the themes that choose one,
    // with its disabled colours.
    static QPalette palette(bool dark);
    // Whether a palette is dark: its window colour has a lightness below half.
    static bool isDarkPalette(const QPalette &palette);

Q_SIGNALS:
    // After the application palette changed with it.
    void darkChanged(bool dark);
    // After the application palette followed a change of the preference or
    // of the platform's palette, dark or not.
    void appearanceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(bool platformChanged);
    void setApplicationPalette(const QPalette &palette);
    // The application palette changed, and not by this object's doing.
    void applicationPaletteChanged();
    // Reads the platform's palette again from under the fixed one.
    void rereadPlatformPalette();

    ColorSchemeSource *m_source;
    QPalette m_platformPalette;
    QTimer m_themeChange;
    bool m_dark = false;
    bool m_replaced = false;
    bool m_setting = false;
};
