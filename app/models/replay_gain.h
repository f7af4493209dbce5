#pragma once

#include <QString>

// Volume normalisation mode.
enum class ReplayGain { off, track, album };

// "off", "track", "album".
QString replayGainToJson(ReplayGain replayGain);
// Throws std::invalid_argument for any other text.
ReplayGain replayGainFromJson(const QString &text);
// Value of libmpv's "replaygain" property: "no", "track", "album".
QString replayGainToMpv(ReplayGain replayGain);
// "ReplayGain.off" and so on.
QString replayGainToString(ReplayGain replayGain);
