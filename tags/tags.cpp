/*
 * Compares, hashes and prints the tag values of one audio file. Equality and hashing go together,
 * so that Tags can be keys in hash containers: both take the time stamp as milliseconds since the
 * epoch and the artists and genres without their order. The two text forms keep the lists in their
 * stored order, so equal Tags may print differently.
 */
#include "tags/tags.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace tags {
namespace {

bool sameMembers(const QStringList &a, const QStringList &b)
{
    // Building sets drops order and repeats: {"A", "B", "A"} matches {"B", "A"}.
    return QSet<QString>(a.begin(), a.end()) == QSet<QString>(b.begin(), b.end());
}

// JSON text of a string, quotes included.
QByteArray jsonString(const QString &value)
{
    // A JSON document's top level here is an array or object, so the string is wrapped in an array
    // to get Qt's escaping. Jazz becomes ["Jazz"], 8 bytes; the 6 from index 1 are "Jazz" with its
    // quotes. Compact output matters, as indentation would add bytes inside the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonStrings(const QStringList &values)
{
    return QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact);
}

} // namespace

bool Tags::operator==(const Tags &other) const
{
    return uri == other.uri && title == other.title && album == other.album && albumArtist == other.albumArtist
        && discNumber == other.discNumber && trackNumber == other.trackNumber && albumLength == other.albumLength
        && year == other.year && lyrics == other.lyrics && duration == other.duration && bitrate == other.bitrate
        && timestamp.toMSecsSinceEpoch() == other.timestamp.toMSecsSinceEpoch() && sameMembers(artists, other.artists)
        && sameMembers(genres, other.genres);
}

QString Tags::toString() const
{
    // Values are joined unescaped, so a comma in a title looks like a separator; an empty list
    // gives {}.
    const auto set = [](const QStringList &values) { return u'{' + values.join(QStringLiteral(", ")) + u'}'; };
    return QStringLiteral("Tags(")
        + QStringList{uri, title, album, albumArtist, QString::number(discNumber), QString::number(trackNumber),
                      QString::number(albumLength), QString::number(year), lyrics, QString::number(duration),
                      QString::number(bitrate), QString::number(timestamp.toMSecsSinceEpoch()), set(artists),
                      set(genres)}
              .join(QStringLiteral(", "))
        + u')';
}

QByteArray Tags::toJson() const
{
    // QDateTime holds whole milliseconds, so its count is already rounded down.
    QByteArray out = "{";
    const auto field = [&out](const char *key, const QByteArray &value) {
        // Only the opening brace is there before the first field, so that one gets no comma.
        if (out.size() > 1)
            out += ',';
        out += '"';
        // Keys go in unescaped and must need no JSON escaping.
        out += key;
        out += "\":";
        out += value;
    };
    field("uri", jsonString(uri));
    field("title", jsonString(title));
    field("album", jsonString(album));
    field("albumArtist", jsonString(albumArtist));
    field("discNumber", QByteArray::number(discNumber));
    field("trackNumber", QByteArray::number(trackNumber));
    field("albumLength", QByteArray::number(albumLength));
    field("year", QByteArray::number(year));
    field("lyrics", jsonString(lyrics));
    field("duration", QByteArray::number(duration));
    field("bitrate", QByteArray::number(bitrate));
    field("timestamp", QByteArray::number(timestamp.toMSecsSinceEpoch()));
    field("artists", jsonStrings(artists));
    field("genres", jsonStrings(genres));
    out += '}';
    return out;
}

size_t qHash(const Tags &t, size_t seed) noexcept
{
    // Sets hash without regard to order, as they compare.
    const size_t artists = qHashRangeCommutative(t.artists.begin(), t.artists.end(), 0);
    const size_t genres = qHashRangeCommutative(t.genres.begin(), t.genres.end(), 0);
    // A field hashed here but not compared in operator== would give equal Tags different hashes.
    return qHashMulti(seed, t.uri, t.title, t.album, t.albumArtist, t.discNumber, t.trackNumber, t.albumLength, t.year,
                      t.lyrics, t.duration, t.bitrate, t.timestamp.toMSecsSinceEpoch(), artists, genres);
}

} // namespace tags
