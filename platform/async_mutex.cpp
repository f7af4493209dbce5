#include "platform/async_mutex.h"

#include <QDebug>

namespace platform {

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
                 m_locked ? "locked" : "unlocked", m_waiters.size());
}

QCoro::Task<AsyncMutex::Guard> AsyncMutex::lock()
{
    if (!m_locked) {
        m_locked = true;
        co_return Guard(this);
    }

    // The awaiter lives in this frame, which stays suspended (and so alive)
    // until the lock is handed to it.
    auto waiting = m_waiters.wait();
    co_await waiting;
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
    // Hand the lock straight to the first waiter (it stays locked meanwhile, so
    // nobody can overtake it) and let the event loop resume it.
    if (!m_waiters.wakeOne())
        m_locked = false;
}

} // namespace platform
