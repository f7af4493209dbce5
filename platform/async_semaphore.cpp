#include "platform/async_semaphore.h"


namespace platform {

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

    auto waiting = m_waiters.wait(); // lives in this frame while it waits
    if (!co_await waiting)
        throw SemaphoreClosedError(); // woken by close(), not by a permit
    // giveBack() handed a permit over to us without counting it as available.
    co_return Permit(this);
}

void AsyncSemaphore::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_waiters.wakeAll();
}

void AsyncSemaphore::giveBack()
{
    if (!m_waiters.wakeOne())
        ++m_available;
}

} // namespace platform
