// Opening long queues in the native player: time from open() to playing, the
// longest stall of the event loop during open and during shuffle, and the
// resident memory with the queue loaded. Prints its figures.
#include "bench/common/bench_support.h"
#include "player/native_player.h"
#include "player/vivaplay.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <exception>

using namespace player;

namespace {

// A second of 16-bit stereo silence.

QCoro::Task<> measure(const QString &dir, int count)
{
    QList<Media> medias;
    medias.reserve(count);
    for (int i = 0; i < count; ++i)
        medias << Media(QStringLiteral("%1/track-%2.wav").arg(dir).arg(i),
                        {.extras = QVariantMap{{QStringLiteral("index"), i}}});

    NativePlayer player;
    co_await player.setProperty(QStringLiteral("ao"), QStringLiteral("null"));
    bool playing = false;
    QElapsedTimer clock;
    qint64 toPlaying = -1;
    player.stream().position.listen([&](const Duration &position) {
        if (!playing && position.count() > 0) {
            playing = true;
            toPlaying = clock.elapsed();
        }
    });

    benchsupport::StallMeter meter;
    meter.start();
    clock.start();
    // (A named playlist: GCC 12 destroys brace temporaries inside co_await twice.)
    const Playlist playlist{medias, 0};
    co_await player.open(playlist);
    const qint64 openReturned = clock.elapsed();
    while (!playing && clock.elapsed() < 60000)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    const qint64 openStall = meter.stop();
    const qint64 rss = benchsupport::residentKiB();

    meter.start();
    QElapsedTimer shuffleClock;
    shuffleClock.start();
    co_await player.setShuffle(true);
    const qint64 shuffleTime = shuffleClock.elapsed();
    const qint64 shuffleStall = meter.stop();

    std::printf("%7d items: open returned %6lld ms, playing after %6lld ms, longest stall %5lld ms; "
                "shuffle %6lld ms, longest stall %5lld ms; resident %7lld KiB\n",
                count, openReturned, toPlaying, openStall, shuffleTime, shuffleStall, rss);
    std::fflush(stdout);
    co_await player.dispose();
}

QCoro::Task<> run(QCoreApplication &app)
{
    try {
        Vivaplay::ensureInitialized();
        QTemporaryDir dir;
        // Every address names the same file through its own link, so that
        // each item is distinct and playable.
        const QString source = dir.filePath(QStringLiteral("source.wav"));
        if (!benchsupport::writeSilentWav(source, 1.0))
            throw std::runtime_error("cannot write the test file");
        for (int i = 0; i < 100000; ++i)
            QFile::link(source, dir.filePath(QStringLiteral("track-%1.wav").arg(i)));
        for (int count : {1000, 10000, 100000})
            co_await measure(dir.path(), count);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        app.exit(1);
        co_return;
    }
    app.exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("SONARELL_MPV_AO", "null");
    QTimer::singleShot(0, &app, [&app] { run(app); });
    return app.exec();
}
