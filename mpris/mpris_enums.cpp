/*
 * Converts the two status enums to and from the texts used on the bus and in logs. One lower-case
 * name per enumerator feeds both forms: the bus form gets a capital first letter, the other a type
 * prefix. Reading a loop status back goes through the same conversion.
 */
#include "mpris/mpris_enums.h"

namespace {

QString name(MPRISPlaybackStatus status)
{
    switch (status) {
    case MPRISPlaybackStatus::playing: return QStringLiteral("playing");
    case MPRISPlaybackStatus::paused: return QStringLiteral("paused");
    case MPRISPlaybackStatus::stopped: return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("paused");
}

QString name(MPRISLoopStatus status)
{
    switch (status) {
    case MPRISLoopStatus::none: return QStringLiteral("none");
    case MPRISLoopStatus::track: return QStringLiteral("track");
    case MPRISLoopStatus::playlist: return QStringLiteral("playlist");
    }
    return QStringLiteral("none");
}

QString capitalized(QString text)
{
    // Indexing an empty string would be out of range.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

QString toBusText(MPRISPlaybackStatus status)
{
    return capitalized(name(status));
}

QString toBusText(MPRISLoopStatus status)
{
    return capitalized(name(status));
}

std::optional<MPRISLoopStatus> loopStatusFromBusText(const QString &text)
{
    // The comparison is exact: "Track" matches, "track" and "TRACK" give nullopt.
    for (MPRISLoopStatus status : {MPRISLoopStatus::none, MPRISLoopStatus::track, MPRISLoopStatus::playlist}) {
        if (text == toBusText(status))
            return status;
    }
    return std::nullopt;
}

QString toString(MPRISPlaybackStatus status)
{
    return QStringLiteral("MPRISPlaybackStatus.") + name(status);
}

QString toString(MPRISLoopStatus status)
{
    return QStringLiteral("MPRISLoopStatus.") + name(status);
}
