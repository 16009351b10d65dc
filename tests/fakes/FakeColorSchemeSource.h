#pragma once

#include "platform/ColorSchemeSource.h"

// A colour scheme set by the test.
class FakeColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT

public:
    using ColorSchemeSource::ColorSchemeSource;

    Scheme scheme() const override { return m_scheme; }
    void setScheme(Scheme scheme)
    {
        if (scheme == m_scheme) return;
        m_scheme = scheme;
        Q_EMIT schemeChanged(scheme);
    }

private:
    Scheme m_scheme = Scheme::noPreference;
};
