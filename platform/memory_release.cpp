/*
 * Hands freed heap memory back to the system once work has gone quiet. Each request restarts one
 * single-shot timer, whose expiry starts a pool job that trims the heap and counts itself. Two
 * atomic counters let other threads follow the job.
 */
#include "platform/memory_release.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<int> g_releases{0};
std::atomic<int> g_running{0};

// Lives on the application's thread; its timer is restarted by every call.
class Releaser : public QObject
{
public:
    Releaser()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [] {
            // Raised before the job is queued, so pending() stays true from the timer's expiry
            // until the job ends. The job counts its release before it lowers this again.
            ++g_running;
            QThreadPool::globalInstance()->start([] {
                ::malloc_trim(0);
                ++g_releases;
                --g_running;
            });
        });
    }

    void restart(std::chrono::milliseconds quiet) { m_timer.start(quiet); }
    bool waiting() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

Releaser *releaser()
{
    static Releaser *instance = [] {
        auto *made = new Releaser;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return instance;
}

} // namespace

void tuneAllocator()
{
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlock));
}

void FreedMemoryRelease::releaseAfterQuiet(std::chrono::milliseconds quiet)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application there is no thread to run the timer; the request is dropped.
    if (!application)
        return;
    Releaser *target = releaser();
    if (QThread::currentThread() == target->thread())
        target->restart(quiet);
    else
        QMetaObject::invokeMethod(target, [target, quiet] { target->restart(quiet); }, Qt::QueuedConnection);
}

int FreedMemoryRelease::releases()
{
    return g_releases.load();
}

bool FreedMemoryRelease::pending()
{
    if (g_running.load() > 0)
        return true;
    QCoreApplication *application = QCoreApplication::instance();
    // A timer that still waits is seen on the application's thread alone; elsewhere only a release
    // under way counts.
    return application && QThread::currentThread() == application->thread() && releaser()->waiting();
}

} // namespace platform
