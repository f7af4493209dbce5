// Palette figures: time per cover for generated 500² and 1400² JPEGs, and the
// longest stall of the event loop while the palettes are built.
#include "app/utils/palette_generator.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QString makeCover(const QTemporaryDir &dir, int size, int seed)
{
    QImage image(size, size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i) {
        painter.fillRect(random.bounded(size), random.bounded(size), random.bounded(size / 2) + 1,
                         random.bounded(size / 2) + 1, QColor::fromRgb(random.generate() | 0xff000000));
    }
    painter.end();
    const QString path = dir.filePath(QStringLiteral("cover-%1-%2.jpg").arg(size).arg(seed));
    image.save(path, "JPEG", 90);
    return path;
}

QCoro::Task<> run(QTemporaryDir &dir)
{
    for (int size : {500, 1400}) {
        const int count = 50;
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << makeCover(dir, size, i);
        // The event loop's longest gap between two 1 ms ticks while palettes build.
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.restart());
        });
        gap.start();
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        for (const QString &path : paths)
            co_await PaletteGenerator::fromFile(path);
        const double perCover = double(clock.nsecsElapsed()) / 1e6 / count;
        ticker.stop();
        std::printf("palette %dx%d JPEG: %.2f ms per cover (%d covers), longest event-loop stall %lld ms\n", size,
                    size, perCover, count, static_cast<long long>(longest));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QCoro::Task<> task = run(dir);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (task.isReady())
            app.quit();
    });
    poll.start(10);
    return app.exec();
}
