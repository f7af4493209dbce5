#pragma once

#include "medialibrary/src/models/media_library_item.h"
#include "platform/json.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace medialibrary {

// Thrown when a JSON form cannot be read: a missing or wrongly typed value, a
// number out of range, a time stamp that is not ISO-8601.
using JsonReadError = platform::JsonReadError;

// Keeps the first occurrence of every text, in order.
QStringList uniqueNames(const QStringList &names);

class TrackData;

// A library track. Immutable and implicitly shared: copies are O(1).
class Track : public MediaLibraryItem
{
public:
    struct Fields
    {
        QString id;
        QString uri;
        QString title;
        QString album;
        QString albumArtist;
        qint64 discNumber = 0;
        qint64 trackNumber = 0;
        qint64 albumLength = 0;
        qint64 year = 0;
        QString lyrics;
        qint64 duration = 0;
        qint64 bitrate = 0;
        QDateTime timestamp;
        QStringList artists;
        QStringList genres;
    };

    Track();
    // Repeated artist and genre names are dropped (the first one stays).
    explicit Track(Fields fields);
    Track(const Track &);
    Track(Track &&) noexcept;
    Track &operator=(const Track &);
    Track &operator=(Track &&) noexcept;
    ~Track() override;

    MediaLibraryItemKind kind() const override { return MediaLibraryItemKind::track; }

    const QString &id() const;
    const QString &uri() const;
    const QString &title() const;
    const QString &album() const;
    const QString &albumArtist() const;
    qint64 discNumber() const;
    qint64 trackNumber() const;
    qint64 albumLength() const;
    qint64 year() const;
    const QString &lyrics() const;
    qint64 duration() const;
    qint64 bitrate() const;
    const QDateTime &timestamp() const;
    // Insertion-ordered sets of names.
    const QStringList &artists() const;
    const QStringList &genres() const;

    // A copy of every field, to build a changed track from.
    Fields fields() const;

    // {"id":..,"uri":..,...,"genres":[..]} in field order, compact.
    QString toJson() const;
    // Reads an object of that form. Throws JsonReadError.
    static Track fromJson(const QJsonObject &object);
    // Reads the JSON text of such an object. Throws JsonReadError.
    static Track fromJsonText(const QByteArray &text);

    // "Track(id: , uri: /a.mp3, ...)".
    QString toString() const;

    // All fields equal; names compare as sets; time stamps by instant.
    bool operator==(const Track &other) const;
    bool operator!=(const Track &other) const { return !(*this == other); }

private:
    QSharedDataPointer<TrackData> d;
};

size_t qHash(const Track &track, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const Track &track);

// Cuts a stored text to its first 256 UTF-16 code units; shorter texts stay
// unchanged. A surrogate pair that the cut would split is dropped whole, so
// the result is at most 256 units and never ends in half a character.
QString limit(const QString &text);

} // namespace medialibrary
