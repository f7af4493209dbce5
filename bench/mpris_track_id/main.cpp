// The time the bus's track id of an address takes, by the address's length:
// the id is made on the GUI thread whenever the current item changes.

#include "mpris/mpris_metadata.h"
#include "platform/base62.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString head = QStringLiteral("https://radio.example.org/");
    std::printf("%10s %14s %14s %10s\n", "chars", "trackId ms", "decode ms", "id chars");
    for (qsizetype length : {1000, 4000, 6000, 8000, 16000, 64000, 1024 * 1024}) {
        const QUrl url(head + QString(length - head.size(), u'a'));
        QElapsedTimer timer;
        timer.start();
        const QString id = MPRISMetadata::trackId(url).path();
        const double encodeMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const QUrl back = MPRISMetadata::uriFromTrackId(id);
        const double decodeMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%10lld %14.3f %14.3f %10lld%s\n", static_cast<long long>(length), encodeMs, decodeMs,
                    static_cast<long long>(id.size()), back == url ? "" : "  (digest id)");
    }
    // The codec itself on the longest text a track id writes out.
    const QByteArray bytes(MPRISMetadata::kMaximumEncodedBytes, 'z');
    QElapsedTimer timer;
    timer.start();
    const QString text = platform::base62Encode(bytes);
    const double encodeMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    bool ok = false;
    platform::base62Decode(text, &ok);
    std::printf("base-62 of %lld bytes: encode %.3f ms, decode %.3f ms\n",
                static_cast<long long>(bytes.size()), encodeMs, double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
