#pragma once

#include <QtGlobal>

// One system-wide key combination held by the application. Destroying it
// releases the combination; its presses stop at once.
class HotKey {
public:
    explicit HotKey(quint32 id) : m_id(id) {}
    virtual ~HotKey() = default;
    HotKey(const HotKey &) = delete;
    HotKey &operator=(const HotKey &) = delete;

    quint32 id() const { return m_id; }

private:
    quint32 m_id;
};
