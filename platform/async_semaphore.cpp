#include "platform/async_semaphore.h"

#include "platform/detail/resume.h"

#include <QDebug>
#include <QThread>

#include <coroutine>

namespace platform {

// A coroutine waiting in acquire(); lives in that coroutine's frame.
struct AsyncSemaphore::Waiter
{
    std::coroutine_handle<> handle;
    QThread *thread = nullptr;
    bool closed = false; // woken by close() instead of a permit
};

AsyncSemaphore::Permit &AsyncSemaphore::Permit::operator=(Permit &&other) noexcept
{
    if (this != &other) {
        release();
        m_semaphore = std::exchange(other.m_semaphore, nullptr);
    }
    return *this;
}

void AsyncSemaphore::Permit::release()
{
    if (auto *semaphore = std::exchange(m_semaphore, nullptr))
        semaphore->giveBack();
}

AsyncSemaphore::AsyncSemaphore(int permits) : m_available(permits < 0 ? 0 : permits) {}

AsyncSemaphore::~AsyncSemaphore()
{
    // Waiters must not hang forever on a semaphore that is gone: fail them.
    // Their resumption is queued, and they touch nothing of ours on resuming.
    close();
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::acquire()
{
    if (m_closed)
        throw SemaphoreClosedError();
    // First come, first served: a free permit is only taken when nobody waits.
    if (m_available > 0 && m_waiters.empty()) {
        --m_available;
        co_return Permit(this);
    }

    struct Suspend
    {
        AsyncSemaphore *semaphore;
        Waiter *waiter;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            waiter->handle = handle;
            waiter->thread = QThread::currentThread();
            semaphore->m_waiters.push_back(waiter);
        }
        void await_resume() const noexcept {}
    };

    Waiter waiter;
    co_await Suspend{this, &waiter};
    if (waiter.closed)
        throw SemaphoreClosedError();
    // giveBack() handed a permit over to us without counting it as available.
    co_return Permit(this);
}

void AsyncSemaphore::close()
{
    if (m_closed)
        return;
    m_closed = true;
    auto waiters = std::exchange(m_waiters, {});
    for (Waiter *waiter : waiters) {
        waiter->closed = true;
        detail::resumeLater(waiter->handle, waiter->thread);
    }
}

void AsyncSemaphore::giveBack()
{
    if (m_waiters.empty()) {
        ++m_available;
        return;
    }
    Waiter *next = m_waiters.front();
    m_waiters.pop_front();
    detail::resumeLater(next->handle, next->thread);
}

} // namespace platform
