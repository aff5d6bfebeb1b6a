#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ZOLT::Win10::Core::Models {

using SubscriptionToken = quint64;

namespace detail {
inline SubscriptionToken nextSubscriptionToken()
{
    static std::atomic<SubscriptionToken> counter{0};
    return ++counter;
}
}  // namespace detail

// A notification that its Owner raises and anyone may subscribe to. Subscribing
// and unsubscribing swap in a new subscriber list with a compare-and-swap loop,
// so both are safe from any thread; raising calls a snapshot of the list
// synchronously on the raising thread. Every record carries one and most are
// never subscribed to, so an Event is one pointer until the first subscriber
// comes; that state is made once (compare-and-swap) and kept.
template<class Owner, class... Args> class Event
{
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    ~Event() { delete m_state.load(std::memory_order_acquire); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    SubscriptionToken subscribe(Handler handler)
    {
        const SubscriptionToken token = detail::nextSubscriptionToken();
        State& state = MadeState();
        state.count.fetch_add(1);  // before the swap: never below the list's size
        auto current = state.subscribers.load();
        for (;;) {
            auto next = std::make_shared<std::vector<Subscriber>>();
            if (current)
                *next = *current;
            next->push_back({token, handler});
            if (state.subscribers.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
                return token;
        }
    }

    void unsubscribe(SubscriptionToken token)
    {
        State* state = m_state.load(std::memory_order_acquire);
        if (!state)
            return;
        auto current = state->subscribers.load();
        for (;;) {
            if (!current)
                return;
            auto next = std::make_shared<std::vector<Subscriber>>();
            for (const Subscriber& s : *current) {
                if (s.token != token)
                    next->push_back(s);
            }
            if (next->size() == current->size())
                return;
            std::shared_ptr<const List> replacement;
            if (!next->empty())
                replacement = std::move(next);
            if (state->subscribers.compare_exchange_weak(current, replacement)) {
                state->count.fetch_sub(1);
                return;
            }
        }
    }

    bool hasSubscribers() const
    {
        const State* state = m_state.load(std::memory_order_acquire);
        return state && state->count.load(std::memory_order_acquire) != 0;
    }

private:
    friend Owner;

    struct Subscriber
    {
        SubscriptionToken token;
        Handler handler;
    };
    using List = std::vector<Subscriber>;

    void raise(Args... args) const
    {
        if (!hasSubscribers())
            return;
        const auto snapshot = m_state.load(std::memory_order_acquire)->subscribers.load();
        if (!snapshot)
            return;
        for (const Subscriber& s : *snapshot)
            s.handler(args...);
    }

    struct State
    {
        // Null when nobody listens. The count lets a raise with nobody
        // listening skip the shared pointer's lock.
        std::atomic<std::shared_ptr<const List>> subscribers;
        std::atomic<std::size_t> count{0};
    };

    State& MadeState()
    {
        State* state = m_state.load(std::memory_order_acquire);
        if (state)
            return *state;
        auto made = std::make_unique<State>();
        if (m_state.compare_exchange_strong(state, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *made.release();
        return *state;  // another thread made it first
    }

    // Null until the first subscription.
    std::atomic<State*> m_state{nullptr};
};

}  // namespace ZOLT::Win10::Core::Models
