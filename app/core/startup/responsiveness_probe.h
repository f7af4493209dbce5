#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QQuickWindow;

// The process's resident memory in KiB (VmRSS), or -1 when unknown.
qint64 residentKiB();

// For measurements: watches how quickly the event loop answers and how long
// the window's frames take, and prints what it saw on standard output, one
// line a second and one line for every pause of the event loop of at least
// stallReportMs:
//
//   responsiveness: 1234 ms: loop longest 6.1 ms, frames 12, longest frame 4.2 ms; 10000 tracks, scanning 1, VmRSS 180000 kB, decoded covers 5120 kB (40, 1024 kB of them shown by no view)
//   responsiveness: stall 87.3 ms ending at 1300 ms (event loop's thread busy 80.2 ms of it); 0 tracks, scanning 1
//
//   responsiveness: scan started at 900 ms; 0 tracks
//   responsiveness: scan ended at 2400 ms; 10000 tracks
//
// Times count from the process's start. Made only when
// SONARELL_REPORT_RESPONSIVENESS is set; it costs a 5 ms timer.
class ResponsivenessProbe : public QObject
{
    Q_OBJECT

public:
    // What the library holds now, for the printed lines.
    struct LibraryState
    {
        qint64 tracks = 0;
        bool scanning = false;
    };
    using LibraryStateFunction = std::function<LibraryState()>;

    static constexpr int tickMs = 5;
    static constexpr int stallReportMs = 30;

    // startOffsetMs: the milliseconds since process start at this call.
    ResponsivenessProbe(qint64 startOffsetMs, LibraryStateFunction library, QObject *parent = nullptr);
    // Counts the window's frames from now on.
    void watch(QQuickWindow *window);

    // Whether the environment asks for the probe.
    static bool requested();

private:
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    qint64 sinceStartMs(qint64 ns) const { return m_startOffsetMs + ns / 1000000; }
    void tick();
    void report();

    qint64 m_startOffsetMs = 0;
    LibraryStateFunction m_library;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QTimer m_reporter;
    qint64 m_lastTickNs = 0;
    qint64 m_lastTickCpuNs = 0;
    qint64 m_longestGapNs = 0;
    bool m_scanning = false;
    QPointer<QQuickWindow> m_window;

    // Written by the render thread.
    QMutex m_frameLock;
    qint64 m_syncStartNs = -1;
    int m_frames = 0;
    qint64 m_longestFrameNs = 0;
};
