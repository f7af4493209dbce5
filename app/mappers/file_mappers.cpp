/*
 * Builds a playable from the path text alone: "/music/a/../b.mp3" becomes uri "/music/b.mp3" with
 * title "b.mp3".
 */
#include "app/mappers/file_mappers.h"

#include <QDir>
#include <QFileInfo>

namespace FileMappers {

Playable toPlayable(const QString &path)
{
    const QString normalized = QDir::cleanPath(path);
    return Playable{.uri = normalized, .title = QFileInfo(normalized).fileName(), .subtitle = {}, .description = {}};
}

} // namespace FileMappers
