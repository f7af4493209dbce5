#pragma once

// Template part of platform/async.h; include that header instead.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

namespace platform::detail {

// What a task and a timer race for. Shared by the awaiting coroutine, the
// coroutine that watches the task, and the timer's slot, so whichever ends
// first finds it alive.
template<typename T>
struct TimeoutRace
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::variant<std::monostate, Value, std::exception_ptr> outcome; // set when the task ended
    bool taskDone = false;
    bool timedOut = false;
    std::coroutine_handle<> waiter;
    QTimer *timer = nullptr;

    ~TimeoutRace()
    {
        if (timer) {
            timer->stop();
            // Never delete the timer from inside its own timeout signal.
            timer->deleteLater();
        }
    }

    void wake()
    {
        if (auto handle = std::exchange(waiter, nullptr))
            handle.resume();
    }
};

template<typename T>
QCoro::Task<> watchTask(QCoro::Task<T> task, std::shared_ptr<TimeoutRace<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            race->outcome.template emplace<1>();
        } else {
            race->outcome.template emplace<1>(co_await task);
        }
    } catch (...) {
        race->outcome.template emplace<2>(std::current_exception());
    }
    race->taskDone = true;
    if (!race->timedOut) {
        if (race->timer)
            race->timer->stop();
        race->wake();
    }
}

// Holds a plain pointer on purpose: GCC 12 may destroy a temporary in a
// co_await expression twice, so awaiters built in place must be trivially
// destructible (withTimeoutImpl keeps the race alive itself).
template<typename T>
struct TimeoutRaceAwaiter
{
    TimeoutRace<T> *race;
    bool await_ready() const noexcept { return race->taskDone || race->timedOut; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    void await_resume() const noexcept {}
};

template<typename T>
QCoro::Task<T> withTimeoutImpl(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    auto race = std::make_shared<TimeoutRace<T>>();
    // The task started eagerly; the watcher records its end (at once when it
    // has already finished, which then wins even against a zero time-out).
    watchTask<T>(std::move(task), race);
    if (!race->taskDone) {
        race->timer = new QTimer();
        race->timer->setSingleShot(true);
        TimeoutRace<T> *raw = race.get();
        QObject::connect(race->timer, &QTimer::timeout, race->timer, [raw] {
            // The watcher holds the race while the task runs, so raw is alive.
            if (raw->taskDone)
                return;
            raw->timedOut = true;
            raw->wake();
        });
        race->timer->start(timeout.count() < 0 ? std::chrono::milliseconds(0) : timeout);
        co_await TimeoutRaceAwaiter<T>{race.get()};
    }
    if (!race->taskDone)
        throw TimeoutError();
    if (auto *error = std::get_if<2>(&race->outcome))
        std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(std::get<1>(race->outcome));
}

// The wait of nextEmission: held by the waiting coroutine's awaiter only;
// the connections and the posted resumption see it through weak pointers.
class EmissionWait : public std::enable_shared_from_this<EmissionWait>
{
public:
    ~EmissionWait();
    // The signal fired (or its sender went): ends both connections and
    // posts the one resumption, unless one is posted already.
    void fire();
    // Takes the connections to end when the wait ends.
    void hold(QMetaObject::Connection emission, QMetaObject::Connection destroyed);
    void suspend(std::coroutine_handle<> waiter) { m_waiter = waiter; }

private:
    void disconnect();

    QMetaObject::Connection m_emission;
    QMetaObject::Connection m_destroyed;
    std::coroutine_handle<> m_waiter;
    bool m_fired = false;
};

// A named lvalue in the waiting coroutine (GCC 12, see async.h).
struct EmissionAwaiter
{
    std::shared_ptr<EmissionWait> wait;
    std::function<void(std::shared_ptr<EmissionWait>)> connect;

    bool await_ready() const noexcept { return !connect; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        wait->suspend(waiter);
        connect(wait);
    }
    void await_resume() const noexcept {}
};

} // namespace platform::detail

namespace platform {

template<typename T, typename Signal>
QCoro::Task<> nextEmission(T *sender, Signal signal)
{
    detail::EmissionAwaiter waiting{std::make_shared<detail::EmissionWait>(), {}};
    if (sender) {
        QPointer<T> guarded(sender);
        waiting.connect = [guarded, signal](std::shared_ptr<detail::EmissionWait> wait) {
            const std::weak_ptr<detail::EmissionWait> weak = wait;
            auto fire = [weak](auto &&...) {
                if (const auto alive = weak.lock())
                    alive->fire();
            };
            if (!guarded) {
                wait->fire();
                return;
            }
            wait->hold(QObject::connect(guarded.data(), signal, guarded.data(), fire, Qt::DirectConnection),
                       QObject::connect(guarded.data(), &QObject::destroyed, fire));
        };
    }
    co_await waiting;
}

template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    return detail::withTimeoutImpl<T>(std::move(task), timeout);
}

} // namespace platform
