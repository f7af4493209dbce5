#include "platform/async_mutex.h"

#include "platform/detail/resume.h"

#include <QDebug>
#include <QThread>

namespace platform {

// A coroutine waiting in lock(). It lives in that coroutine's frame, which
// stays suspended (and so alive) until the lock is handed to it.
struct AsyncMutex::Waiter
{
    std::coroutine_handle<> handle;
    QThread *thread = nullptr;
};

AsyncMutex::Guard &AsyncMutex::Guard::operator=(Guard &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_mutex = std::exchange(other.m_mutex, nullptr);
    }
    return *this;
}

void AsyncMutex::Guard::unlock()
{
    if (auto *mutex = std::exchange(m_mutex, nullptr))
        mutex->release();
}

AsyncMutex::~AsyncMutex()
{
    if (m_locked || !m_waiters.empty())
        qWarning("AsyncMutex destroyed while %s (%d waiting); its waiters are never resumed",
                 m_locked ? "locked" : "unlocked", int(m_waiters.size()));
}

QCoro::Task<AsyncMutex::Guard> AsyncMutex::lock()
{
    if (!m_locked) {
        m_locked = true;
        co_return Guard(this);
    }

    struct Suspend
    {
        AsyncMutex *mutex;
        Waiter *waiter;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            waiter->handle = handle;
            waiter->thread = QThread::currentThread();
            mutex->m_waiters.push_back(waiter);
        }
        void await_resume() const noexcept {}
    };

    Waiter waiter;
    co_await Suspend{this, &waiter};
    // release() handed the lock over to us: m_locked stayed true.
    co_return Guard(this);
}

AsyncMutex::Guard AsyncMutex::tryLock()
{
    if (m_locked)
        return Guard();
    m_locked = true;
    return Guard(this);
}

void AsyncMutex::release()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // Hand the lock straight to the first waiter (it stays locked meanwhile, so
    // nobody can overtake it) and let the event loop resume it.
    Waiter *next = m_waiters.front();
    m_waiters.pop_front();
    detail::resumeLater(next->handle, next->thread);
}

} // namespace platform
