/*
 * Holds a library track as an immutable value whose fields sit in a reference-counted block, so
 * copying a track only raises a count. The constructor is where names lose their repeats, and
 * equality relies on that. JSON goes out through toJson and comes back through fromJsonText and
 * fromJson, which end in that same constructor. Equality and qHash have to change together, since
 * equal tracks must give equal hashes.
 */
#include "medialibrary/src/models/track.h"

#include "medialibrary/src/utils/json_text.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace medialibrary {

// The block that tracks share through QSharedDataPointer. The header only declares it, so the code
// that copies and destroys the pointer must stay in this file.
class TrackData : public QSharedData
{
public:
    Track::Fields f;
};

QStringList uniqueNames(const QStringList &names)
{
    // Short lists (the usual case) are checked pairwise without a set.
    if (names.size() < 16) {
        bool repeated = false;
        // Compares each name with those before it until a repeat turns up, at most 105 comparisons
        // for 15 names. Without a repeat the list itself is returned; with one, control falls
        // through to the set below.
        for (qsizetype i = 1; i < names.size() && !repeated; ++i) {
            for (qsizetype j = 0; j < i && !repeated; ++j)
                repeated = names[i] == names[j];
        }
        if (!repeated)
            return names;
    }
    QStringList result;
    result.reserve(names.size());
    QSet<QString> seen;
    for (const QString &name : names) {
        if (!seen.contains(name)) {
            seen.insert(name);
            result.append(name);
        }
    }
    return result;
}

namespace {

const QSharedDataPointer<TrackData> &emptyTrackData()
{
    // One block serves every default-constructed track, so Track() allocates nothing after the
    // first call. It is initialised once, even with several threads.
    static const QSharedDataPointer<TrackData> empty(new TrackData);
    return empty;
}

bool sameNames(const QStringList &a, const QStringList &b)
{
    // Needs lists without repeats: for a = {x, y} and b = {x, x} the sizes match and each name of
    // b is in a, yet the sets differ. The Track constructor guarantees this.
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    // Both lists hold unique names, so equal sizes and containment suffice.
    const QSet<QString> set(a.cbegin(), a.cend());
    for (const QString &name : b) {
        if (!set.contains(name))
            return false;
    }
    return true;
}

} // namespace

Track::Track() : d(emptyTrackData()) {}

Track::Track(Fields fields) : d(new TrackData)
{
    fields.artists = uniqueNames(fields.artists);
    fields.genres = uniqueNames(fields.genres);
    // The new block has a reference count of one, so this non-const access writes in place instead
    // of detaching a copy.
    d->f = std::move(fields);
}

Track::Track(const Track &) = default;
Track::Track(Track &&) noexcept = default;
Track &Track::operator=(const Track &) = default;
Track &Track::operator=(Track &&) noexcept = default;
Track::~Track() = default;

// These accessors are const and so read the block without detaching it. The returned references
// point into it and last only while a track still holds that block.
const QString &Track::id() const { return d->f.id; }
const QString &Track::uri() const { return d->f.uri; }
const QString &Track::title() const { return d->f.title; }
const QString &Track::album() const { return d->f.album; }
const QString &Track::albumArtist() const { return d->f.albumArtist; }
qint64 Track::discNumber() const { return d->f.discNumber; }
qint64 Track::trackNumber() const { return d->f.trackNumber; }
qint64 Track::albumLength() const { return d->f.albumLength; }
qint64 Track::year() const { return d->f.year; }
const QString &Track::lyrics() const { return d->f.lyrics; }
qint64 Track::duration() const { return d->f.duration; }
qint64 Track::bitrate() const { return d->f.bitrate; }
const QDateTime &Track::timestamp() const { return d->f.timestamp; }
const QStringList &Track::artists() const { return d->f.artists; }
const QStringList &Track::genres() const { return d->f.genres; }
Track::Fields Track::fields() const { return d->f; }

QString Track::toJson() const
{
    const Fields &f = d->f;
    // An invalid time stamp is written as the epoch, so a default track read back from its own
    // text has a valid time stamp and no longer equals the original.
    return platform::JsonWriter(jsonSurrogates)
        .add(QLatin1String("id"), f.id)
        .add(QLatin1String("uri"), f.uri)
        .add(QLatin1String("title"), f.title)
        .add(QLatin1String("album"), f.album)
        .add(QLatin1String("albumArtist"), f.albumArtist)
        .add(QLatin1String("discNumber"), f.discNumber)
        .add(QLatin1String("trackNumber"), f.trackNumber)
        .add(QLatin1String("albumLength"), f.albumLength)
        .add(QLatin1String("year"), f.year)
        .add(QLatin1String("lyrics"), f.lyrics)
        .add(QLatin1String("duration"), f.duration)
        .add(QLatin1String("bitrate"), f.bitrate)
        .add(QLatin1String("timestamp"), isoDateTimeText(f.timestamp))
        .add(QLatin1String("artists"), f.artists)
        .add(QLatin1String("genres"), f.genres)
        .finish();
}

namespace {

// An ISO-8601 time stamp given as text.
QDateTime requireDateTime(const QJsonObject &object, QStringView key)
{
    const QDateTime value = parseIsoDateTime(platform::json::requireString(object, key));
    if (!value.isValid())
        throw JsonReadError(QStringLiteral("\"%1\" must be an ISO-8601 date-time").arg(key.toString()).toStdString());
    return value;
}

} // namespace

Track Track::fromJson(const QJsonObject &object)
{
    using namespace platform::json;
    Fields f;
    // The id may be absent or null and then becomes an empty string; a value of another type still
    // goes through requireString. The fields below have no such exception.
    const QJsonValue id = object.value(QLatin1String("id"));
    f.id = (id.isUndefined() || id.isNull()) ? QString() : requireString(object, u"id");
    f.uri = requireString(object, u"uri");
    f.title = requireString(object, u"title");
    f.album = requireString(object, u"album");
    f.albumArtist = requireString(object, u"albumArtist");
    f.discNumber = requireTruncatedInteger(object, u"discNumber");
    f.trackNumber = requireTruncatedInteger(object, u"trackNumber");
    f.albumLength = requireTruncatedInteger(object, u"albumLength");
    f.year = requireTruncatedInteger(object, u"year");
    f.lyrics = requireString(object, u"lyrics");
    f.duration = requireTruncatedInteger(object, u"duration");
    f.bitrate = requireTruncatedInteger(object, u"bitrate");
    f.timestamp = requireDateTime(object, u"timestamp");
    f.artists = requireStringList(object, u"artists");
    f.genres = requireStringList(object, u"genres");
    // Going through the constructor drops names repeated in the JSON, which keeps the rule
    // sameNames depends on.
    return Track(std::move(f));
}

Track Track::fromJsonText(const QByteArray &text)
{
    return fromJson(platform::json::parseObject(text, u"Track"));
}

QString Track::toString() const
{
    const Fields &f = d->f;
    const QString comma = QStringLiteral(", ");
    // Texts are inserted unescaped, so the result is for people to read and cannot be parsed back
    // reliably. An invalid time stamp shows as null, an empty name list as {}.
    return QStringLiteral("Track(id: ") + f.id + comma + QStringLiteral("uri: ") + f.uri + comma
        + QStringLiteral("title: ") + f.title + comma + QStringLiteral("album: ") + f.album + comma
        + QStringLiteral("albumArtist: ") + f.albumArtist + comma + QStringLiteral("discNumber: ")
        + QString::number(f.discNumber) + comma + QStringLiteral("trackNumber: ") + QString::number(f.trackNumber)
        + comma + QStringLiteral("albumLength: ") + QString::number(f.albumLength) + comma
        + QStringLiteral("year: ") + QString::number(f.year) + comma + QStringLiteral("lyrics: ") + f.lyrics + comma
        + QStringLiteral("duration: ") + QString::number(f.duration) + comma + QStringLiteral("bitrate: ")
        + QString::number(f.bitrate) + comma + QStringLiteral("timestamp: ") + debugDateTimeText(f.timestamp)
        + comma + QStringLiteral("artists: ") + setText(f.artists) + comma + QStringLiteral("genres: ")
        + setText(f.genres) + QLatin1Char(')');
}

bool Track::operator==(const Track &other) const
{
    // Copies of one track share a block, so the pointers settle equality without looking at the
    // fields.
    if (d == other.d)
        return true;
    const Fields &a = d->f;
    const Fields &b = other.d->f;
    return a.id == b.id && a.uri == b.uri && a.title == b.title && a.album == b.album
        && a.albumArtist == b.albumArtist && a.discNumber == b.discNumber && a.trackNumber == b.trackNumber
        && a.albumLength == b.albumLength && a.year == b.year && a.lyrics == b.lyrics
        && a.duration == b.duration && a.bitrate == b.bitrate && a.timestamp == b.timestamp
        && sameNames(a.artists, b.artists) && sameNames(a.genres, b.genres);
}

size_t qHash(const Track &track, size_t seed) noexcept
{
    // Kept in step with operator==: names are hashed without regard to order because they compare
    // as sets, and the time stamp by its instant. An invalid one counts as 0, like the epoch;
    // equality still tells the two apart.
    const QDateTime &timestamp = track.timestamp();
    return qHashMulti(seed, int(MediaLibraryItemKind::track), track.id(), track.uri(), track.title(),
                      track.album(), track.albumArtist(), track.discNumber(), track.trackNumber(),
                      track.albumLength(), track.year(), track.lyrics(), track.duration(), track.bitrate(),
                      timestamp.isValid() ? timestamp.toMSecsSinceEpoch() : qint64(0),
                      qHashRangeCommutative(track.artists().cbegin(), track.artists().cend(), 0),
                      qHashRangeCommutative(track.genres().cbegin(), track.genres().cend(), 0));
}

QDebug operator<<(QDebug debug, const Track &track)
{
    // Puts the caller's quoting and spacing settings back on return, since noquote and nospace
    // change the stream itself.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << track.toString();
    return debug;
}

QString limit(const QString &text)
{
    constexpr qsizetype max = 256;
    if (text.size() < max)
        return text;
    qsizetype length = max;
    if (text.at(max - 1).isHighSurrogate() && text.at(max).isLowSurrogate())
        --length;
    return text.left(length);
}

} // namespace medialibrary
