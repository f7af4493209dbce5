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
    // Only what the addition needs is read here: a copy of the state would
    // hold its queue (a library mix of 100,000 items) until the addition ran.
    {
        const MediaPlayerState state = m_source.state();
        // An item enters the history when it plays, not when a saved queue
        // is merely restored.
        if (state.playables.isEmpty() || !state.playing)
            return;
    }
    // An item just opened enters it once it has started playing: one
    // that the player rejects (no audio, an address where nothing answers)
    // never played. (The coordinator notifies again when that is known.)
    if (m_source.unproven && m_source.unproven())
        return;
    std::optional<Playable> current = m_source.current();
    if (!current || current == m_lastTaken)
        return;
    m_lastTaken = current;
    m_waiting.removeAll(*current);
    m_waiting.append(std::move(*current));
    // Older items would fall off the end of the History anyway.
    if (m_waiting.size() > medialibrary::Playlists::historyLimit)
        m_waiting.remove(0, m_waiting.size() - medialibrary::Playlists::historyLimit);
    if (m_lock.isLocked())
        return; // the running addition takes it next
    platform::runDetached(addWaiting(), QStringLiteral("HistoryPlaylist"));
}

QCoro::Task<> HistoryPlaylistIntegration::addWaiting()
{
    // Lives as long as its coordinator, which outlives its work.
    auto guard = co_await m_lock.lock();
    while (!m_waiting.isEmpty()) {
        Playable next = m_waiting.takeFirst();
        try {
            co_await add(std::move(next));
        } catch (...) {
            platform::printError(QStringLiteral("HistoryPlaylist"), std::current_exception());
        }
    }
}

QCoro::Task<> HistoryPlaylistIntegration::add(Playable current)
{
    medialibrary::FileSystemMediaLibrary *library = m_library ? m_library() : nullptr;
    if (!library)
        throw std::runtime_error("HistoryPlaylist: there is no media library");
    const QString uri = current.uri;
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
        entry.title = PlayableExtensions::playlistEntryTitle(current);
    }
    co_await library->playlists().addToHistory(std::move(entry));
    emit added(current);
}
