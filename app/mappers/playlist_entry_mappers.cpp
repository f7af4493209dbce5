#include "app/mappers/playlist_entry_mappers.h"

namespace PlaylistEntryMappers {

QString toImageKey(const medialibrary::PlaylistEntry &entry)
{
    const auto text = [](const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); };
    return QStringLiteral("_PlaylistEntry-") + text(entry.uri) + QLatin1Char('-') + text(entry.hash);
}

} // namespace PlaylistEntryMappers
