/*
 * Gives text, hashes and display titles for the playlist types declared in the header. The hashes
 * cover the same fields that the types' operator== compares, so a field added to one has to be
 * considered for the other.
 */
#include "medialibrary/playlists/playlist.h"

#include "medialibrary/src/models/track.h"

#include <QStringList>

namespace medialibrary {

namespace {

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

QString Playlist::toString() const
{
    return QStringLiteral("Playlist(id: %1, name: %2, timestamp: %3)")
        .arg(QString::number(id), name, timestamp.toString(Qt::ISODateWithMs));
}

size_t qHash(const Playlist &playlist, size_t seed)
{
    return qHashMulti(seed, int(MediaLibraryItemKind::playlist), playlist.id, playlist.name,
                      playlist.timestamp.toMSecsSinceEpoch());
}

QString PlaylistEntry::toString() const
{
    return QStringLiteral("PlaylistEntry(id: %1, uri: %2, hash: %3, title: %4, timestamp: %5)")
        .arg(QString::number(id), optionalText(uri), optionalText(hash), title,
             timestamp.toString(Qt::ISODateWithMs));
}

size_t qHash(const PlaylistEntry &entry, size_t seed)
{
    // An absent value and the text "null" give the same optionalText(), so has_value() goes in as
    // well to tell them apart.
    return qHashMulti(seed, QStringLiteral("PlaylistEntry"), entry.id, optionalText(entry.uri),
                      entry.uri.has_value(), optionalText(entry.hash), entry.hash.has_value(), entry.title,
                      entry.timestamp.toMSecsSinceEpoch());
}

QString playlistEntryTitle(const Track &track)
{
    QStringList parts;
    if (!track.title().isEmpty())
        parts << track.title();
    // An empty list joins to an empty text, so a track without artists adds no part and no
    // trailing bullet.
    const QString artists = track.artists().join(QStringLiteral(", "));
    if (!artists.isEmpty())
        parts << artists;
    return parts.join(QStringLiteral(" \u2022 "));
}

} // namespace medialibrary
