/*
 * Converts the Loop and ReplayGain modes to text and back. For each type the ToJson function
 * writes the words that its FromJson function accepts by exact, case-sensitive match, so a new
 * mode needs a branch in both. The other functions build on those words.
 */
#include "app/models/loop.h"
#include "app/models/replay_gain.h"

#include <stdexcept>

QString loopToJson(Loop loop)
{
    switch (loop) {
    case Loop::off: return QStringLiteral("off");
    case Loop::one: return QStringLiteral("one");
    case Loop::all: return QStringLiteral("all");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it is written
    // as the neutral mode.
    return QStringLiteral("off");
}

Loop loopFromJson(const QString &text)
{
    if (text == u"off") return Loop::off;
    if (text == u"one") return Loop::one;
    if (text == u"all") return Loop::all;
    throw std::invalid_argument("unknown loop mode");
}

QString loopToString(Loop loop)
{
    return QStringLiteral("Loop.") + loopToJson(loop);
}

QString replayGainToJson(ReplayGain replayGain)
{
    switch (replayGain) {
    case ReplayGain::off: return QStringLiteral("off");
    case ReplayGain::track: return QStringLiteral("track");
    case ReplayGain::album: return QStringLiteral("album");
    }
    return QStringLiteral("off");
}

ReplayGain replayGainFromJson(const QString &text)
{
    if (text == u"off") return ReplayGain::off;
    if (text == u"track") return ReplayGain::track;
    if (text == u"album") return ReplayGain::album;
    throw std::invalid_argument("unknown replay gain mode");
}

QString replayGainToMpv(ReplayGain replayGain)
{
    // Only off has a word of its own here, "no"; track and album pass through unchanged.
    return replayGain == ReplayGain::off ? QStringLiteral("no") : replayGainToJson(replayGain);
}

QString replayGainToString(ReplayGain replayGain)
{
    return QStringLiteral("ReplayGain.") + replayGainToJson(replayGain);
}
