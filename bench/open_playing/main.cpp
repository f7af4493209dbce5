// How quickly a file that plays reaches "Playing" on the media-player
// service: the program runs over a generated library, and a file is opened
// in it again and again, as a desktop shell opens it (MPRIS OpenUri). For
// each open the time from the call until the service reads "Playing" with
// the opened file's address as its current item ("xesam:url") is taken;
// before each open playback is paused and the service has said so. Printed
// per open, then the median and the worst of them.
//
// The files opened are three silent WAV files outside the music folder,
// opened in turn, so that each open changes the current item; after each
// open the program is left alone a moment (the mix of the library joins the
// queue once the file has played a little).
//
// Run it inside a session bus of its own, on a display or offscreen:
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24"
//     env QT_QPA_PLATFORM=xcb bench_open_playing [tracks] [opens]
// (one command line). tracks: the library's size (default 100000); opens:
// how many opens are timed (default 30).
// SONARELL_BENCH_PROGRAM: another build of the program, to compare.

#include "bench/common/bench_support.h"
#include "bench/common/program_run.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.sonarell");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// How long one open may take to reach "Playing" before it counts as never.
constexpr int kOpenLimitMs = 30000;
// Left alone after each open.
constexpr int kAfterOpenMs = 1500;

bool prepare(const QTemporaryDir &dir, int tracks, QStringList &files)
{
    for (const char *folder : {"home", "music", "config", "runtime", "open"}) {
        if (!QDir().mkpath(dir.filePath(QString::fromLatin1(folder))))
            return false;
    }
    if (!QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    for (const char *name : {"first.wav", "second.wav", "third.wav"}) {
        files << dir.filePath(QStringLiteral("open/") + QString::fromLatin1(name));
        if (!benchsupport::writeSilentWav(files.last(), 60))
            return false;
    }
    std::printf("generating %d tracks...\n", tracks);
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(LIBRARY_DB_GENERATOR),
                    {QString::number(tracks), QStringLiteral("10000"), dir.filePath(QStringLiteral("config"))});
    return generator.waitForFinished(600000) && generator.exitCode() == 0;
}

QDBusMessage playerCall(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kPlayer, method);
    call.setArguments(arguments);
    return call;
}

QVariant property(const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << kPlayer << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString playbackStatus()
{
    return property(QStringLiteral("PlaybackStatus")).toString();
}

QString currentUrl()
{
    const QVariant metadata = property(QStringLiteral("Metadata"));
    if (!metadata.canConvert<QDBusArgument>())
        return {};
    QVariantMap map;
    metadata.value<QDBusArgument>() >> map;
    return map.value(QStringLiteral("xesam:url")).toString();
}

bool waitFor(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The opens, one after another, on a thread of their own: the time of each
// in ms, -1 for one that never played within the limit.
QList<double> timeOpens(const QStringList &files, int opens)
{
    QList<double> times;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (int i = 0; i < opens; ++i) {
        // Paused first, so that "Playing" is this open's.
        bus.call(playerCall(QStringLiteral("Pause")), QDBus::Block, 10000);
        if (!waitFor([] { return playbackStatus() != QLatin1String("Playing"); }, 10000))
            std::printf("open %2d: the player did not pause\n", i + 1);
        const QString file = files.at(i % files.size());
        const QString url = QUrl::fromLocalFile(file).toString();
        QElapsedTimer clock;
        clock.start();
        // Not waited for: the answer comes as soon as the request is taken.
        bus.send(playerCall(QStringLiteral("OpenUri"), {url}));
        const bool played = waitFor(
            [&url] { return playbackStatus() == QLatin1String("Playing") && currentUrl() == url; }, kOpenLimitMs);
        const double ms = played ? clock.nsecsElapsed() / 1e6 : -1.0;
        times << ms;
        std::printf("open %2d (%s): %s\n", i + 1, qPrintable(QFileInfo(file).fileName()),
                    played ? qPrintable(QStringLiteral("Playing after %1 ms").arg(ms, 0, 'f', 1))
                           : qPrintable(QStringLiteral("never Playing within %1 s").arg(kOpenLimitMs / 1000)));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(kAfterOpenMs));
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tracks = argc > 1 ? std::max(0, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const int opens = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 30;
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::printf("no session bus: run the benchmark under dbus-run-session\n");
        return 1;
    }
    QTemporaryDir dir;
    QStringList files;
    if (!dir.isValid() || !prepare(dir, tracks, files)) {
        std::printf("could not prepare a library of %d tracks\n", tracks);
        return 1;
    }
    std::printf("%d opens by MPRIS OpenUri over a library of %d tracks; program %s\n", opens, tracks,
                qPrintable(benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM))));
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    QList<double> times;
    std::thread measuring;
    bool started = false;
    benchsupport::runProgram(
        benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), benchsupport::programEnvironment(dir),
        [&](const benchsupport::ProgramRun &now, qint64 sinceFrame) {
            if (!started) {
                // The library is loaded and the start's scan has ended (or
                // never reported within a minute).
                if (now.reportedTracks >= tracks * 99 / 100 && (now.scanEndMs >= 0 || sinceFrame > 60000)) {
                    started = true;
                    measuring = std::thread([&] {
                        times = timeOpens(files, opens);
                        finished = true;
                    });
                }
                return sinceFrame > 600000;
            }
            return finished.load();
        },
        0, 3600000);
    if (measuring.joinable())
        measuring.join();
    if (!started) {
        std::printf("the program did not load its library in time\n");
        return 1;
    }
    QList<double> played = times;
    played.removeIf([](double ms) { return ms < 0; });
    std::sort(played.begin(), played.end());
    const qsizetype never = times.size() - played.size();
    std::printf("%d tracks, %lld opens: Playing after median %.1f ms, worst %.1f ms%s\n", tracks,
                qlonglong(times.size()), benchsupport::medianOf(played),
                never > 0 ? double(kOpenLimitMs) : benchsupport::maxOf(played),
                never > 0 ? qPrintable(QStringLiteral(" (%1 never played within %2 s)").arg(never).arg(kOpenLimitMs / 1000))
                          : "");
    return never > 0 ? 2 : 0;
}
