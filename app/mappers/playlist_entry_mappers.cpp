/*
 * Resolves playlist entries to playables and builds their image keys. toPlayables works in two
 * passes, first collecting the hashes for a single store lookup, then building one result per
 * entry; toPlayable is the same path with a list of one. The store is held by reference across the
 * await, so it must outlive the task.
 */
#include "app/mappers/playlist_entry_mappers.h"

#include "app/mappers/track_mappers.h"
#include "medialibrary/playlists/playlists.h"

#include <QSet>

namespace PlaylistEntryMappers {

QString toImageKey(const medialibrary::PlaylistEntry &entry)
{
    const auto text = [](const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); };
    return QStringLiteral("_PlaylistEntry-") + text(entry.uri) + QLatin1Char('-') + text(entry.hash);
}

QCoro::Task<QList<std::optional<Playable>>> toPlayables(medialibrary::Playlists &store,
                                                        QList<medialibrary::PlaylistEntry> entries)
{
    QStringList hashes;
    QSet<QString> seen;
    for (const medialibrary::PlaylistEntry &entry : std::as_const(entries)) {
        // A track listed several times is asked for once; the second pass still gives each of its
        // entries a result.
        if (entry.hash && !seen.contains(*entry.hash)) {
            seen.insert(*entry.hash);
            hashes << *entry.hash;
        }
    }
    QHash<QString, medialibrary::Track> tracks;
    if (!hashes.isEmpty())
        tracks = co_await store.tracksByHashes(hashes);
    QList<std::optional<Playable>> playables;
    playables.reserve(entries.size());
    for (const medialibrary::PlaylistEntry &entry : std::as_const(entries)) {
        // The hash decides when an entry has both values; its address is then only handed to
        // withUri. An unknown hash adds an empty result, which keeps the indexes aligned with the
        // entries.
        if (entry.hash) {
            const auto track = tracks.constFind(*entry.hash);
            if (track == tracks.constEnd())
                playables.append(std::nullopt);
            else
                playables.append(TrackMappers::toPlayable(medialibrary::Playlists::withUri(*track, entry.uri)));
        } else if (entry.uri) {
            playables.append(Playable{*entry.uri, entry.title, {}, {}});
        } else {
            playables.append(std::nullopt);
        }
    }
    co_return playables;
}

QCoro::Task<std::optional<Playable>> toPlayable(medialibrary::Playlists &store, medialibrary::PlaylistEntry entry)
{
    QList<medialibrary::PlaylistEntry> one{std::move(entry)};
    const QList<std::optional<Playable>> playables = co_await toPlayables(store, std::move(one));
    co_return playables.value(0);
}

} // namespace PlaylistEntryMappers
