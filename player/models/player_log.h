#pragma once

#include <QString>

namespace player {

// One libmpv log message (or an error record of the player itself). Records
// have no value equality.
struct PlayerLog
{
    QString prefix;
    QString level;
    QString text;

    QString toString() const
    {
        return QStringLiteral("PlayerLog(prefix: %1, level: %2, text: %3)").arg(prefix, level, text);
    }
};

} // namespace player
