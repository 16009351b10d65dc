#include "fakes/FakeHotKeyService.h"

namespace {

// Leaves the table when destroyed, as a real registration releases its key.
template <class Table> class FakeHotKey final : public HotKey {
public:
    FakeHotKey(quint32 id, std::weak_ptr<Table> table) : HotKey(id), m_table(std::move(table)) {}
    ~FakeHotKey() override
    {
        if (auto table = m_table.lock()) {
            for (auto it = table->begin(); it != table->end(); ++it) {
                if (it->first == this) {
                    table->erase(it);
                    break;
                }
            }
        }
    }

private:
    std::weak_ptr<Table> m_table;
};

} // namespace

void FakeHotKeyService::failWith(const KeyShortcut &shortcut, const HotKeyError &error)
{
    m_failures.insert(shortcut, error);
}

QMap<quint32, KeyShortcut> FakeHotKeyService::held() const
{
    QMap<quint32, KeyShortcut> result;
    for (auto it = m_held->cbegin(); it != m_held->cend(); ++it)
        result.insert(it.key(), it->second.shortcut);
    return result;
}

bool FakeHotKeyService::press(quint32 id, quint32 time)
{
    const auto it = m_held->constFind(id);
    if (it == m_held->cend()) return false;
    const Action action = it->second.action;
    action(time);
    return true;
}

HotKeyService::Registration FakeHotKeyService::registerHotKey(const KeyShortcut &shortcut,
                                                              quint32 id, Action action)
{
    Registration r;
    if (const auto f = m_failures.constFind(shortcut); f != m_failures.cend()) {
        r.error = *f;
        return r;
    }
    auto hotKey = std::make_unique<FakeHotKey<Table>>(id, m_held);
    m_held->insert(id, {hotKey.get(), Held{shortcut, std::move(action)}});
    ++m_registrations;
    r.hotKey = std::move(hotKey);
    return r;
}
