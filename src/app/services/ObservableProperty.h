#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

// A value whose every assignment is announced, also of an equal value.
//
// Subscribers of its change stream get the current value when they subscribe,
// then each assigned value at the moment of assignment, while value() still
// gives the old one. The owner can add a step before the announcement (its
// own "will change" notice) and one after the value is held (writing it
// through to a store).
template <class T> class ObservableProperty {
public:
    using Handler = std::function<void(const T &)>;

    // Ends one subscription; copies refer to the same subscription.
    class Subscription {
    public:
        Subscription() = default;
        void cancel()
        {
            if (auto active = m_active.lock()) *active = false;
        }
        bool isActive() const
        {
            auto active = m_active.lock();
            return active && *active;
        }

    private:
        friend class ObservableProperty;
        explicit Subscription(std::weak_ptr<bool> active) : m_active(std::move(active)) {}
        std::weak_ptr<bool> m_active;
    };

    explicit ObservableProperty(T initial = T()) : m_value(std::move(initial)) {}
    ObservableProperty(const ObservableProperty &) = delete;
    ObservableProperty &operator=(const ObservableProperty &) = delete;

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }

    // Announces, holds the value, then runs the owner's after-assignment step.
    void set(T newValue)
    {
        if (m_willAssign) m_willAssign();
        // A handler may subscribe or cancel while the value is announced.
        const std::vector<std::shared_ptr<Subscriber>> subscribers = m_subscribers;
        for (const auto &s : subscribers) {
            if (s->isLive()) s->handler(newValue);
        }
        m_value = std::move(newValue);
        if (m_didAssign) m_didAssign();
        std::erase_if(m_subscribers, [](const auto &s) { return !s->isLive(); });
    }

    // Calls `handler` with the current value now, then with every assigned
    // value, until the subscription is cancelled or `context` (when given) is
    // destroyed.
    Subscription subscribe(const QObject *context, Handler handler)
    {
        auto s = std::make_shared<Subscriber>();
        s->context = context;
        s->hasContext = context != nullptr;
        s->handler = std::move(handler);
        m_subscribers.push_back(s);
        Subscription subscription(s->active);
        s->handler(m_value);
        return subscription;
    }

    // For the owner: runs before each announcement, and after each assignment.
    void setHooks(std::function<void()> willAssign, std::function<void()> didAssign)
    {
        m_willAssign = std::move(willAssign);
        m_didAssign = std::move(didAssign);
    }

private:
    struct Subscriber {
        QPointer<const QObject> context;
        bool hasContext = false;
        std::shared_ptr<bool> active = std::make_shared<bool>(true);
        Handler handler;

        bool isLive() const { return *active && (!hasContext || context); }
    };

    T m_value;
    std::vector<std::shared_ptr<Subscriber>> m_subscribers;
    std::function<void()> m_willAssign;
    std::function<void()> m_didAssign;
};
