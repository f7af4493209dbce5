#include "app/core/media_player/history_integration.h"

#include "app/core/media_library/application_media_library.h"
#include "app/mappers/playable_extensions.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "platform/async.h"

MediaPlayer::Integration HistoryPlaylistIntegration::integration()
{
    MediaPlayer::Integration integration;
    integration.name = QStringLiteral("HistoryPlaylist");
    integration.start = [](MediaPlayer &player) -> QCoro::Task<> {
        auto *history = new HistoryPlaylistIntegration(IntegrationSource::of(player), applicationLibrary(), &player);
        QObject::connect(&player, &MediaPlayer::stateChanged, history, &HistoryPlaylistIntegration::listener);
        return history->ensureInitializedHistoryPlaylist();
    };
    return integration;
}

HistoryPlaylistIntegration::LibraryGetter HistoryPlaylistIntegration::applicationLibrary()
{
    return []() -> medialibrary::FileSystemMediaLibrary * {
        return ApplicationMediaLibrary::isInitialized() ? &ApplicationMediaLibrary::instance() : nullptr;
    };
}

HistoryPlaylistIntegration::HistoryPlaylistIntegration(IntegrationSource source, LibraryGetter library,
                                                       QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_library(std::move(library))
{
}

QCoro::Task<> HistoryPlaylistIntegration::ensureInitializedHistoryPlaylist()
{
    co_return;
}

void HistoryPlaylistIntegration::listener()
{
    auto locked = [](HistoryPlaylistIntegration *self, MediaPlayerState state,
                     std::optional<Playable> current) -> QCoro::Task<> {
        auto guard = co_await self->m_lock.lock();
        co_await self->add(std::move(state), std::move(current));
    };
    platform::runDetached(locked(this, m_source.state(), m_source.current()), QStringLiteral("HistoryPlaylist"));
}

QCoro::Task<> HistoryPlaylistIntegration::add(MediaPlayerState state, std::optional<Playable> current)
{
    if (state.playables.isEmpty())
        co_return;
    // An item enters the history when it plays, not when a saved queue is
    // merely restored.
    if (!state.playing)
        co_return;
    if (!current || current == m_lastAdded)
        co_return;
    m_lastAdded = current;

    medialibrary::FileSystemMediaLibrary *library = m_library ? m_library() : nullptr;
    if (!library)
        throw std::runtime_error("HistoryPlaylist: there is no media library");
    const QString uri = current->uri;
    const bool stored = co_await library->database().contains(uri);
    library = m_library ? m_library() : nullptr; // it may have gone meanwhile
    if (!library)
        co_return;
    medialibrary::Playlists::EntrySource entry;
    const std::optional<medialibrary::Track> track =
        stored ? library->lookupTrack(medialibrary::TrackLookupKey{uri}) : std::nullopt;
    if (track) {
        entry.track = track;
    } else {
        entry.uri = uri;
        entry.title = PlayableExtensions::playlistEntryTitle(*current);
    }
    co_await library->playlists().addToHistory(std::move(entry));
    emit added(*current);
}
