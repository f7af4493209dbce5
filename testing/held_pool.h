#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace testsupport {

// Keeps Qt's global thread pool busy until release(), so that work handed to
// it meanwhile stays queued: a test can then act while that work is surely
// still pending (a fast pool could otherwise finish it before the caller's
// next line).
class HeldPool
{
public:
    HeldPool() : m_pool(QThreadPool::globalInstance()), m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] { m_gate.acquire(); });
    }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;
    ~HeldPool() { release(); }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release();
        m_pool->setMaxThreadCount(m_threads);
    }

private:
    QThreadPool *m_pool;
    int m_threads;
    QSemaphore m_gate;
    bool m_released = false;
};

} // namespace testsupport
