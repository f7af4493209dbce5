#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace player {

enum class TrackKind { video, audio, subtitle };

// The fields common to every track descriptor. Descriptors are equal when they
// are of the same kind and have the same id.
struct TrackInfo
{
    QString id;
    std::optional<QString> title;
    std::optional<QString> language;
    std::optional<bool> image;
    std::optional<bool> albumart;
    std::optional<bool> isDefault;
    std::optional<QString> codec;
    std::optional<QString> decoder;
    std::optional<qint64> w;
    std::optional<qint64> h;
    std::optional<qint64> channelscount;
    std::optional<QString> channels;
    std::optional<qint64> samplerate;
    std::optional<double> fps;
    std::optional<qint64> bitrate;
    std::optional<qint64> rotate;
    std::optional<double> par;
    std::optional<qint64> audiochannels;
};

template<TrackKind Kind>
struct TrackDescriptor : TrackInfo
{
    static constexpr TrackKind kind = Kind;

    TrackDescriptor() = default;
    explicit TrackDescriptor(const QString &id, std::optional<QString> title = std::nullopt,
                             std::optional<QString> language = std::nullopt)
    {
        this->id = id;
        this->title = std::move(title);
        this->language = std::move(language);
    }
    explicit TrackDescriptor(const TrackInfo &info) : TrackInfo(info) {}

    // libmpv chooses / no track of this kind.
    static TrackDescriptor auto_() { return TrackDescriptor(QStringLiteral("auto")); }
    static TrackDescriptor no() { return TrackDescriptor(QStringLiteral("no")); }

    friend bool operator==(const TrackDescriptor &a, const TrackDescriptor &b) { return a.id == b.id; }
    QString toString() const;
};

using VideoTrack = TrackDescriptor<TrackKind::video>;
using AudioTrack = TrackDescriptor<TrackKind::audio>;
using SubtitleTrack = TrackDescriptor<TrackKind::subtitle>;

template<TrackKind Kind>
size_t qHash(const TrackDescriptor<Kind> &track, size_t seed = 0)
{
    return ::qHash(track.id, seed) ^ (size_t(Kind) + 0x9e3779b9u);
}

// The current selection, one descriptor per kind.
struct Track
{
    VideoTrack video = VideoTrack::auto_();
    AudioTrack audio = AudioTrack::auto_();
    SubtitleTrack subtitle = SubtitleTrack::auto_();

    friend bool operator==(const Track &, const Track &) = default;
    QString toString() const;
};

// The available tracks; each list starts with the kind's auto and no values.
struct Tracks
{
    QList<VideoTrack> video{VideoTrack::auto_(), VideoTrack::no()};
    QList<AudioTrack> audio{AudioTrack::auto_(), AudioTrack::no()};
    QList<SubtitleTrack> subtitle{SubtitleTrack::auto_(), SubtitleTrack::no()};

    friend bool operator==(const Tracks &, const Tracks &) = default;
    QString toString() const;
};

} // namespace player
