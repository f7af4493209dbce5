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
// plays (a restored queue that is never played adds nothing; an item just
// opened once it has started playing, so one the player rejects is never
// added), and again when
// another item plays or the current one changes (its tags were read). Library
// tracks are stored as tracks, anything else by address and a title of the
// item's title and artists. Additions run one at a time, in order, under its
// own lock. Lives as a child of its coordinator.
//
// The listener keeps only the items waiting to be added, never the state it
// was notified of: a notification whose item is the one last taken (a
// position tick) costs nothing, an item already waiting moves to the end
// instead of waiting twice (the store keeps an item once, on top), and no
// more items wait than the History keeps.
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
    bool isBusy() const { return m_lock.isLocked() || m_lock.waiting() > 0 || !m_waiting.isEmpty(); }
    // The items waiting for their addition.
    qsizetype waitingAdditions() const { return m_waiting.size(); }

signals:
    // An item was handed to the store.
    void added(const Playable &playable);

private:
    QCoro::Task<> addWaiting();
    QCoro::Task<> add(Playable current);

    IntegrationSource m_source;
    LibraryGetter m_library;
    platform::AsyncMutex m_lock;
    // The item last handed on to be added.
    std::optional<Playable> m_lastTaken;
    // Items to add, oldest first.
    QList<Playable> m_waiting;
};
