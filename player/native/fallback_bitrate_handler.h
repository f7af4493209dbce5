#pragma once

#include <QString>

#include <optional>

#include "player/models/media.h"

namespace player {

// A bit rate from the file size, for formats whose bit rate libmpv does not
// report well (AAC, M4A, OGG, OPUS, FLAC).
class FallbackBitrateHandler
{
public:
    static bool supported(const QString &uri);
    // The local path when the address is a local file of a fallback format.
    static std::optional<QString> extractFilePath(const QString &uri);
    // size * 8 / whole seconds of the duration, in bits per second. Below one
    // second the exact duration is used; a zero or negative duration, a
    // missing file or any error gives 0.0.
    static double calculateBitrate(const QString &uri, Duration duration);
};

} // namespace player
