#pragma once

// Internals shared by the files of the media player.

#include "app/core/media_player/media_player.h"
#include "app/models/playable.h"
#include "player/models/media.h"

#include <QList>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMediaPlayer)

namespace mediaplayer::detail {

// The engine item of a queue item: its address, with the playable's fields
// as extras ({uri, title, subtitle, description}, the playable's JSON form
// as a map), built without a JSON round trip.
player::Media toMedia(const Playable &playable);
// The engine items of queue items, in order; their extras read the playables
// in one block shared by all of them.
QList<player::Media> toMedias(const QList<Playable> &playables);
// The queue item of an engine item: the playable in its extras, or, for an
// address that carries none (an entry libmpv found inside a playlist file),
// a plain playable of that address titled with its last path segment.
Playable toQueuePlayable(const player::Media &media);
// Every item's queue playable, in order; runs on a worker thread.
QList<Playable> toQueuePlayables(const QList<player::Media> &medias);
// Whether the queue and the engine's items differ: other lengths, or another
// address at some position.
bool differs(const QList<Playable> &playables, const QList<player::Media> &medias);

// Throws std::invalid_argument naming the operation when value is not finite.
void requireFinite(const char *operation, double value);

} // namespace mediaplayer::detail

// Marks the engine player as being (re)built: operations wait until the last
// scope ends, then the waiting ones go on.
class MediaPlayer::RebuildScope
{
public:
    explicit RebuildScope(MediaPlayer &player);
    ~RebuildScope();
    RebuildScope(const RebuildScope &) = delete;
    RebuildScope &operator=(const RebuildScope &) = delete;

private:
    MediaPlayer &m_player;
};

// Marks a queue operation whose engine calls are running: playlist events
// wait until the last such scope ends, by which time each operation has
// noted the mix offset of the playlists it made.
class MediaPlayer::QueueChangeScope
{
public:
    explicit QueueChangeScope(MediaPlayer &player);
    ~QueueChangeScope();
    QueueChangeScope(const QueueChangeScope &) = delete;
    QueueChangeScope &operator=(const QueueChangeScope &) = delete;

private:
    MediaPlayer &m_player;
};
