#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace player {

// Runs fn later on the main event loop, after everything posted before it.
inline void postToEventLoop(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// co_await yieldToEventLoop(): lets the event loop run everything that was
// posted before, then goes on.
struct yieldToEventLoop
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        postToEventLoop([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

// A one-shot completion that coroutines wait for. Waiters are resumed from
// the event loop, never from inside complete(), so whoever completes it keeps
// running undisturbed. Copies share one completion.
template<typename T>
class Completer
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    bool isCompleted() const { return m_state->value.has_value() || m_state->error; }

    void complete(T value)
    {
        if (isCompleted())
            return;
        m_state->value = std::move(value);
        wakeAll();
    }
    void fail(std::exception_ptr error)
    {
        if (isCompleted())
            return;
        m_state->error = std::move(error);
        wakeAll();
    }

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value() || state->error; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    void wakeAll()
    {
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (auto handle : waiters)
            postToEventLoop([handle] { handle.resume(); });
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace player
