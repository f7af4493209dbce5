#pragma once

// What the now-playing view tests share beyond the coordinator's set-up: the
// cover look-ups over the scanned library, and queue items that carry the
// library's artists.

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/mappers/track_mappers.h"
#include "testing/library_covers.h"

#include <QQmlEngine>
#include <QUrl>

namespace nowplayingtest {

// Covers come from the test library; a track without a picture shows the
// library's default one.
inline void installCovers(QQmlEngine *engine)
{
    testsupport::useLibraryCovers(engine);
}

// The queue items of the letters' files as the library knows them: title
// and artists from their tags.
inline QList<Playable> taggedPlayables(const mediaplayertest::Environment &env, const QString &letters)
{
    QList<Playable> out;
    const QList<medialibrary::Track> &tracks = ApplicationMediaLibrary::instance().tracks();
    for (QChar letter : letters) {
        const QString file = env.files.value(letter);
        for (const medialibrary::Track &track : tracks) {
            if (track.uri() == file || QUrl(track.uri()).toLocalFile() == file) {
                out << TrackMappers::toPlayable(track);
                break;
            }
        }
    }
    return out;
}

} // namespace nowplayingtest
