// Opening long queues in the native player: time from open() to playing, the
// longest stall of the event loop during open and during shuffle, and the
// resident memory with the queue loaded. Prints its figures.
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
bool writeWav(const QString &path)
{
    const quint32 rate = 44100, channels = 2, bytes = rate * channels * 2;
    QByteArray data;
    auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char *>(&v), 2); };
    data += "RIFF";
    u32(36 + bytes);
    data += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    data += "data";
    u32(bytes);
    data.append(QByteArray(bytes, '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Measures the longest gap between 1 ms timer ticks while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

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

    StallMeter meter;
    meter.start();
    clock.start();
    // (A named playlist: GCC 12 destroys brace temporaries inside co_await twice.)
    const Playlist playlist{medias, 0};
    co_await player.open(playlist);
    const qint64 openReturned = clock.elapsed();
    while (!playing && clock.elapsed() < 60000)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    const qint64 openStall = meter.stop();
    const qint64 rss = residentKiB();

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
        if (!writeWav(source))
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
