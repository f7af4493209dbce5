/*
 * Measures how long the event loop and the frames are held up, and prints the figures to standard
 * output. A short timer notes the gap between its own ticks, and a one-second timer prints the
 * longest gap and starts the count again. Frame times come from the rendering thread through
 * direct connections, so those counters are shared under a lock; the tick fields belong to the
 * probe's own thread and need none.
 */
#include "app/core/startup/responsiveness_probe.h"

#include "app/utils/covers/cover_image_provider.h"

#include <QFile>
#include <QMutexLocker>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

// The processor time this thread has used, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds are widened before the multiplication: 2 s and 500000000 ns give 2500000000, which
    // would not fit in 32 bits.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The padding in the line varies, so it is simplified first: "VmRSS:    5120 kB" becomes three
    // words, and value(1) is 5120. A failed open or a missing line gives -1.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.simplified().split(' ').value(1).toLongLong();
    }
    return -1;
}

bool ResponsivenessProbe::requested()
{
    return qEnvironmentVariableIsSet("SONARELL_REPORT_RESPONSIVENESS");
}

ResponsivenessProbe::ResponsivenessProbe(qint64 startOffsetMs, LibraryStateFunction library, QObject *parent)
    : QObject(parent)
    , m_startOffsetMs(std::max<qint64>(0, startOffsetMs))
    , m_library(std::move(library))
{
    m_clock.start();
    m_lastTickNs = 0;
    m_lastTickCpuNs = threadCpuNs();
    // A coarse timer may shift its ticks by some percent, and that shift would show up as a gap.
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(tickMs);
    connect(&m_ticker, &QTimer::timeout, this, &ResponsivenessProbe::tick);
    m_ticker.start();
    m_reporter.setInterval(1000);
    connect(&m_reporter, &QTimer::timeout, this, &ResponsivenessProbe::report);
    m_reporter.start();
}

void ResponsivenessProbe::watch(QQuickWindow *window)
{
    m_window = window;
    if (!window)
        return;
    // Both come from the thread that renders; the synchronisation is the
    // part of a frame that holds the event loop.
    connect(window, &QQuickWindow::beforeSynchronizing, this, [this] {
        // This runs on the thread that emits the signal, while report() reads the same fields from
        // the probe's thread.
        QMutexLocker lock(&m_frameLock);
        m_syncStartNs = nowNs();
    }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        QMutexLocker lock(&m_frameLock);
        ++m_frames;
        // The -1 marks that no synchronisation is pending, so a swap without a start counts as a
        // frame but adds no duration.
        if (m_syncStartNs >= 0)
            m_longestFrameNs = std::max(m_longestFrameNs, nowNs() - m_syncStartNs);
        m_syncStartNs = -1;
    }, Qt::DirectConnection);
}

void ResponsivenessProbe::tick()
{
    const qint64 now = nowNs();
    // The gap includes the timer's normal interval, so an idle loop shows about tickMs and not
    // zero. Busy time tells computing from waiting: a gap of 200 ms with 5 ms busy means the
    // thread was mostly blocked or not scheduled.
    const qint64 gap = now - m_lastTickNs;
    const qint64 cpu = threadCpuNs();
    const qint64 busy = cpu - m_lastTickCpuNs;
    m_lastTickNs = now;
    m_lastTickCpuNs = cpu;
    m_longestGapNs = std::max(m_longestGapNs, gap);
    const LibraryState library = m_library ? m_library() : LibraryState{};
    if (library.scanning != m_scanning) {
        m_scanning = library.scanning;
        std::printf("responsiveness: scan %s at %lld ms; %lld tracks\n", m_scanning ? "started" : "ended",
                    sinceStartMs(now), library.tracks);
        std::fflush(stdout);
    }
    if (gap >= qint64(stallReportMs) * 1000000) {
        std::printf("responsiveness: stall %.1f ms ending at %lld ms (event loop's thread busy %.1f ms of it); "
                    "%lld tracks, scanning %d\n",
                    gap / 1e6, sinceStartMs(now), busy / 1e6, library.tracks, int(library.scanning));
        std::fflush(stdout);
    }
}

void ResponsivenessProbe::report()
{
    int frames = 0;
    qint64 longestFrame = 0;
    {
        QMutexLocker lock(&m_frameLock);
        // Reading and zeroing happen under one lock, so a frame swapped meanwhile falls into
        // exactly one report.
        frames = std::exchange(m_frames, 0);
        longestFrame = std::exchange(m_longestFrameNs, 0);
    }
    // The pause that ends with this report counts too.
    const qint64 now = nowNs();
    // If the longest finished gap was 20 ms but the last tick was 300 ms ago, this gives 300 ms.
    // m_lastTickNs is left alone, so the next tick still measures the whole pause.
    const qint64 longestGap = std::max(std::exchange(m_longestGapNs, 0), now - m_lastTickNs);
    const LibraryState library = m_library ? m_library() : LibraryState{};
    const CoverImageCache &covers = *CoverImageCache::shared();
    std::printf("responsiveness: %lld ms: loop longest %.1f ms, frames %d, longest frame %.1f ms; %lld tracks, "
                "scanning %d, VmRSS %lld kB, decoded covers %lld kB (%d, %lld kB of them shown by no view)\n",
                sinceStartMs(now), longestGap / 1e6, frames, longestFrame / 1e6, library.tracks,
                int(library.scanning), residentKiB(), covers.bytes() / 1024, covers.count(), covers.idleBytes() / 1024);
    std::fflush(stdout);
}
