#pragma once

#include "app/models/media_player_state.h"
#include "app/models/playable.h"

#include <QDateTime>

#include <functional>
#include <optional>

class MediaPlayer;

// What an integration reads of its coordinator: the published state and the
// current item, read when its work runs. Tests put a stand-in here.
struct IntegrationSource
{
    std::function<MediaPlayerState()> state;
    std::function<std::optional<Playable>()> current;
    // Whether what is current was just opened and has not played yet
    // (MediaPlayer::isOpenUnproven()); unset: never.
    std::function<bool()> unproven = {};

    // The coordinator's own state and current item; the default state and no
    // item once it is gone.
    static IntegrationSource of(MediaPlayer &player);
};

// The wall clock of the integrations (now); tests set the time.
using IntegrationClock = std::function<QDateTime()>;
IntegrationClock systemIntegrationClock();
