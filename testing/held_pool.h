#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace testsupport {

// Keeps Qt's global thread pool busy until release(), so that work handed to
// it meanwhile stays queued: a test can then act while that work is surely
// still pending (a fast pool could otherwise finish it before the caller's
// next line). The gate is shared with the task that waits on it: that task
// may return from its wait only after the holder is gone (a busy machine
// runs it late), and must not find the gate's memory reused by then.
class HeldPool
{
public:
    HeldPool() : m_pool(QThreadPool::globalInstance()), m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([gate = m_gate] { gate->acquire(); });
    }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;
    ~HeldPool() { release(); }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate->release();
        m_pool->setMaxThreadCount(m_threads);
    }

private:
    QThreadPool *m_pool;
    int m_threads;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

} // namespace testsupport
