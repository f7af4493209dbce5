// The whole program playing on its now-playing screen: how much processor
// time it takes and how many frames it draws while music plays.
//
// Each case starts the program afresh (a throw-away home, configuration and
// cache, libmpv on its null output), with its settings written beforehand,
// places its window at a fixed size, opens a silent 10-minute file through
// MPRIS OpenUri (which shows the now-playing screen, as a second launch
// would), waits until it plays and has settled, then reads for 10 s:
//   - the processor time of the whole process (every thread: the GUI
//     thread, the render thread, the software OpenGL's threads, libmpv), in
//     CPU-seconds per 10 s;
//   - the frames drawn per second (the program's own probe,
//     SONARELL_REPORT_RESPONSIVENESS, which adds a 5 ms timer of its own).
// Cases (comma-separated, default all):
//   desktop0 .. desktop3  the desktop screen, 1280 x 800, with the background
//                         carousel on page 0 (the moving gradient), 1 (the
//                         plain colour), 2 and 3 (the two pictures);
//   mobile-m2, mobile-m3  the mobile layout (SONARELL_LAYOUT_VARIANT=mobile),
//                         412 x 915, Material 2 and 3, with the now-playing
//                         bar grown to the full window by a tap on it.
// The target: at most 0.5 core (5 CPU-seconds per 10 s) in every case.
//
// Run it on a display large enough for 1280 x 915, inside a session bus of
// its own, e.g.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x920x24"
//     env QT_QPA_PLATFORM=xcb bench_now_playing_playing [cases] [rounds]
// (one command line). SONARELL_BENCH_PROGRAMS=a,b compares programs,
// interleaved in each round; SONARELL_BENCH_SCREENSHOTS=folder keeps a
// picture of each case's window at the end of its measurement.

#include "app/core/configuration/database.h"
#include "app/core/configuration/entry.h"
#include "bench/common/bench_support.h"
#include "bench/common/program_run.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kWindowMs = 10000;
// From playing to the measurement: the screen is pushed a second after the
// open, its pictures are decoded, the cover's colours are taken.
constexpr int kSettleMs = 5000;

struct Case
{
    QString name;
    bool mobile = false;
    int carousel = 0;
    int materialStandard = 2;
};

struct Figure
{
    double cpuMs = -1; // per 10 s
    double framesPerSecond = -1;
    bool playing = false;
};

QList<Case> allCases()
{
    QList<Case> cases;
    for (int page = 0; page < 4; ++page)
        cases << Case{QStringLiteral("desktop%1").arg(page), false, page, 2};
    cases << Case{QStringLiteral("mobile-m2"), true, 0, 2};
    cases << Case{QStringLiteral("mobile-m3"), true, 0, 3};
    return cases;
}

QString playbackStatus()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

void openUri(const QString &uri)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"));
    call << uri;
    QDBusConnection::sessionBus().send(call);
}

QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

bool writeSettings(const QString &folder, const Case &c)
{
    try {
        configuration::Database database(folder);
        QCoro::waitFor(database.setValue(QStringLiteral("DESKTOP_NOW_PLAYING_CAROUSEL"),
                                         configuration::EntryType::integer, {.integerValue = c.carousel}));
        QCoro::waitFor(database.setValue(QStringLiteral("THEME_MATERIAL_STANDARD"), configuration::EntryType::integer,
                                         {.integerValue = c.materialStandard}));
        return true;
    } catch (const std::exception &error) {
        std::printf("could not write the settings: %s\n", error.what());
        return false;
    }
}

// Keeps the program's standard output read and counts its frames.
class Output
{
public:
    explicit Output(QProcess &process)
        : m_process(process)
    {
    }
    void read()
    {
        static const QRegularExpression report(QStringLiteral("responsiveness: \\d+ ms: loop longest [\\d.]+ ms, frames (\\d+),"));
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("first frame:")))
                m_firstFrame = true;
            else if (const auto m = report.match(line); m.hasMatch()) {
                m_frames += m.captured(1).toLongLong();
                ++m_reports;
            }
        }
    }
    // Waits up to ms, reading what arrives.
    void pump(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(int(std::clamp<qint64>(ms - waited.elapsed(), 1, 50)));
            read();
        }
    }
    bool firstFrame() const { return m_firstFrame; }
    qint64 frames() const { return m_frames; }
    qint64 reports() const { return m_reports; }

private:
    QProcess &m_process;
    QByteArray m_pending;
    bool m_firstFrame = false;
    qint64 m_frames = 0;
    qint64 m_reports = 0;
};

Figure runOnce(const QString &program, const Case &c, const QString &screenshot)
{
    Figure figure;
    QTemporaryDir dir;
    if (!dir.isValid())
        return figure;
    for (const char *folder : {"home", "music", "config", "runtime"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString track = dir.filePath(QStringLiteral("music/long.wav"));
    if (!benchsupport::writeSilentWav(track, 600) || !writeSettings(dir.filePath(QStringLiteral("config")), c))
        return figure;

    QProcessEnvironment environment = benchsupport::programEnvironment(dir);
    environment.insert(QStringLiteral("SONARELL_REPORT_FIRST_FRAME"), QStringLiteral("keep-running"));
    environment.insert(QStringLiteral("SONARELL_REPORT_RESPONSIVENESS"), QStringLiteral("1"));
    if (c.mobile)
        environment.insert(QStringLiteral("SONARELL_LAYOUT_VARIANT"), QStringLiteral("mobile"));
    else
        environment.remove(QStringLiteral("SONARELL_LAYOUT_VARIANT"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {});
    if (!process.waitForStarted(20000))
        return figure;
    Output output(process);
    QElapsedTimer waited;
    waited.start();
    while (!output.firstFrame() && waited.elapsed() < 60000 && process.state() == QProcess::Running)
        output.pump(100);
    const QString pid = QString::number(process.processId());
    // The main window: the largest window of the process.
    QString window;
    for (int attempt = 0; attempt < 50 && window.isEmpty(); ++attempt) {
        for (const QString &id : xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (xdotool({QStringLiteral("getwindowname"), id}).contains(QLatin1String("Sonarell")))
                window = id;
        }
        if (window.isEmpty())
            output.pump(100);
    }
    const int width = c.mobile ? 412 : 1280, height = c.mobile ? 915 : 800;
    if (!window.isEmpty()) {
        xdotool({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
        xdotool({QStringLiteral("windowsize"), window, QString::number(width), QString::number(height)});
    }
    output.pump(1000);
    openUri(QUrl::fromLocalFile(track).toString());
    waited.restart();
    while (waited.elapsed() < 30000 && process.state() == QProcess::Running) {
        if (playbackStatus() == QLatin1String("Playing")) {
            figure.playing = true;
            break;
        }
        output.pump(200);
    }
    if (figure.playing && c.mobile && !window.isEmpty()) {
        // Grow the bar: a tap on its strip above the navigation bar.
        output.pump(1500);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(width / 2),
                 QString::number(height - 88)});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        // The pointer leaves the window, so that no hover stays.
        xdotool({QStringLiteral("mousemove"), QString::number(width + 100), QStringLiteral("10")});
    }
    output.pump(kSettleMs);
    if (figure.playing && process.state() == QProcess::Running) {
        const double cpuStart = benchsupport::processCpuMs(process.processId());
        const qint64 framesStart = output.frames(), reportsStart = output.reports();
        QElapsedTimer measured;
        measured.start();
        output.pump(kWindowMs);
        const double cpuEnd = benchsupport::processCpuMs(process.processId());
        const qint64 elapsed = measured.elapsed();
        if (cpuStart >= 0 && cpuEnd >= 0)
            figure.cpuMs = (cpuEnd - cpuStart) * kWindowMs / double(elapsed);
        if (output.reports() > reportsStart)
            figure.framesPerSecond = double(output.frames() - framesStart) / double(output.reports() - reportsStart);
        if (!screenshot.isEmpty()) {
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                               QStringLiteral("%1x%2+0+0").arg(width).arg(height), screenshot});
        }
    }
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    return figure;
}

QString label(const QString &program)
{
    return program.isEmpty() ? QStringLiteral("(built)") : program;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<Case> cases = allCases();
    if (argc > 1) {
        const QStringList wanted = QString::fromLocal8Bit(argv[1]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        cases.removeIf([&](const Case &c) { return !wanted.contains(c.name); });
    }
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::printf("no session bus: run the benchmark under dbus-run-session\n");
        return 1;
    }
    QStringList programs =
        qEnvironmentVariable("SONARELL_BENCH_PROGRAMS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (programs.isEmpty())
        programs << QString();
    const QString screenshots = qEnvironmentVariable("SONARELL_BENCH_SCREENSHOTS");
    std::printf("playing on the now-playing screen; %d rounds; CPU-seconds of the whole process per 10 s "
                "(target <= 5.0, half a core)\n",
                rounds);
    std::fflush(stdout);
    for (const Case &c : cases) {
        QMap<QString, QList<Figure>> figures;
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < programs.size(); ++k) {
                const QString program = programs.at((round + k) % programs.size());
                QString screenshot;
                if (!screenshots.isEmpty()) {
                    QDir().mkpath(screenshots);
                    screenshot = QDir(screenshots).filePath(
                        QStringLiteral("%1-%2.png").arg(c.name).arg(programs.indexOf(program)));
                }
                const Figure f = runOnce(program.isEmpty() ? QStringLiteral(SONARELL_PROGRAM) : program, c, screenshot);
                std::printf("%-10s %-40s round %d: %s%.2f CPU-s per 10 s, %.1f frames/s\n", qPrintable(c.name),
                            qPrintable(label(program)), round + 1, f.playing ? "" : "(NEVER PLAYED) ",
                            f.cpuMs / 1000.0, f.framesPerSecond);
                std::fflush(stdout);
                figures[program] << f;
            }
        }
        for (const QString &program : programs) {
            QList<double> cpu, fps;
            for (const Figure &f : figures.value(program)) {
                if (f.cpuMs >= 0)
                    cpu << f.cpuMs / 1000.0;
                if (f.framesPerSecond >= 0)
                    fps << f.framesPerSecond;
            }
            std::sort(cpu.begin(), cpu.end());
            std::sort(fps.begin(), fps.end());
            const double median = cpu.isEmpty() ? -1 : cpu.at(cpu.size() / 2);
            std::printf("%-10s %-40s median: %.2f CPU-s per 10 s (%.2f cores; range %.2f .. %.2f), %.1f frames/s; "
                        "target <= 5.0: %s\n",
                        qPrintable(c.name), qPrintable(label(program)), median, median / 10.0,
                        cpu.isEmpty() ? -1.0 : cpu.first(), cpu.isEmpty() ? -1.0 : cpu.last(),
                        fps.isEmpty() ? -1.0 : fps.at(fps.size() / 2), median >= 0 && median <= 5.0 ? "met" : "MISSED");
            std::fflush(stdout);
        }
    }
    return 0;
}
