#pragma once

#include <QObject>

// The desktop's light or dark preference, followed while the program runs.
class ColorSchemeSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(Scheme scheme READ scheme NOTIFY schemeChanged)

public:
    enum class Scheme { noPreference, dark, light };
    Q_ENUM(Scheme)

    using QObject::QObject;

    virtual Scheme scheme() const = 0;

    // Dark for a dark preference, light for a light one; without one, the
    // lightness of the application palette decides.
    bool prefersDark(bool paletteIsDark) const
    {
        switch (scheme()) {
        case Scheme::dark:
            return true;
        case Scheme::light:
            return false;
        case Scheme::noPreference:
            break;
        }
        return paletteIsDark;
    }

Q_SIGNALS:
    void schemeChanged(ColorSchemeSource::Scheme scheme);
};
