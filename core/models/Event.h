#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ZOLT::Win10::Core::Models {

using SubscriptionToken = quint64;

namespace detail {
inline SubscriptionToken nextSubscriptionToken()
{
    static std::atomic<SubscriptionToken> counter{0};
    return ++counter;
}

// What a subscription holds of its event: the subscriber list lives here, not
// in the event, and is shared between the event and its live subscriptions,
// so a subscription that outlives its event ends without touching it.
class SubscriberStateBase
{
public:
    virtual ~SubscriberStateBase() = default;
    virtual void Remove(SubscriptionToken token) = 0;
    void Retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    std::atomic<std::size_t> m_refs{1};  // the event's own
};
}  // namespace detail

// One subscription to an Event. It ends when the handle goes (or is reset or
// assigned another), so a screen that keeps the handle as a member never
// leaves a handler behind that calls into it after it is gone.
class [[nodiscard]] Subscription
{
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)), m_token(other.m_token)
    {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_state = std::exchange(other.m_state, nullptr);
            m_token = other.m_token;
        }
        return *this;
    }
    ~Subscription() { reset(); }

    // Ends the subscription now; the handler is not called after this returns
    // on the raising thread.
    void reset()
    {
        if (auto* state = std::exchange(m_state, nullptr)) {
            state->Remove(m_token);
            state->Release();
        }
    }
    explicit operator bool() const { return m_state != nullptr; }

private:
    template<class, class...> friend class Event;
    Subscription(detail::SubscriberStateBase* state, SubscriptionToken token) : m_state(state), m_token(token)
    {
        state->Retain();
    }

    detail::SubscriberStateBase* m_state = nullptr;
    SubscriptionToken m_token = 0;
};

template<class Owner, class... Args> class Event
{
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    ~Event()
    {
        if (State* state = m_state.load(std::memory_order_acquire)) {
            // Handlers go with the event; subscriptions still held only drop
            // their share of the state.
            state->subscribers.store(nullptr);
            state->count.store(0);
            state->Release();
        }
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Subscription subscribe(Handler handler)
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
                return Subscription(&state, token);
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

    struct State final : detail::SubscriberStateBase
    {
        // Null when nobody listens. The count lets a raise with nobody
        // listening skip the shared pointer's lock.
        std::atomic<std::shared_ptr<const List>> subscribers;
        std::atomic<std::size_t> count{0};

        void Remove(SubscriptionToken token) override
        {
            auto current = subscribers.load();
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
                if (subscribers.compare_exchange_weak(current, replacement)) {
                    count.fetch_sub(1);
                    return;
                }
            }
        }
    };

    State& MadeState()
    {
        State* state = m_state.load(std::memory_order_acquire);
        if (state)
            return *state;
        auto made = std::make_unique<State>();
        if (m_state.compare_exchange_strong(state, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *made.release();
        return *state;  // another thread made it first (ours is deleted unshared)
    }

    // Null until the first subscription.
    std::atomic<State*> m_state{nullptr};
};

}  // namespace ZOLT::Win10::Core::Models
