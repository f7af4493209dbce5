#pragma once

#include <QString>

namespace player {

// libmpv's log levels, each standing for the level of the same name.
enum class MPVLogLevel { error, warn, info, v, debug, trace };

// libmpv's name of the level ("error", "warn", ...).
QString mpvName(MPVLogLevel level);
QString toString(MPVLogLevel level);

} // namespace player
