#pragma once

#include "app/core/media_player/integration_source.h"
#include "app/core/media_player/media_player.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace medialibrary {
class FileSystemMediaLibrary;
}

// Adds the items that play to the built-in "History" playlist: once an item
// plays (a restored queue that is never played adds nothing), and again when
// another item plays or the current one changes (its tags were read). Library
// tracks are stored as tracks, anything else by address and a title of the
// item's title and artists. Additions run one at a time, in order, under its
// own lock. Lives as a child of its coordinator.
class HistoryPlaylistIntegration : public QObject
{
    Q_OBJECT

public:
    using LibraryGetter = std::function<medialibrary::FileSystemMediaLibrary *()>;

    // The coordinator integration that makes one for the coordinator it is
    // started with.
    static MediaPlayer::Integration integration();
    // The application library, while there is one.
    static LibraryGetter applicationLibrary();

    HistoryPlaylistIntegration(IntegrationSource source, LibraryGetter library, QObject *parent = nullptr);

    // Start-up: nothing to prepare; the coordinator's notifications reach
    // listener() from now on.
    QCoro::Task<> ensureInitializedHistoryPlaylist();
    // The change listener: queues one addition of the state and current item
    // of this notification, and returns.
    void listener();
    // Whether an addition runs or waits.
    bool isBusy() const { return m_lock.isLocked() || m_lock.waiting() > 0; }

signals:
    // An item was handed to the store.
    void added(const Playable &playable);

private:
    QCoro::Task<> add(MediaPlayerState state, std::optional<Playable> current);

    IntegrationSource m_source;
    LibraryGetter m_library;
    platform::AsyncMutex m_lock;
    std::optional<Playable> m_lastAdded;
};
