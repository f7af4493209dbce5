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
// with QT_QPA_PLATFORM=xcb.
//
//   bench_startup [runs]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// How long the program is left alone after its first frame before its idle
// memory is read.
constexpr int idleMs = 4000;

struct Figure
{
    qint64 splashMs = -1;
    qint64 ms = -1;
    qint64 rssKiB = -1;
    qint64 idleRssKiB = -1;
    qint64 idlePssKiB = -1;
};

qint64 median(QList<qint64> values)
{
    values.removeIf([](qint64 v) { return v < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QProcessEnvironment environmentFor(const QTemporaryDir &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_MUSIC_DIR"), dir.filePath(QStringLiteral("music")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("SONARELL_CACHE_DIRECTORY"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("SONARELL_MPV_AO"), QStringLiteral("null"));
    environment.insert(QStringLiteral("SONARELL_REPORT_FIRST_FRAME"), QStringLiteral("keep-running"));
    return environment;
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

// A field of /proc/PID/<file> in kB, or -1.
qint64 procField(qint64 pid, const char *file, const QByteArray &field)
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

Figure runOnce(const QTemporaryDir &dir)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dir));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(SONARELL_PROGRAM), {});
    if (!process.waitForStarted(20000))
        return {};
    static const QRegularExpression line(QStringLiteral(
        "first frame: (-?\\d+) ms since process start \\(splash at (-?\\d+) ms\\), VmRSS: (-?\\d+) kB"));
    Figure figure;
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            figure.ms = match.captured(1).toLongLong();
            figure.splashMs = match.captured(2).toLongLong();
            figure.rssKiB = match.captured(3).toLongLong();
            break;
        }
    }
    if (figure.ms >= 0) {
        // Left alone as a user leaves it: its start finishes (restore, a scan
        // of an empty library), then the memory it holds is read.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idleMs && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            process.readAllStandardOutput();
        }
        figure.idleRssKiB = procField(process.processId(), "status", "VmRSS");
        figure.idlePssKiB = procField(process.processId(), "smaps_rollup", "Pss");
    }
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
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
                "Pss %7lld kB\n",
                name, how, run, f.splashMs, f.ms, f.rssKiB, f.idleRssKiB, f.idlePssKiB);
}

void printMedian(const char *name, const char *how, const QList<Figure> &figures)
{
    QList<qint64> splash, frame, rss, idleRss, idlePss;
    for (const Figure &f : figures) {
        splash << f.splashMs;
        frame << f.ms;
        rss << f.rssKiB;
        idleRss << f.idleRssKiB;
        idlePss << f.idlePssKiB;
    }
    std::printf("%-24s %-22s median: splash %5lld ms, first frame %5lld ms, VmRSS %6.1f MiB; idle VmRSS %6.1f MiB, "
                "Pss %6.1f MiB (%lld runs)\n",
                name, how, median(splash), median(frame), median(rss) / 1024.0, median(idleRss) / 1024.0,
                median(idlePss) / 1024.0, qlonglong(figures.size()));
}

void scenario(const char *name, const QTemporaryDir &dir, int runs, WindowManager &wm, bool ownWm)
{
    QList<Figure> withWm, without;
    // One run first so the library database, settings and caches exist as
    // they would on every later start; not counted.
    if (ownWm)
        wm.start();
    runOnce(dir);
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
            const Figure figure = runOnce(dir);
            if (managed && ownWm)
                wm.stop();
            printRun(name, managed ? "window manager" : "no window manager", i + 1, figure);
            (managed ? withWm : without) << figure;
            if (!ownWm)
                break;
        }
    }
    printMedian(name, "window manager", withWm);
    if (ownWm)
        printMedian(name, "no window manager", without);
    std::printf("\n");
    std::fflush(stdout);
}

bool generate(const QTemporaryDir &dir, int tracks)
{
    std::printf("generating %d tracks...\n", tracks);
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(LIBRARY_DB_GENERATOR),
                    {QString::number(tracks), QStringLiteral("10000"), dir.filePath(QStringLiteral("config"))});
    if (!generator.waitForFinished(600000) || generator.exitCode() != 0) {
        std::printf("the generator failed\n");
        return false;
    }
    return true;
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

    QTemporaryDir empty;
    if (!empty.isValid() || !prepare(empty))
        return 1;
    scenario("empty library", empty, runs, wm, ownWm);

    for (const int tracks : {10000, 100000}) {
        QTemporaryDir library;
        if (!library.isValid() || !prepare(library) || !generate(library, tracks))
            return 1;
        const QByteArray name = QStringLiteral("%1-track library").arg(tracks).toLatin1();
        scenario(name.constData(), library, runs, wm, ownWm);
    }
    return 0;
}
