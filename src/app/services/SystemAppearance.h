#pragma once

#include <QObject>
#include <QPalette>

class ColorSchemeSource;

// Whether the desktop is dark, for the "Système" theme of the panel and for
// every window that follows the desktop (text files, settings). The
// desktop's colour-scheme preference decides when it states one, else the
// lightness of the platform's own palette. While the preference and the
// platform palette disagree (a dark desktop and Qt's light default palette,
// without a platform theme), the application palette is the fixed one of
// the preferred appearance; it goes back to the platform's when they agree
// again, and when this object goes away. Main thread only.
class SystemAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)

public:
    // Follows `source` (not owned, may be null: no preference) from now on.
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

private:
    void apply();

    ColorSchemeSource *m_source;
    QPalette m_platformPalette;
    bool m_dark = false;
    bool m_replaced = false;
};
