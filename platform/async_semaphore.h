#pragma once

#include "platform/wait_queue.h"

#include <QCoroTask>

#include <stdexcept>
#include <utility>

namespace platform {

// Thrown by AsyncSemaphore::acquire once the semaphore is closed.
class SemaphoreClosedError : public std::runtime_error
{
public:
    SemaphoreClosedError() : std::runtime_error("semaphore is closed") {}
};

// An asynchronous counting semaphore: requests are served first come, first
// served. close() fails every waiting and every later acquire(); permits
// already held stay valid. A returned permit goes straight to the first
// waiter, resumed from its thread's event loop (as with AsyncMutex).
// Destroying the semaphore closes it; it must outlive its permits.
class AsyncSemaphore
{
public:
    // Returns its permit when destroyed (or on release()); movable.
    class Permit
    {
    public:
        Permit() = default;
        explicit Permit(AsyncSemaphore *semaphore) : m_semaphore(semaphore) {}
        Permit(Permit &&other) noexcept : m_semaphore(std::exchange(other.m_semaphore, nullptr)) {}
        Permit &operator=(Permit &&other) noexcept;
        Permit(const Permit &) = delete;
        Permit &operator=(const Permit &) = delete;
        ~Permit() { release(); }
        void release();
        bool valid() const { return m_semaphore != nullptr; }

    private:
        AsyncSemaphore *m_semaphore = nullptr;
    };

    explicit AsyncSemaphore(int permits);
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;
    ~AsyncSemaphore();

    // Waits for a permit; throws SemaphoreClosedError when closed meanwhile.
    QCoro::Task<Permit> acquire();
    void close();
    bool isClosed() const { return m_closed; }
    int available() const { return m_available; }
    int waiting() const { return m_waiters.size(); }

private:
    void giveBack();
    friend class Permit;

    int m_available;
    bool m_closed = false;
    WaitQueue m_waiters;
};

} // namespace platform
