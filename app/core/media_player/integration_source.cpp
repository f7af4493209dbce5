/*
 * Wraps a player in callables that share one weak pointer and read it afresh on each call, and
 * supplies the UTC clock.
 */
#include "app/core/media_player/integration_source.h"

#include "app/core/media_player/media_player.h"

#include <QPointer>

IntegrationSource IntegrationSource::of(MediaPlayer &player)
{
    // Turns null when the player is destroyed, so late calls never dereference it.
    QPointer<MediaPlayer> guarded(&player);
    IntegrationSource source;
    source.state = [guarded] { return guarded ? guarded->state() : MediaPlayerState{}; };
    source.current = [guarded] { return guarded ? guarded->current() : std::nullopt; };
    source.unproven = [guarded] { return guarded && guarded->isOpenUnproven(); };
    return source;
}

IntegrationClock systemIntegrationClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}
