#pragma once

// Runs the program as a user starts it and watches how quickly it answers:
// a thread reads one of its D-Bus properties every 50 ms (the media-player
// service's "Identity", as a desktop shell would) and times each answer, and
// the program's own probe (SONARELL_REPORT_RESPONSIVENESS) prints the longest
// pause of its event loop, its frames, its stalls and its scan's start and
// end. Needs a session bus of the benchmark's own (run it under
// dbus-run-session), so that no other instance answers.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <unistd.h>

namespace benchsupport {

// One D-Bus property read: when it was sent (ms since the run began) and how
// long its answer took.
struct Ping
{
    qint64 sentMs = 0;
    double ms = 0;
};

// A pause of the program's event loop its probe reported.
struct Stall
{
    qint64 endMs = 0; // since the program's start
    double ms = 0;
    // How much of it the event loop's thread ran (the rest it waited).
    double busyMs = -1;
};

struct ProgramRun
{
    // Since the program's start (its own clock), -1 when not seen.
    qint64 splashMs = -1;
    qint64 firstFrameMs = -1;
    qint64 firstFrameRssKiB = -1;
    qint64 scanStartMs = -1;
    qint64 scanEndMs = -1;
    qint64 scannedTracks = -1;
    // The offset of the benchmark's clock (ping times) from the program's:
    // program time = ping time + offset.
    qint64 clockOffsetMs = 0;
    QList<Ping> pings;
    // When the first answer of the media-player service arrived, in ms since
    // the program was launched (the benchmark's clock starts just before);
    // -1 when none did.
    qint64 firstAnswerMs = -1;
    QList<Stall> stalls;
    double longestFrameMs = 0;
    qint64 peakRssKiB = -1;
    qint64 idleRssKiB = -1;
    qint64 idlePssKiB = -1;
    // The program's process id while it runs.
    qint64 pid = -1;
    // The program's time of its latest once-a-second line, and the library
    // tracks it reported there (-1 before the first).
    qint64 lastReportMs = -1;
    qint64 reportedTracks = -1;
    // From SIGTERM to the process's end; -1 when it had to be killed (after
    // 30 s).
    double terminateMs = -1;

    // The pings sent within [from, to) of the program's clock.
    QList<double> pingsBetween(qint64 fromMs, qint64 toMs) const
    {
        QList<double> out;
        for (const Ping &ping : pings) {
            const qint64 at = ping.sentMs + clockOffsetMs;
            if (at >= fromMs && at < toMs)
                out << ping.ms;
        }
        return out;
    }
    double longestStallBetween(qint64 fromMs, qint64 toMs) const
    {
        double longest = 0;
        for (const Stall &stall : stalls) {
            if (stall.endMs >= fromMs && stall.endMs < toMs + 1000)
                longest = std::max(longest, stall.ms);
        }
        return longest;
    }
};

inline double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

inline double maxOf(const QList<double> &values)
{
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

inline int countOver(const QList<double> &values, double limit)
{
    return int(std::count_if(values.begin(), values.end(), [limit](double v) { return v > limit; }));
}

// The program to run: the one built with the benchmark, or the one that
// SONARELL_BENCH_PROGRAM names (another build, to compare).
inline QString programPath(const QString &built)
{
    const QString other = qEnvironmentVariable("SONARELL_BENCH_PROGRAM");
    return other.isEmpty() ? built : other;
}

// A field of /proc/PID/<file> in kB, or -1.
inline qint64 procFieldKiB(qint64 pid, const char *file, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QString::fromLatin1(file)));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.simplified().split(' ').value(1).toLongLong();
    }
    return -1;
}

// User and system time of a process in ms, or -1.
inline double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold spaces) in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// Reads a D-Bus property of the program every 50 ms on a thread of its own.
class Pinger
{
public:
    explicit Pinger(const QElapsedTimer &clock)
        : m_clock(clock)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Pinger() { stop(); }
    QList<Ping> stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        QMutexLocker lock(&m_lock);
        return m_pings;
    }
    // When the first answer arrived (the benchmark's clock), or -1.
    qint64 firstAnswerMs()
    {
        QMutexLocker lock(&m_lock);
        return m_firstAnswerMs;
    }

private:
    void run()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            std::printf("no session bus: run the benchmark under dbus-run-session\n");
            return;
        }
        while (!m_stop) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            call << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("Identity");
            const qint64 sent = m_clock.elapsed();
            QElapsedTimer answer;
            answer.start();
            const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
            const double ms = answer.nsecsElapsed() / 1e6;
            // Before the service is on the bus the daemon answers alone; until
            // then the service is asked for every 5 ms, to see when it comes.
            bool answered = false;
            if (reply.type() == QDBusMessage::ReplyMessage) {
                QMutexLocker lock(&m_lock);
                m_pings.append({sent, ms});
                if (m_firstAnswerMs < 0)
                    m_firstAnswerMs = m_clock.elapsed();
                answered = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(answered || m_firstAnswerMs >= 0 ? 50 : 5));
        }
    }

    const QElapsedTimer &m_clock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QMutex m_lock;
    QList<Ping> m_pings;
    qint64 m_firstAnswerMs = -1;
};

// The program's environment inside dir: its home, music folder, runtime
// folder and configuration folder there, and libmpv's null audio output.
inline QProcessEnvironment programEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_MUSIC_DIR"), dir.filePath(QStringLiteral("music")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("SONARELL_CACHE_DIRECTORY"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("SONARELL_MPV_AO"), QStringLiteral("null"));
    return environment;
}

// Starts the program with the environment given (SONARELL_REPORT_FIRST_FRAME
// and SONARELL_REPORT_RESPONSIVENESS are added), pings it, reads what it
// prints until `done` says so (given the run so far and the ms since its
// first frame) or the time limit passes, reads its idle memory after
// idleMs, then ends it with SIGTERM.
inline ProgramRun runProgram(const QString &program, QProcessEnvironment environment,
                             const std::function<bool(const ProgramRun &, qint64)> &done, int idleMs,
                             int limitMs = 300000)
{
    environment.insert(QStringLiteral("SONARELL_REPORT_FIRST_FRAME"), QStringLiteral("keep-running"));
    environment.insert(QStringLiteral("SONARELL_REPORT_RESPONSIVENESS"), QStringLiteral("1"));
    ProgramRun run;
    QElapsedTimer clock;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // SONARELL_BENCH_STDERR: a file the program's standard error is added to
    // (what it logged during a run that looks wrong).
    if (const QString log = qEnvironmentVariable("SONARELL_BENCH_STDERR"); !log.isEmpty())
        process.setStandardErrorFile(log, QIODevice::Append);
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(20000))
        return run;
    run.pid = process.processId();
    Pinger pinger(clock);
    static const QRegularExpression firstFrame(QStringLiteral(
        "first frame: (-?\\d+) ms since process start \\(splash at (-?\\d+) ms\\), VmRSS: (-?\\d+) kB"));
    static const QRegularExpression stall(QStringLiteral(
        "responsiveness: stall ([\\d.]+) ms ending at (\\d+) ms(?: \\(event loop's thread busy ([\\d.]+) ms)?"));
    static const QRegularExpression scan(QStringLiteral("responsiveness: scan (started|ended) at (\\d+) ms; (\\d+) tracks"));
    static const QRegularExpression report(
        QStringLiteral("responsiveness: (\\d+) ms: loop longest [\\d.]+ ms, frames \\d+, longest frame ([\\d.]+) ms"
                       "(?:; (\\d+) tracks)?"));
    QByteArray pending;
    auto readLines = [&] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (const auto m = firstFrame.match(line); m.hasMatch()) {
                run.firstFrameMs = m.captured(1).toLongLong();
                run.splashMs = m.captured(2).toLongLong();
                run.firstFrameRssKiB = m.captured(3).toLongLong();
                // The line is read about when it is printed.
                run.clockOffsetMs = run.firstFrameMs - clock.elapsed();
            } else if (const auto m = stall.match(line); m.hasMatch()) {
                run.stalls.append({m.captured(2).toLongLong(), m.captured(1).toDouble(),
                                   m.captured(3).isEmpty() ? -1.0 : m.captured(3).toDouble()});
            } else if (const auto m = scan.match(line); m.hasMatch()) {
                if (m.captured(1) == QLatin1String("started"))
                    run.scanStartMs = m.captured(2).toLongLong();
                else {
                    run.scanEndMs = m.captured(2).toLongLong();
                    run.scannedTracks = m.captured(3).toLongLong();
                }
            } else if (const auto m = report.match(line); m.hasMatch()) {
                run.lastReportMs = m.captured(1).toLongLong();
                if (!m.captured(3).isEmpty())
                    run.reportedTracks = m.captured(3).toLongLong();
                if (run.firstFrameMs >= 0)
                    run.longestFrameMs = std::max(run.longestFrameMs, m.captured(2).toDouble());
            }
        }
    };
    QElapsedTimer sinceFrame;
    while (clock.elapsed() < limitMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        readLines();
        if (run.firstFrameMs >= 0 && !sinceFrame.isValid())
            sinceFrame.start();
        if (sinceFrame.isValid() && done(run, sinceFrame.elapsed()))
            break;
    }
    if (run.firstFrameMs >= 0) {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idleMs && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            readLines();
        }
        run.peakRssKiB = procFieldKiB(process.processId(), "status", "VmHWM");
        run.idleRssKiB = procFieldKiB(process.processId(), "status", "VmRSS");
        run.idlePssKiB = procFieldKiB(process.processId(), "smaps_rollup", "Pss");
    }
    run.pings = pinger.stop();
    run.firstAnswerMs = pinger.firstAnswerMs();
    QElapsedTimer ending;
    ending.start();
    process.terminate();
    if (process.waitForFinished(30000)) {
        run.terminateMs = ending.nsecsElapsed() / 1e6;
    } else {
        process.kill();
        process.waitForFinished();
    }
    readLines();
    return run;
}

} // namespace benchsupport
