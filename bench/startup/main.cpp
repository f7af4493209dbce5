// Start-up benchmark: starts the program as a user does — on the display it
// is given, with a window manager running, the splash first, the session bus
// of the caller — and reads what the program prints when
// SONARELL_REPORT_FIRST_FRAME is set: the time from process start to the
// splash's first frame and to the root view's first frame, and the resident
// memory then. The program keeps running; the benchmark reads its resident
// and proportional memory once it has been idle for a while, then ends it
// with SIGTERM (as a session end would).
//
// Each round runs the program twice, interleaved: once with a window manager
// and once without one (how the figures were taken before; a program mapped
// without a window manager draws as soon as it is shown). The window manager
// is the first of openbox, xfwm4, icewm or twm found, started and stopped by
// the benchmark; when another one already runs on the display, every run
// has it. Libraries: empty, 10,000 and 100,000 generated tracks.
//
// Run it on a display, e.g. under `xvfb-run -a -s "-screen 0 1280x800x24"`
// with QT_QPA_PLATFORM=xcb, inside dbus-run-session.
//
//   bench_startup [runs]
//
// SONARELL_BENCH_STORED_QUEUE=1: each library is also started with the queue
// a user leaves behind after opening one of its tracks (MPRIS OpenUri of a
// file in the music folder: the track and the shuffled library, stored by
// the program itself when it ends), as "... with a stored queue".
//
// SONARELL_BENCH_PROGRAM (another build of the program) and
// SONARELL_BENCH_GENERATOR (that build's bench_library_db, which writes its
// library file) compare another build.

#include "bench/common/bench_support.h"
#include "bench/common/program_run.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <memory>

namespace {

// How long the program is left alone after its first frame before its idle
// memory is read: 4 s, or SONARELL_BENCH_IDLE_MS (a stored queue of a large
// library takes longer than that to come back).
int idleTime()
{
    const int given = qEnvironmentVariableIntValue("SONARELL_BENCH_IDLE_MS");
    return given > 0 ? given : 4000;
}
const int idleMs = idleTime();

struct Figure
{
    qint64 splashMs = -1;
    qint64 ms = -1;
    qint64 rssKiB = -1;
    qint64 idleRssKiB = -1;
    qint64 idlePssKiB = -1;
    // The slowest D-Bus answer, from the first answer on and from the first
    // frame on; the longest pause of the event loop after the first frame.
    double worstPingMs = -1;
    double worstPingAfterFrameMs = -1;
    double longestStallAfterFrameMs = -1;
    // When the media-player service first answered, since launch.
    qint64 serviceMs = -1;
    // The settings file (with its journal) once the program has ended: a
    // stored queue that shrank between runs shows here.
    qint64 settingsKiB = -1;
};

qint64 median(QList<qint64> values)
{
    values.removeIf([](qint64 v) { return v < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool prepare(const QTemporaryDir &dir)
{
    for (const char *folder : {"home", "music", "config", "runtime"}) {
        if (!QDir().mkpath(dir.filePath(QString::fromLatin1(folder))))
            return false;
    }
    return QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

Figure runOnce(const QTemporaryDir &dir)
{
    // Left alone as a user leaves it after the first frame: its start
    // finishes (restore, a scan of an empty library), then the memory it
    // holds is read.
    const benchsupport::ProgramRun run = benchsupport::runProgram(
        benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), benchsupport::programEnvironment(dir), [](const benchsupport::ProgramRun &, qint64) { return true; },
        idleMs, 120000);
    Figure figure;
    figure.ms = run.firstFrameMs;
    figure.splashMs = run.splashMs;
    figure.rssKiB = run.firstFrameRssKiB;
    figure.idleRssKiB = run.idleRssKiB;
    figure.idlePssKiB = run.idlePssKiB;
    figure.serviceMs = run.firstAnswerMs;
    if (run.firstFrameMs >= 0) {
        figure.worstPingMs = benchsupport::maxOf(run.pingsBetween(0, std::numeric_limits<qint64>::max()));
        figure.worstPingAfterFrameMs =
            benchsupport::maxOf(run.pingsBetween(run.firstFrameMs, std::numeric_limits<qint64>::max()));
        figure.longestStallAfterFrameMs = run.longestStallBetween(run.firstFrameMs, std::numeric_limits<qint64>::max() / 2);
    }
    const QFileInfo settings(dir.filePath(QStringLiteral("config/Configuration.DB")));
    const QFileInfo journal(dir.filePath(QStringLiteral("config/Configuration.DB-wal")));
    if (settings.exists())
        figure.settingsKiB = (settings.size() + (journal.exists() ? journal.size() : 0)) / 1024;
    return figure;
}

// A window manager the benchmark starts and stops.
class WindowManager
{
public:
    WindowManager()
    {
        for (const char *name : {"openbox", "xfwm4", "icewm", "twm"}) {
            m_program = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!m_program.isEmpty())
                break;
        }
    }
    ~WindowManager() { stop(); }
    const QString &program() const { return m_program; }
    // False when it could not start (another one runs, or none is installed).
    bool start()
    {
        if (m_program.isEmpty())
            return false;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        const QStringList arguments = m_program.endsWith(QLatin1String("openbox"))
            ? QStringList{QStringLiteral("--sm-disable")}
            : QStringList();
        m_process->start(m_program, arguments);
        if (!m_process->waitForStarted(5000))
            return false;
        // A window manager that finds another one running ends at once.
        if (m_process->waitForFinished(700)) {
            m_process.reset();
            return false;
        }
        return true;
    }
    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished();
        }
        m_process.reset();
        // The display settles before the next program maps its window.
        QThread::msleep(200);
    }

private:
    QString m_program;
    std::unique_ptr<QProcess> m_process;
};

void printRun(const char *name, const char *how, int run, const Figure &f)
{
    std::printf("%-24s %-22s run %d: splash %5lld ms, first frame %5lld ms, VmRSS %7lld kB; idle VmRSS %7lld kB, "
                "Pss %7lld kB; media-player service on the bus at %5lld ms; slowest D-Bus answer %6.1f ms (after the "
                "first frame %6.1f ms), longest pause after the first frame %6.1f ms; settings file afterwards %lld kB\n",
                name, how, run, f.splashMs, f.ms, f.rssKiB, f.idleRssKiB, f.idlePssKiB, f.serviceMs, f.worstPingMs,
                f.worstPingAfterFrameMs, f.longestStallAfterFrameMs, f.settingsKiB);
}

void printMedian(const char *name, const char *how, const QList<Figure> &figures)
{
    QList<qint64> splash, frame, rss, idleRss, idlePss, service;
    QList<double> ping, pingAfter, stall;
    for (const Figure &f : figures) {
        splash << f.splashMs;
        frame << f.ms;
        rss << f.rssKiB;
        idleRss << f.idleRssKiB;
        idlePss << f.idlePssKiB;
        service << f.serviceMs;
        ping << f.worstPingMs;
        pingAfter << f.worstPingAfterFrameMs;
        stall << f.longestStallAfterFrameMs;
    }
    std::printf("%-24s %-22s median: splash %5lld ms, first frame %5lld ms, VmRSS %6.1f MiB; idle VmRSS %6.1f MiB, "
                "Pss %6.1f MiB (%lld runs)\n",
                name, how, median(splash), median(frame), median(rss) / 1024.0, median(idleRss) / 1024.0,
                median(idlePss) / 1024.0, qlonglong(figures.size()));
    QList<qint64> answered = service;
    answered.removeIf([](qint64 v) { return v < 0; });
    const qint64 latestService = answered.isEmpty() ? -1 : *std::max_element(answered.cbegin(), answered.cend());
    std::printf("%-24s %-22s media-player service on the bus after launch: median %lld ms, latest %lld ms, %lld of "
                "%lld runs answered (target under 500 ms: %s); first frame median %lld ms (target under 1000 ms: %s)\n",
                name, how, median(service), latestService, qlonglong(answered.size()), qlonglong(figures.size()),
                latestService >= 0 && latestService < 500 && answered.size() == figures.size() ? "met" : "MISSED",
                median(frame), median(frame) >= 0 && median(frame) < 1000 ? "met" : "MISSED");
    const double worstAfter = benchsupport::maxOf(pingAfter);
    std::printf("%-24s %-22s slowest D-Bus answer: median of runs %.1f ms, worst %.1f ms; after the first frame: "
                "median %.1f ms, worst %.1f ms (target every answer within 100 ms: %s); longest pause after the first "
                "frame: median %.1f ms, worst %.1f ms\n",
                name, how, benchsupport::medianOf(ping), benchsupport::maxOf(ping), benchsupport::medianOf(pingAfter),
                worstAfter, worstAfter >= 0 && worstAfter <= 100 ? "met" : "MISSED", benchsupport::medianOf(stall),
                benchsupport::maxOf(stall));
}

// The programs to compare: those SONARELL_BENCH_PROGRAMS names
// (comma-separated), each run in turn within a round, or the one built.
QStringList programs()
{
    const QStringList named =
        qEnvironmentVariable("SONARELL_BENCH_PROGRAMS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return named.isEmpty() ? QStringList{QString()} : named;
}

void scenario(const char *name, const QTemporaryDir &dir, int runs, WindowManager &wm, bool ownWm)
{
    const QStringList compared = programs();
    QMap<QString, QList<Figure>> withWm, without;
    auto runProgram = [&dir](const QString &program) {
        if (!program.isEmpty())
            qputenv("SONARELL_BENCH_PROGRAM", program.toLocal8Bit());
        return runOnce(dir);
    };
    // One run first so the library database, settings and caches exist as
    // they would on every later start; not counted.
    if (ownWm)
        wm.start();
    runProgram(compared.first());
    if (ownWm)
        wm.stop();
    for (int i = 0; i < runs; ++i) {
        // Interleaved, the order alternating.
        for (int k = 0; k < 2; ++k) {
            const bool managed = ((i + k) % 2 == 0) || !ownWm;
            if (!managed && !ownWm)
                continue;
            if (managed && ownWm)
                wm.start();
            for (const QString &program : compared) {
                const Figure figure = runProgram(program);
                const QByteArray how = (QString::fromLatin1(managed ? "window manager" : "no window manager")
                                        + (program.isEmpty() ? QString() : QStringLiteral(" ") + program))
                                           .toLocal8Bit();
                printRun(name, how.constData(), i + 1, figure);
                (managed ? withWm : without)[program] << figure;
            }
            if (managed && ownWm)
                wm.stop();
            if (!ownWm)
                break;
        }
    }
    for (const QString &program : compared) {
        const QByteArray suffix = (program.isEmpty() ? QString() : QStringLiteral(" ") + program).toLocal8Bit();
        printMedian(name, ("window manager" + suffix).constData(), withWm.value(program));
        if (ownWm)
            printMedian(name, ("no window manager" + suffix).constData(), without.value(program));
    }
    std::printf("\n");
    std::fflush(stdout);
}

bool generate(const QTemporaryDir &dir, int tracks)
{
    std::printf("generating %d tracks...\n", tracks);
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // SONARELL_BENCH_GENERATOR: another build's generator, for a program
    // whose library file has another schema version.
    const QString other = qEnvironmentVariable("SONARELL_BENCH_GENERATOR");
    generator.start(other.isEmpty() ? QStringLiteral(LIBRARY_DB_GENERATOR) : other,
                    {QString::number(tracks), QStringLiteral("10000"), dir.filePath(QStringLiteral("config"))});
    if (!generator.waitForFinished(600000) || generator.exitCode() != 0) {
        std::printf("the generator failed\n");
        return false;
    }
    return true;
}

QDBusMessage playerCall(const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.sonarell"),
                                                       QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
    call.setArguments(arguments);
    return call;
}

QVariant playerProperty(const QString &name)
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        playerCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                   {QStringLiteral("org.mpris.MediaPlayer2.Player"), name}),
        QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Leaves the queue of an opened track in the settings: opens a silent file
// of the music folder over the bus once the library is loaded (the queue
// becomes it and the shuffled library, which joins once the track has
// played a moment: the player can then go on to a next item), pauses it,
// and ends the program, which stores the queue as it closes.
bool storeQueue(const QTemporaryDir &dir, int tracks)
{
    const QString file = dir.filePath(QStringLiteral("music/open.wav"));
    if (!benchsupport::writeSilentWav(file, 120))
        return false;
    std::printf("storing the queue of one opened track and the %d-track library...\n", tracks);
    std::fflush(stdout);
    enum class Step { Library, Opened, Mixed, Paused };
    Step step = Step::Library;
    bool stored = false;
    QElapsedTimer waited;
    benchsupport::runProgram(
        benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), benchsupport::programEnvironment(dir),
        [&](const benchsupport::ProgramRun &now, qint64 sinceFrame) {
            switch (step) {
            case Step::Library:
                if (now.reportedTracks >= tracks * 99 / 100 && (now.scanEndMs >= 0 || sinceFrame > 60000)) {
                    QDBusConnection::sessionBus().send(
                        playerCall(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"),
                                   {QUrl::fromLocalFile(file).toString()}));
                    waited.start();
                    step = Step::Opened;
                }
                return sinceFrame > 600000;
            case Step::Opened:
                if (playerProperty(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing"))
                    step = Step::Mixed;
                return waited.elapsed() > 300000;
            case Step::Mixed:
                if (playerProperty(QStringLiteral("CanGoNext")).toBool()) {
                    QDBusConnection::sessionBus().send(
                        playerCall(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Pause")));
                    waited.restart();
                    step = Step::Paused;
                }
                return waited.elapsed() > 300000;
            case Step::Paused:
                // Past the queue's store a while after the change.
                stored = waited.elapsed() > 10000;
                return stored;
            }
            return true;
        },
        0, 1200000);
    // With what its journal still holds.
    const QFileInfo settings(dir.filePath(QStringLiteral("config/Configuration.DB")));
    const QFileInfo journal(dir.filePath(QStringLiteral("config/Configuration.DB-wal")));
    const qint64 size = settings.size() + (journal.exists() ? journal.size() : 0);
    // The queue of 100,000 items takes megabytes; far less means it was not stored.
    stored = stored && size > qint64(tracks) * 16;
    std::printf("stored: %s; Configuration.DB %.1f MiB\n", stored ? "yes" : "NO", size / 1048576.0);
    std::fflush(stdout);
    return stored;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    WindowManager wm;
    bool ownWm = false;
    if (wm.program().isEmpty()) {
        std::printf("no window manager installed (openbox, xfwm4, icewm, twm): every run is without one, which is "
                    "not how a user starts the program\n");
    } else if (wm.start()) {
        ownWm = true;
        wm.stop();
        std::printf("window manager: %s, started for the runs that have one\n", qPrintable(wm.program()));
    } else {
        std::printf("a window manager runs on this display already: every run has it\n");
    }
    std::printf("idle memory read %d ms after the first frame\n\n", idleMs);

    // SONARELL_BENCH_LIBRARIES=N[,N...]: only these library sizes (0: the
    // empty library).
    QList<int> sizes{0, 10000, 100000};
    if (qEnvironmentVariableIsSet("SONARELL_BENCH_LIBRARIES")) {
        sizes.clear();
        for (const QString &size : qEnvironmentVariable("SONARELL_BENCH_LIBRARIES").split(QLatin1Char(',')))
            sizes << size.toInt();
    }
    if (sizes.contains(0)) {
        QTemporaryDir empty;
        if (!empty.isValid() || !prepare(empty))
            return 1;
        scenario("empty library", empty, runs, wm, ownWm);
    }

    for (const int tracks : sizes) {
        if (tracks <= 0)
            continue;
        QTemporaryDir library;
        if (!library.isValid() || !prepare(library) || !generate(library, tracks))
            return 1;
        const QByteArray name = QStringLiteral("%1-track library").arg(tracks).toLatin1();
        scenario(name.constData(), library, runs, wm, ownWm);
        if (qEnvironmentVariableIntValue("SONARELL_BENCH_STORED_QUEUE") > 0) {
            if (!storeQueue(library, tracks))
                return 1;
            const QByteArray queued =
                QStringLiteral("%1-track library with a stored queue").arg(tracks).toLatin1();
            scenario(queued.constData(), library, runs, wm, ownWm);
        }
    }
    return 0;
}
