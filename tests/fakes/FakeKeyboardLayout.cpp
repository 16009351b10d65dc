#include "fakes/FakeKeyboardLayout.h"

FakeKeyboardLayout::FakeKeyboardLayout(QMap<quint32, QString> keys) : m_keys(std::move(keys)) {}

void FakeKeyboardLayout::setKeys(QMap<quint32, QString> keys)
{
    m_keys = std::move(keys);
}

std::optional<quint32> FakeKeyboardLayout::keyCode(const QString &character) const
{
    const QString target = character.toLower();
    for (auto it = m_keys.cbegin(); it != m_keys.cend() && it.key() <= 127; ++it) {
        if (it.value().toLower() == target) return it.key();
    }
    return std::nullopt;
}

std::optional<QString> FakeKeyboardLayout::character(quint32 keyCode) const
{
    const auto it = m_keys.constFind(keyCode);
    if (it == m_keys.cend()) return std::nullopt;
    return *it;
}
