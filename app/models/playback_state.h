#pragma once

#include "app/models/loop.h"
#include "app/models/playable.h"
#include "app/models/replay_gain.h"

#include <QJsonObject>
#include <QList>

#include <chrono>
#include <optional>

// The part of the player state that is saved when the application closes and
// restored on the next start.
struct PlaybackState
{
    // The volume goes up to 200 with the boost.
    static constexpr double maximumVolume = 200.0;

    qint64 index = 0;
    QList<Playable> playables;
    double rate = 1.0;
    double pitch = 1.0;
    double volume = 100.0;
    bool shuffle = false;
    Loop loop = Loop::off;
    ReplayGain replayGain = ReplayGain::off;
    double replayGainPreamp = 0.0;
    std::chrono::microseconds crossfadeDuration{0};
    // Where the current item was; restored with the queue, paused.
    std::chrono::microseconds position{0};

    // {"index", "playables", "rate", "pitch", "volume", "shuffle", "loop",
    //  "replay_gain", "replay_gain_preamp", "crossfade_duration" (µs)}, then
    //  "position" (µs) when it is not zero.
    QJsonObject toJson() const;
    // The same object as compact JSON text, keys in that order, doubles with
    // a decimal point (1.0); the stored form of the setting.
    QString toJsonText() const;

    // Every key is required. "index" and "crossfade_duration" take any number
    // and are truncated; the other numbers are doubles. A missing key, a value
    // of another kind, a number that is not finite or an unknown mode fails
    // (platform::JsonReadError, a std::invalid_argument). A number outside its
    // range is mended field by field, keeping the queue: an index outside the
    // queue is clamped into it, the volume into 0 to 200; a rate or pitch that
    // is not positive and a negative or unrepresentable crossfade take their
    // defaults (with a warning).
    // "position" alone may be missing (0); a negative or unreadable one
    // reads as 0.
    static PlaybackState fromJson(const QJsonObject &json);

    // The same reading of the stored text, without building a JSON document
    // of the whole queue (for 100,000 items several hundred thousand small
    // blocks that are freed again at once): the queue's items are read
    // straight from the text, the other fields as fromJson reads them. None
    // when the text is not in the plain form the items are written in (four
    // known keys each, in any order; text without lone surrogates) or when
    // fromJson would refuse it: fromJson then reads (or refuses) it as ever.
    // With texts, an equal text or list held there is taken instead of a
    // new copy.
    static std::optional<PlaybackState> fromStoredText(QStringView text, const PlayableTexts *texts = nullptr);

    // What can be saved of a stored text fromJson refuses (a damaged row):
    // the queue items that read, the index when it reads (and its item was
    // kept), every other field that reads; the rest takes its default.
    // Works on text that is not JSON at all as long as its "playables" array
    // is. None when no queue item is left.
    static std::optional<PlaybackState> salvage(const QString &text, qsizetype *savedItems = nullptr);

    QString toString() const;

    bool operator==(const PlaybackState &) const = default;
};
