#pragma once

#include "platform/wait_queue.h"

#include <QCoroTask>

#include <utility>

namespace platform {

// An asynchronous mutual-exclusion lock for coroutines on the event loop.
// Waiters are served one at a time in arrival order. It is not re-entrant:
// a coroutine that already holds it and locks again waits forever, so code
// that holds the lock calls the unlocked variants of its operations.
//
// Unlocking hands the lock straight to the first waiter (isLocked() stays
// true, tryLock() cannot overtake it) and queues that waiter's resumption on
// its thread's event loop: the unlocking code runs on undisturbed, and a long
// chain of hand-overs never nests on the stack. The mutex must outlive its
// guards and waiters.
class AsyncMutex
{
public:
    // Releases the lock when destroyed (or on unlock()); movable, not copyable.
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex *mutex) : m_mutex(mutex) {}
        Guard(Guard &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard &operator=(Guard &&other) noexcept;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { unlock(); }
        void unlock();
        bool ownsLock() const { return m_mutex != nullptr; }

    private:
        AsyncMutex *m_mutex = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;
    ~AsyncMutex();

    // co_await mutex.lock() yields a Guard once the lock is ours.
    QCoro::Task<Guard> lock();
    // Takes the lock when free; the returned guard owns nothing otherwise.
    Guard tryLock();
    // Whether somebody holds the lock now.
    bool isLocked() const { return m_locked; }
    // How many coroutines wait for it.
    int waiting() const { return m_waiters.size(); }

    // Runs fn (a callable returning QCoro::Task<T>) while holding the lock.
    template<typename Fn>
    auto run(Fn fn) -> decltype(fn())
    {
        auto guard = co_await lock();
        co_return co_await fn();
    }

private:
    void release();
    friend class Guard;

    bool m_locked = false;
    WaitQueue m_waiters;
};

} // namespace platform
