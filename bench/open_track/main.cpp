// Opening one track of a large library in the running program, as a desktop
// shell does it (MPRIS OpenUri of a file of the library): the queue becomes
// that track and a mix of the whole library, and the now-playing screen is
// pushed. For each library size, printed per run and as medians:
//   - the time until the call is answered (the caller waits that long);
//   - the time from the call until the media-player service reads
//     "Playing";
//   - the longest pause of the program's event loop from the call on (its
//     own probe, SONARELL_REPORT_RESPONSIVENESS) and the slowest answer of
//     its media-player service meanwhile (a property read every 50 ms);
//   - whether the window answered again within the time limit;
//   - the processor time the program then uses over 10 s with playback
//     paused on the now-playing screen (from 8 s after the pause, once the
//     saved queue has been stored; the probe's own 5 ms timer counts too);
//   - resident memory at the end, and the time SIGTERM takes to end it.
// Libraries are generated straight into the library database (the track
// opened is a real silent file in the music folder, found by the start's
// scan).
//
// Run it on a display, inside a session bus of its own:
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24"
//     env QT_QPA_PLATFORM=xcb bench_open_track [sizes] [runs] [limit s]
// (one command line).
// sizes: comma-separated track counts (default 1000,3000,20000,100000).
// SONARELL_BENCH_PROGRAMS=a,b compares programs, interleaved in each round.

#include "bench/common/bench_support.h"
#include "bench/common/program_run.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>

namespace {

constexpr int kSettleMs = 6000;
// Past the saved queue's store a while after the pause (its 2 s delay and
// the encoding of a queue of 100,000 items on a worker).
constexpr int kPauseSettleMs = 8000;
constexpr int kCpuWindowMs = 10000;

struct Figure
{
    double longestStallMs = -1;
    // How much of the longest stall the event loop's thread itself ran (the
    // rest it waited for a processor, on a loaded machine).
    double longestStallBusyMs = -1;
    // When the longest stall ended, in ms after the call.
    double longestStallAtMs = -1;
    double slowestAnswerMs = -1;
    bool answered = false; // the window answered again within the limit
    // From the call to the media-player service reading "Playing".
    double playingMs = -1;
    // From the call to its answer.
    double answerMs = -1;
    double pausedCpuMs = -1; // processor time over 10 s, paused
    qint64 rssKiB = -1;
    double terminateMs = -1;
};

bool prepare(const QTemporaryDir &dir, int tracks)
{
    for (const char *folder : {"home", "music", "config", "runtime"}) {
        if (!QDir().mkpath(dir.filePath(QString::fromLatin1(folder))))
            return false;
    }
    if (!QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    if (!benchsupport::writeSilentWav(dir.filePath(QStringLiteral("music/open.wav")), 120))
        return false;
    std::printf("generating %d tracks...\n", tracks);
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(LIBRARY_DB_GENERATOR),
                    {QString::number(tracks), QStringLiteral("10000"), dir.filePath(QStringLiteral("config"))});
    return generator.waitForFinished(600000) && generator.exitCode() == 0;
}

// The program's PlaybackStatus, or an empty text when it does not answer
// within 100 ms.
QString playbackStatus()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 100);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// Calls a method of the player on a thread of its own and waits for the
// answer there: answerMs becomes the time it took (-1 for an error or no
// answer within the limit).
std::thread timedCall(const QString &method, const QVariantList &arguments, int limitMs, std::atomic<double> &answerMs)
{
    return std::thread([method, arguments, limitMs, &answerMs] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        call.setArguments(arguments);
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, limitMs);
        answerMs = reply.type() == QDBusMessage::ReplyMessage ? clock.nsecsElapsed() / 1e6 : -1.0;
    });
}

void callPlayer(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
    call.setArguments(arguments);
    // Not waited for: a frozen program must not hold the benchmark.
    QDBusConnection::sessionBus().send(call);
}

Figure runOnce(const QTemporaryDir &dir, int tracks, int limitMs)
{
    const QString uri = QUrl::fromLocalFile(dir.filePath(QStringLiteral("music/open.wav"))).toString();
    enum class Step { Library, Opened, Pausing, Measuring, Done };
    Step step = Step::Library;
    QElapsedTimer clock; // within microseconds of the run's own clock
    QElapsedTimer waited;
    qint64 openedAt = -1; // program time
    double cpuStart = -1;
    Figure figure;
    std::atomic<double> answerMs{-1};
    std::thread opening;
    clock.start();
    const benchsupport::ProgramRun run = benchsupport::runProgram(
        benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), benchsupport::programEnvironment(dir),
        [&](const benchsupport::ProgramRun &now, qint64 sinceFrame) {
            switch (step) {
            case Step::Library:
                // The library is loaded and the start's scan has ended (or
                // never reported within a minute).
                if (now.reportedTracks >= tracks * 99 / 100 && (now.scanEndMs >= 0 || sinceFrame > 60000)) {
                    openedAt = clock.elapsed() + now.clockOffsetMs;
                    opening = timedCall(QStringLiteral("OpenUri"), {uri}, limitMs, answerMs);
                    waited.start();
                    step = Step::Opened;
                }
                return sinceFrame > 600000;
            case Step::Opened:
                if (figure.playingMs < 0 && playbackStatus() == QLatin1String("Playing"))
                    figure.playingMs = waited.nsecsElapsed() / 1e6;
                // Settled: playing, and the event loop has reported a second
                // well after the call.
                if (figure.playingMs >= 0 && now.lastReportMs > openedAt + kSettleMs) {
                    figure.answered = true;
                    callPlayer(QStringLiteral("Pause"));
                    waited.restart();
                    step = Step::Pausing;
                } else if (waited.elapsed() > limitMs) {
                    step = Step::Done;
                    return true;
                }
                return false;
            case Step::Pausing:
                if (waited.elapsed() > kPauseSettleMs) {
                    cpuStart = benchsupport::processCpuMs(now.pid);
                    waited.restart();
                    step = Step::Measuring;
                }
                return false;
            case Step::Measuring:
                if (waited.elapsed() >= kCpuWindowMs) {
                    const double cpuEnd = benchsupport::processCpuMs(now.pid);
                    if (cpuStart >= 0 && cpuEnd >= 0)
                        figure.pausedCpuMs = (cpuEnd - cpuStart) * kCpuWindowMs / double(waited.elapsed());
                    step = Step::Done;
                    return true;
                }
                return false;
            case Step::Done:
                return true;
            }
            return true;
        },
        0, 3600000);
    if (openedAt >= 0) {
        figure.longestStallMs = run.longestStallBetween(openedAt, std::numeric_limits<qint64>::max() / 2);
        for (const benchsupport::Stall &stall : run.stalls) {
            if (stall.endMs >= openedAt && stall.ms == figure.longestStallMs) {
                figure.longestStallBusyMs = stall.busyMs;
                figure.longestStallAtMs = double(stall.endMs - openedAt);
            }
        }
        figure.slowestAnswerMs = benchsupport::maxOf(run.pingsBetween(openedAt, std::numeric_limits<qint64>::max()));
    }
    figure.rssKiB = run.idleRssKiB;
    figure.terminateMs = run.terminateMs;
    if (opening.joinable())
        opening.join();
    figure.answerMs = answerMs;
    return figure;
}

void printRun(int tracks, const QString &program, int round, const Figure &f)
{
    std::printf("%6d tracks %-40s run %d: OpenUri answered after %7.1f ms; playing after %7.1f ms; longest stall %8.1f ms (its thread busy %6.1f ms, ending %.0f ms after the call), "
                "slowest MPRIS answer %8.1f ms%s; paused CPU %6.0f ms per 10 s; VmRSS %6.1f MiB; SIGTERM to exit %s\n",
                tracks, qPrintable(program.isEmpty() ? QStringLiteral("(built)") : program), round, f.answerMs,
                f.playingMs,
                f.longestStallMs, f.longestStallBusyMs, f.longestStallAtMs,
                f.slowestAnswerMs, f.answered ? "" : " (NO ANSWER within the limit)", f.pausedCpuMs,
                f.rssKiB / 1024.0,
                f.terminateMs >= 0 ? qPrintable(QStringLiteral("%1 ms").arg(f.terminateMs, 0, 'f', 0))
                                   : "never (killed after 30 s)");
    std::fflush(stdout);
}

void printMedian(int tracks, const QString &program, const QList<Figure> &figures)
{
    QList<double> stall, busy, answer, cpu, rss, term, playing, openAnswer;
    int frozen = 0;
    for (const Figure &f : figures) {
        stall << f.longestStallMs;
        busy << f.longestStallBusyMs;
        playing << f.playingMs;
        openAnswer << f.answerMs;
        answer << f.slowestAnswerMs;
        if (f.pausedCpuMs >= 0)
            cpu << f.pausedCpuMs;
        rss << f.rssKiB / 1024.0;
        term << (f.terminateMs >= 0 ? f.terminateMs : 30000.0);
        frozen += f.answered ? 0 : 1;
    }
    std::printf("%6d tracks %-40s median: OpenUri answered after %.1f ms (worst %.1f; target < 50 ms: %s); "
                "playing after %.1f ms; longest stall %8.1f ms (worst %8.1f; its thread "
                "busy: median %.1f ms), "
                "slowest MPRIS answer %8.1f ms, "
                "paused CPU %6.0f ms per 10 s (%.2f %% of a core), VmRSS %6.1f MiB, SIGTERM to exit %6.0f ms; "
                "%d of %lld runs never answered within the limit; target: stall < 100 ms: %s\n",
                tracks, qPrintable(program.isEmpty() ? QStringLiteral("(built)") : program),
                benchsupport::medianOf(openAnswer), benchsupport::maxOf(openAnswer),
                !openAnswer.contains(-1.0) && benchsupport::maxOf(openAnswer) < 50 ? "met" : "MISSED",
                benchsupport::medianOf(playing),
                benchsupport::medianOf(stall), benchsupport::maxOf(stall), benchsupport::medianOf(busy),
                benchsupport::medianOf(answer),
                benchsupport::medianOf(cpu), benchsupport::medianOf(cpu) / 100.0, benchsupport::medianOf(rss),
                benchsupport::medianOf(term), frozen, qlonglong(figures.size()),
                frozen == 0 && benchsupport::maxOf(stall) < 100 ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{1000, 3000, 20000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (const QString &size : QString::fromLocal8Bit(argv[1]).split(QLatin1Char(','), Qt::SkipEmptyParts))
            sizes << size.toInt();
    }
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    const int limitMs = (argc > 3 ? std::max(5, QString::fromLocal8Bit(argv[3]).toInt()) : 60) * 1000;
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::printf("no session bus: run the benchmark under dbus-run-session\n");
        return 1;
    }
    QStringList programs =
        qEnvironmentVariable("SONARELL_BENCH_PROGRAMS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (programs.isEmpty())
        programs << QString();
    std::printf("open a track by MPRIS OpenUri; %d runs per program, limit %d s\n", runs, limitMs / 1000);
    for (const int tracks : sizes) {
        QTemporaryDir dir;
        if (!dir.isValid() || !prepare(dir, tracks)) {
            std::printf("could not prepare a library of %d tracks\n", tracks);
            return 1;
        }
        QMap<QString, QList<Figure>> figures;
        for (int round = 0; round < runs; ++round) {
            // Interleaved, the order alternating.
            for (int k = 0; k < programs.size(); ++k) {
                const QString program = programs.at((round + k) % programs.size());
                if (!program.isEmpty())
                    qputenv("SONARELL_BENCH_PROGRAM", program.toLocal8Bit());
                const Figure figure = runOnce(dir, tracks, limitMs);
                printRun(tracks, program, round + 1, figure);
                figures[program] << figure;
            }
        }
        for (const QString &program : programs)
            printMedian(tracks, program, figures.value(program));
        std::printf("\n");
    }
    return 0;
}
