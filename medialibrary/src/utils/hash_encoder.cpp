/*
 * Turns tracks and addresses into texts that stay the same from run to run: a normalised JSON text
 * as a track's identity and an MD5 name for its cover file. trackToHash reduces a track to its
 * names and year, and hashV1ToHashV2 reaches the same form by reading an older text as a track and
 * passing it on. Identities are compared as whole strings, so key order, cleared values and
 * lower-casing matter.
 */
#include "medialibrary/src/utils/hash_encoder.h"

#include "medialibrary/src/utils/json_text.h"
#include "medialibrary/src/utils/log.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>

namespace medialibrary {

namespace {

// Lower-cased, sorted by UTF-16 code units, repeats dropped.
QStringList normalisedNames(const QStringList &names)
{
    QStringList result;
    result.reserve(names.size());
    for (const QString &name : names)
        result.append(name.toLower());
    // Sorting comes after lower-casing and before unique, which removes only adjacent equals:
    // {Rock, jazz, ROCK} becomes {jazz, rock}.
    std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    });
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace

QString HashEncoder::trackToHash(const Track &track)
{
    // The keys are those of Track::toJson in the same order, so the result can itself be read by
    // Track::fromJsonText.
    return platform::JsonWriter(jsonSurrogates)
        .add(QLatin1String("id"), QString())
        .add(QLatin1String("uri"), QString())
        .add(QLatin1String("title"), track.title().toLower())
        .add(QLatin1String("album"), track.album().toLower())
        .add(QLatin1String("albumArtist"), track.albumArtist().toLower())
        .add(QLatin1String("discNumber"), qint64(0))
        .add(QLatin1String("trackNumber"), qint64(0))
        .add(QLatin1String("albumLength"), qint64(0))
        .add(QLatin1String("year"), track.year())
        .add(QLatin1String("lyrics"), QString())
        .add(QLatin1String("duration"), qint64(0))
        .add(QLatin1String("bitrate"), qint64(0))
        .add(QLatin1String("timestamp"), QStringLiteral("1970-01-01T00:00:00.000"))
        .add(QLatin1String("artists"), normalisedNames(track.artists()))
        .add(QLatin1String("genres"), normalisedNames(track.genres()))
        .finish();
}

std::optional<QString> HashEncoder::hashV1ToHashV2(const QString &hash)
{
    try {
        return trackToHash(Track::fromJsonText(hash.toUtf8()));
    } catch (const std::exception &error) {
        logError(QStringLiteral("HashEncoder.hashV1ToHashV2"), error);
        return std::nullopt;
    }
}

QString HashEncoder::uriToCoverFileName(const QString &uri)
{
    // An MD5 digest gives 32 hex digits, so each name has 36 characters whatever the address
    // holds, slashes included.
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".JPG");
}

QString HashEncoder::trackUriToCoverFile(const QString &folder, const QString &uri)
{
    return QDir(folder).filePath(uriToCoverFileName(uri));
}

} // namespace medialibrary
