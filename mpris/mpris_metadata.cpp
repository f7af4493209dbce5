/*
 * Turns the description of an item into its bus dictionary and its address into a D-Bus object
 * path and back. Short addresses are written reversibly into the path, longer ones only as a
 * digest. Equality and hash cover the same fields.
 */
#include "mpris/mpris_metadata.h"

#include "platform/base62.h"

#include <QCryptographicHash>
#include <QHashFunctions>
#include <QStringDecoder>

namespace {

QString encodedText(const QUrl &uri)
{
    return uri.toString(QUrl::FullyEncoded);
}

} // namespace

mpris::Dictionary MPRISMetadata::toDictionary() const
{
    mpris::Dictionary dictionary;
    dictionary.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(uri)));
    // The cast matters: Qt sends qlonglong as D-Bus type x, but has no D-Bus type for long, which
    // the count may be.
    if (length)
        dictionary.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(length->count())));
    if (artUrl)
        dictionary.insert(QStringLiteral("mpris:artUrl"), encodedText(*artUrl));
    if (album)
        dictionary.insert(QStringLiteral("xesam:album"), *album);
    if (artists)
        dictionary.insert(QStringLiteral("xesam:artist"), *artists);
    if (title)
        dictionary.insert(QStringLiteral("xesam:title"), *title);
    dictionary.insert(QStringLiteral("xesam:url"), encodedText(uri));
    return dictionary;
}

QDBusObjectPath MPRISMetadata::trackId(const QUrl &uri)
{
    const QString text = uri.isValid() ? encodedText(uri) : QString();
    if (text.isEmpty())
        return QDBusObjectPath(QString(kNoTrack));
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > kMaximumEncodedBytes) {
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        return QDBusObjectPath(QString(kDigestTrackIdPrefix) + QString::fromLatin1(digest));
    }
    QString encoded = platform::base62Encode(bytes);
    // An object path allows only letters, digits and underscores between its slashes.
    encoded.replace(u'=', u'_');
    return QDBusObjectPath(QString(kTrackIdPrefix) + encoded);
}

QUrl MPRISMetadata::uriFromTrackId(const QString &trackId)
{
    if (!trackId.startsWith(kTrackIdPrefix))
        return {};
    QString encoded = trackId.mid(kTrackIdPrefix.size());
    // The length is tested before decoding, whose cost grows with the square of the length.
    if (encoded.isEmpty() || encoded.size() > kMaximumEncodedLength)
        return {};
    encoded.replace(u'_', u'=');
    bool ok = false;
    const QByteArray bytes = platform::base62Decode(encoded, &ok);
    if (!ok)
        return {};
    // Stateless makes a sequence cut off at the end an error instead of input kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when assigned to a QString, so hasError() below must come after this
    // line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.isEmpty())
        return {};
    const QUrl uri(text, QUrl::StrictMode);
    return uri.isValid() ? uri : QUrl();
}

QString MPRISMetadata::toString() const
{
    auto optional = [](const auto &value, auto format) {
        return value ? format(*value) : QStringLiteral("null");
    };
    // The one arg() call with all values does not search inserted text again, so a "%20" in an
    // address is not taken for a place marker.
    return QStringLiteral("MPRISMetadata(uri: %1, length: %2, artUrl: %3, album: %4, artists: %5, title: %6)")
        .arg(encodedText(uri),
             optional(length, [](std::chrono::microseconds v) { return QString::number(v.count()); }),
             optional(artUrl, [](const QUrl &v) { return encodedText(v); }),
             optional(album, [](const QString &v) { return v; }),
             optional(artists, [](const QStringList &v) { return QStringLiteral("[%1]").arg(v.join(QStringLiteral(", "))); }),
             optional(title, [](const QString &v) { return v; }));
}

size_t qHash(const MPRISMetadata &metadata, size_t seed) noexcept
{
    // An absent text and an empty one hash alike; operator== still tells them apart.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, metadata.uri);
    seed = combine(seed, metadata.length ? metadata.length->count() : -1);
    seed = combine(seed, metadata.artUrl.value_or(QUrl()));
    seed = combine(seed, metadata.album.value_or(QString()));
    seed = combine(seed, metadata.artists.value_or(QStringList()));
    seed = combine(seed, metadata.title.value_or(QString()));
    return seed;
}
