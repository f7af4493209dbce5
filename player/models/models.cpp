/*
 * Writes the model records as one-line diagnostic text, hashes the audio parameters and builds
 * changed copies of the player state. Each record's toString feeds its fields through Fields:
 * plain and optional values go by way of the show overloads, while nested records, lists and modes
 * arrive as finished text. PlayerState sits at the top of this nesting, so its text contains that
 * of the track and parameter records. The records are only read, and no state is shared between
 * calls.
 */
#include "player/models/audio_params.h"
#include "player/models/mpv_log_level.h"
#include "player/models/player_state.h"
#include "player/models/playlist_mode.h"
#include "player/models/tracks.h"
#include "player/models/video_params.h"

#include <QStringList>

namespace player {

namespace {

QString show(const QString &value) { return value; }
// A bare string literal would land here and not in the QString overload, because pointer to bool
// is a built-in conversion and outranks a constructor; pass a QString.
QString show(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString show(qint64 value) { return QString::number(value); }
// QString::number keeps six significant digits by default, so 1234567.0 shows as 1.23457e+06.
QString show(double value) { return QString::number(value); }
QString show(Duration value) { return QStringLiteral("%1us").arg(value.count()); }

// Overloads for built-in and standard types must stand above this template, since its call to show
// finds only those declared before it. An unset optional gives null, a set but empty string gives
// nothing.
template<typename T>
QString show(const std::optional<T> &value)
{
    return value ? show(*value) : QStringLiteral("null");
}

template<typename T>
QString showList(const QList<T> &list)
{
    QStringList items;
    for (const T &item : list)
        items << item.toString();
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Collects "name: value" parts in call order. The add methods return a reference to the same
// object, so a chain on a temporary must end with in() in the same statement.
struct Fields
{
    QStringList parts;
    template<typename T>
    Fields &add(const char *name, const T &value)
    {
        parts << QLatin1String(name) + QStringLiteral(": ") + show(value);
        return *this;
    }
    Fields &addText(const char *name, const QString &text)
    {
        parts << QLatin1String(name) + QStringLiteral(": ") + text;
        return *this;
    }
    QString in(const char *type) const
    {
        return QLatin1String(type) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

// An unset value gives 0 and so leaves an XOR unchanged. The global qHash is named explicitly
// because the overloads inside player would hide it.
template<typename T>
size_t hashOf(const std::optional<T> &value)
{
    return value ? ::qHash(*value) : 0;
}

} // namespace

QString toString(PlaylistMode mode)
{
    switch (mode) {
    case PlaylistMode::none:
        return QStringLiteral("PlaylistMode.none");
    case PlaylistMode::single:
        return QStringLiteral("PlaylistMode.single");
    case PlaylistMode::loop:
        return QStringLiteral("PlaylistMode.loop");
    }
    // Reached only by a value outside the enumerators; without a default label, a compiler can
    // warn when a new mode lacks its case.
    return QStringLiteral("PlaylistMode.none");
}

QString mpvName(MPVLogLevel level)
{
    switch (level) {
    case MPVLogLevel::error:
        return QStringLiteral("error");
    case MPVLogLevel::warn:
        return QStringLiteral("warn");
    case MPVLogLevel::info:
        return QStringLiteral("info");
    case MPVLogLevel::v:
        return QStringLiteral("v");
    case MPVLogLevel::debug:
        return QStringLiteral("debug");
    case MPVLogLevel::trace:
        return QStringLiteral("trace");
    }
    return QStringLiteral("error");
}

QString toString(MPVLogLevel level) { return QStringLiteral("MPVLogLevel.") + mpvName(level); }

QString AudioParams::toString() const
{
    return Fields()
        .add("format", format)
        .add("sampleRate", sampleRate)
        .add("channels", channels)
        .add("channelCount", channelCount)
        .add("hrChannels", hrChannels)
        .in("AudioParams");
}

size_t qHash(const AudioParams &params, size_t seed)
{
    return seed ^ hashOf(params.format) ^ hashOf(params.sampleRate) ^ hashOf(params.channels)
           ^ hashOf(params.channelCount) ^ hashOf(params.hrChannels);
}

QString VideoParams::toString() const
{
    return Fields()
        .add("pixelformat", pixelformat)
        .add("hwPixelformat", hwPixelformat)
        .add("w", w)
        .add("h", h)
        .add("dw", dw)
        .add("dh", dh)
        .add("aspect", aspect)
        .add("par", par)
        .add("colormatrix", colormatrix)
        .add("colorlevels", colorlevels)
        .add("primaries", primaries)
        .add("gamma", gamma)
        .add("sigPeak", sigPeak)
        .add("light", light)
        .add("chromaLocation", chromaLocation)
        .add("rotate", rotate)
        .add("stereoIn", stereoIn)
        .add("averageBpp", averageBpp)
        .add("alpha", alpha)
        .in("VideoParams");
}

template<TrackKind Kind>
QString TrackDescriptor<Kind>::toString() const
{
    const char *type = Kind == TrackKind::video ? "VideoTrack" : Kind == TrackKind::audio ? "AudioTrack" : "SubtitleTrack";
    // The four arguments are filled in one pass, so a title that contains %1 stays as it is.
    // VideoTrack::auto_() gives VideoTrack(auto, null, null).
    return QStringLiteral("%1(%2, %3, %4)").arg(QLatin1String(type), id, show(title), show(language));
}
// The body of toString is visible only in this source file, so each kind needs its instantiation
// here, after that body, for other files to link.
template struct TrackDescriptor<TrackKind::video>;
template struct TrackDescriptor<TrackKind::audio>;
template struct TrackDescriptor<TrackKind::subtitle>;

QString Track::toString() const
{
    return Fields()
        .addText("video", video.toString())
        .addText("audio", audio.toString())
        .addText("subtitle", subtitle.toString())
        .in("Track");
}

QString Tracks::toString() const
{
    return Fields()
        .addText("video", showList(video))
        .addText("audio", showList(audio))
        .addText("subtitle", showList(subtitle))
        .in("Tracks");
}

PlayerState PlayerState::copyWith(const Changes &c) const
{
    PlayerState s = *this;
// Tests whether a change is present, not its value: playing set to false is taken over. A field
// without a line below is ignored even when Changes carries it.
#define SONARELL_TAKE(field)                                                                                   \
    if (c.field)                                                                                               \
        s.field = *c.field;
    SONARELL_TAKE(playlist)
    SONARELL_TAKE(playing)
    SONARELL_TAKE(completed)
    SONARELL_TAKE(position)
    SONARELL_TAKE(duration)
    SONARELL_TAKE(volume)
    SONARELL_TAKE(rate)
    SONARELL_TAKE(pitch)
    SONARELL_TAKE(buffering)
    SONARELL_TAKE(buffer)
    SONARELL_TAKE(bufferingPercentage)
    SONARELL_TAKE(playlistMode)
    SONARELL_TAKE(shuffle)
    SONARELL_TAKE(audioParams)
    SONARELL_TAKE(videoParams)
    SONARELL_TAKE(audioBitrate)
    SONARELL_TAKE(audioDevice)
    SONARELL_TAKE(audioDevices)
    SONARELL_TAKE(track)
    SONARELL_TAKE(tracks)
    SONARELL_TAKE(width)
    SONARELL_TAKE(height)
    SONARELL_TAKE(subtitle)
#undef SONARELL_TAKE
    return s;
}

QString PlayerState::toString() const
{
    // The mode needs the player:: prefix because the member toString hides the free function. A
    // position of 1.5 s shows as 1500000us, and the default subtitle as [, ].
    return Fields()
        .addText("playlist", playlist.toString())
        .add("playing", playing)
        .add("completed", completed)
        .add("position", position)
        .add("duration", duration)
        .add("volume", volume)
        .add("rate", rate)
        .add("pitch", pitch)
        .add("buffering", buffering)
        .add("bufferingPercentage", bufferingPercentage)
        .add("buffer", buffer)
        .addText("playlistMode", player::toString(playlistMode))
        .add("shuffle", shuffle)
        .addText("audioParams", audioParams.toString())
        .addText("videoParams", videoParams.toString())
        .add("audioBitrate", audioBitrate)
        .addText("audioDevice", audioDevice.toString())
        .addText("audioDevices", showList(audioDevices))
        .addText("track", track.toString())
        .addText("tracks", tracks.toString())
        .add("width", width)
        .add("height", height)
        .addText("subtitle", QLatin1Char('[') + subtitle.join(QStringLiteral(", ")) + QLatin1Char(']'))
        .in("Player");
}

} // namespace player
