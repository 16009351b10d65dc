#pragma once

#include "platform/KeyboardLayout.h"

#include <QMap>

// A layout whose keys the test chooses: each listed key code types its text,
// every other key types nothing. New keys apply from the next call, as a
// layout switch does.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    explicit FakeKeyboardLayout(QMap<quint32, QString> keys = {});

    void setKeys(QMap<quint32, QString> keys);

    std::optional<quint32> keyCode(const QString &character) const override;
    std::optional<QString> character(quint32 keyCode) const override;

private:
    QMap<quint32, QString> m_keys;
};
