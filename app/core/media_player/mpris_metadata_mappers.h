#pragma once

#include "app/models/media_player_state.h"
#include "app/models/playable.h"
#include "mpris/mpris_metadata.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace PlayableMappers {

// Finds the cover file of an address: a file URL, or none.
using CoverResolver = std::function<QCoro::Task<std::optional<QUrl>>(QString uri)>;
// The cover of an address as the integrations publish it: the resolver
// installed with setDefaultCoverResolver (the interface's cover look-up, so
// that the art is the file the views show), asked when the cover is needed;
// without one, the library's cached cover of the address (no folder-picture
// fallback), none before the library is ready.
CoverResolver defaultCoverResolver();
// Installs the resolver behind defaultCoverResolver(); an empty function
// restores the library's.
void setDefaultCoverResolver(CoverResolver resolve);

// The playable's address as a URL: a local path becomes a file URL, an
// address with a scheme stays as given.
QUrl toUrl(const QString &uri);

// The description of the item for the media-player service: its address,
// the state's duration as length (left out while it is not known, zero),
// the first description line as album, the artists, the title, and the
// cover file's URL as art. Fails when resolving the cover fails.
QCoro::Task<MPRISMetadata> toMPRISMetadata(Playable playable, MediaPlayerState state,
                                           CoverResolver resolve = defaultCoverResolver());
// The same without art, at once.
MPRISMetadata toMPRISMetadataWithoutArt(const Playable &playable, const MediaPlayerState &state);

} // namespace PlayableMappers
