#pragma once

#include <QString>

#include <optional>

// The playback status published on the bus.
enum class MPRISPlaybackStatus { playing, paused, stopped };
// The loop status published on the bus and requested by other programs.
enum class MPRISLoopStatus { none, track, playlist };

// On the bus: the name with its first letter in upper case ("Playing",
// "Paused", "Stopped"; "None", "Track", "Playlist").
QString toBusText(MPRISPlaybackStatus status);
QString toBusText(MPRISLoopStatus status);
// The loop status of a bus text; none for any other text.
std::optional<MPRISLoopStatus> loopStatusFromBusText(const QString &text);

// "MPRISPlaybackStatus.playing", "MPRISLoopStatus.none" and so on.
QString toString(MPRISPlaybackStatus status);
QString toString(MPRISLoopStatus status);
