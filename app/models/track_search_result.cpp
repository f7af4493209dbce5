/*
 * Converts a track search result to and from JSON, and to tag properties, readable text and a
 * hash. The key table and fields() list the same slots in the same order and the conversions pair
 * them by index, so adding or moving a field means changing the table, the struct, fromJson() and
 * toString() together. A reply body goes through trackSearchResultsFromJson(), which hands its
 * elements to fromJson() one by one.
 */
#include "app/models/track_search_result.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

const std::array<QString, 11> TrackSearchResult::keys = {
    QStringLiteral("TITLE"),       QStringLiteral("ARTIST"),  QStringLiteral("ALBUM"),
    QStringLiteral("ALBUMARTIST"), QStringLiteral("DATE"),    QStringLiteral("GENRE"),
    QStringLiteral("TRACKNUMBER"), QStringLiteral("DISCNUMBER"), QStringLiteral("COMMENT"),
    QStringLiteral("LYRICS"),      QStringLiteral("COVER")};

std::array<std::optional<QString>, 11> TrackSearchResult::fields() const
{
    return {title, artist, album, albumArtist, date, genre, trackNumber, discNumber, comment, lyrics, cover};
}

TrackSearchResult TrackSearchResult::fromJson(const QJsonObject &object)
{
    std::array<std::optional<QString>, 11> values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QJsonValue value = object.value(keys[i]);
        // value() gives Undefined for a missing key, so a missing key and an explicit null both
        // leave the slot empty. An empty text is kept as present; properties() is what drops it
        // later.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            throw std::runtime_error("TrackSearchResult: " + keys[i].toStdString() + " is not a text");
        values[i] = value.toString();
    }
    // Filled by position: values[3] becomes albumArtist because that is the fourth member. The
    // members share one type, so the compiler would not notice a swapped pair.
    return {values[0], values[1], values[2], values[3], values[4], values[5],
            values[6], values[7], values[8], values[9], values[10]};
}

QJsonObject TrackSearchResult::toJson() const
{
    QJsonObject object;
    const auto values = fields();
    for (std::size_t i = 0; i < keys.size(); ++i)
        object.insert(keys[i], values[i] ? QJsonValue(*values[i]) : QJsonValue(QJsonValue::Null));
    return object;
}

// Built by hand because QJsonObject keeps its keys sorted, which would lose the field order.
QByteArray TrackSearchResult::toJsonText() const
{
    QString out = QStringLiteral("{");
    const auto values = fields();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += u',';
        platform::json::appendString(out, keys[i]);
        out += u':';
        if (values[i])
            platform::json::appendString(out, *values[i]);
        else
            out += QStringLiteral("null");
    }
    out += u'}';
    return out.toUtf8();
}

QList<std::pair<QString, QString>> TrackSearchResult::properties() const
{
    QList<std::pair<QString, QString>> list;
    const auto values = fields();
    // Stops one short of the end: with eleven keys, i runs from 0 to 9 and slot 10, "COVER", is
    // left out. This relies on "COVER" staying last.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (values[i] && !values[i]->isEmpty())
            list.append({keys[i], *values[i]});
    }
    return list;
}

QString TrackSearchResult::toString() const
{
    static const char *names[] = {"title", "artist", "album", "albumArtist", "date", "genre",
                                  "trackNumber", "discNumber", "comment", "lyrics", "cover"};
    QString out = QStringLiteral("TrackSearchResult(");
    const auto values = fields();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += QLatin1String(names[i]) + QStringLiteral(": ") + (values[i] ? *values[i] : QStringLiteral("null"));
    }
    return out + u')';
}

QList<TrackSearchResult> trackSearchResultsFromJson(const QByteArray &body)
{
    const QJsonArray array = platform::json::parseArray(body, u"track search reply");
    QList<TrackSearchResult> results;
    for (const QJsonValue &element : array) {
        // One bad element rejects the whole reply; the results gathered so far are dropped with
        // the exception.
        if (!element.isObject())
            throw std::runtime_error("track search reply: an element is not an object");
        results.append(TrackSearchResult::fromJson(element.toObject()));
    }
    return results;
}

size_t qHash(const TrackSearchResult &result, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, QStringLiteral("TrackSearchResult"));
    // An absent field is hashed as a placeholder text, so it normally differs from an empty one,
    // as it does for operator==. A field that really holds the placeholder only costs a collision.
    for (const auto &value : result.fields())
        seed = combine(seed, value ? *value : QStringLiteral("\\0"));
    return seed;
}
