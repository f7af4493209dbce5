/*
 * Estimates a bit rate by dividing a local file's size by its playing time. Both supported and
 * calculateBitrate go through extractFilePath, so they agree on which addresses qualify.
 */
#include "player/native/fallback_bitrate_handler.h"

#include "player/native/local_address.h"

#include <QFileInfo>
#include <QStringList>

namespace player {

std::optional<QString> FallbackBitrateHandler::extractFilePath(const QString &uri)
{
    static const QStringList formats{QStringLiteral("AAC"), QStringLiteral("M4A"), QStringLiteral("OGG"),
                                     QStringLiteral("OPUS"), QStringLiteral("FLAC")};
    try {
        const platform::ClassifiedAddress address = classifyPlayerAddress(uri);
        if (address.kind != platform::AddressKind::File)
            return std::nullopt;
        const QString name = QFileInfo(address.path).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The suffix is compared in upper case, so "song.Flac" passes; a name without a dot is
        // refused.
        if (dot < 0 || !formats.contains(name.mid(dot + 1).toUpper()))
            return std::nullopt;
        return address.path;
    } catch (...) {
        return std::nullopt;
    }
}

bool FallbackBitrateHandler::supported(const QString &uri)
{
    return extractFilePath(uri).has_value();
}

double FallbackBitrateHandler::calculateBitrate(const QString &uri, Duration duration)
{
    const std::optional<QString> path = extractFilePath(uri);
    if (!path || duration.count() <= 0)
        return 0.0;
    const QFileInfo info(*path);
    const double size = info.isFile() ? double(info.size()) : 0.0;
    // The division drops the fraction: 1,000,000 bytes over 4.9 s give 8,000,000 / 4 = 2,000,000
    // bits per second, while 0.5 s would give zero whole seconds and is therefore used exactly.
    const qint64 wholeSeconds = duration.count() / 1000000;
    const double seconds = wholeSeconds > 0 ? double(wholeSeconds) : double(duration.count()) / 1e6;
    return size * 8.0 / seconds;
}

} // namespace player
