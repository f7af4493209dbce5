#pragma once

#include "mpris/mpris_dictionary.h"

#include <QDBusObjectPath>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

// The description of the current item as the bus shows it. An immutable
// value: equal values describe the same thing, so only real changes are
// published.
struct MPRISMetadata
{
    // The prefix of every track id.
    static constexpr QLatin1StringView kTrackIdPrefix{"/com/brackenfold/busbeacon/MPRISMetadata/"};
    // The track id of no track: used for an empty or invalid address.
    static constexpr QLatin1StringView kNoTrack{"/org/mpris/MediaPlayer2/TrackList/NoTrack"};
    // Longest encoded part of a track id that is decoded (the decoding takes
    // time in the square of the length); longer ids name no track of ours.
    static constexpr qsizetype kMaximumEncodedLength = 8192;
    // Longest address text (UTF-8 bytes) that is written out in its id: its
    // base-62 text stays within kMaximumEncodedLength (8192 / log62(256)).
    static constexpr qsizetype kMaximumEncodedBytes = 6096;
    // The track ids of longer addresses: this prefix and the hexadecimal
    // SHA-256 of the address's text. Stable, short, and never read back.
    static constexpr QLatin1StringView kDigestTrackIdPrefix{"/com/brackenfold/busbeacon/MPRISMetadata/sha256/"};

    QUrl uri;
    std::optional<std::chrono::microseconds> length;
    std::optional<QUrl> artUrl;
    std::optional<QString> album;
    std::optional<QStringList> artists;
    std::optional<QString> title;

    bool operator==(const MPRISMetadata &) const = default;

    // The bus dictionary ("a{sv}"), in this order, absent fields left out:
    // "mpris:trackid" (object path), "mpris:length" (x, microseconds),
    // "mpris:artUrl", "xesam:album", "xesam:artist" (as), "xesam:title",
    // "xesam:url".
    mpris::Dictionary toDictionary() const;

    // The prefix followed by the base-62 text of the UTF-8 bytes of the
    // address's encoded text (every "=" replaced by "_"); kNoTrack for an
    // empty or invalid address. An address of more than kMaximumEncodedBytes
    // gets the digest form instead, so no address costs more than a few
    // milliseconds here.
    static QDBusObjectPath trackId(const QUrl &uri);
    // The address a track id names: the reverse of trackId(). An empty
    // (invalid) URL for kNoTrack, another prefix, characters outside the
    // alphabet (the digest form among them), an encoded part longer than
    // kMaximumEncodedLength, bytes that are not UTF-8 or a text that is not a
    // valid address.
    static QUrl uriFromTrackId(const QString &trackId);

    // "MPRISMetadata(uri: ..., length: ..., ...)".
    QString toString() const;
};

size_t qHash(const MPRISMetadata &metadata, size_t seed = 0) noexcept;
