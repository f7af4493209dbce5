#pragma once

#include "player/models/mpv_log_level.h"

#include <QString>
#include <QStringList>

namespace player {

// The settings with which a native player creates its libmpv handle.
struct PlayerConfiguration
{
    QString vo = QStringLiteral("null");          // libmpv's video output
    bool pitch = false;                           // setPitch allowed; decides how setRate applies
    QString title = QStringLiteral("sonarell_player");
    MPVLogLevel logLevel = MPVLogLevel::error;    // lowest level of log messages requested
    qint64 bufferSize = 32 * 1024 * 1024;         // demuxer cache limits, bytes
    QStringList protocolWhitelist{QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("tcp"),
                                  QStringLiteral("tls"),  QStringLiteral("data"), QStringLiteral("file"),
                                  QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
};

} // namespace player
