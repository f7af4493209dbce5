#include "app/ui/media_library/playlists/playlist_palette.h"

#include "app/mappers/playlist_entry_mappers.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/covers/palette_generator.h"
#include "app/utils/window/rendering.h"
#include "platform/async.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcPlaylistPalette, "sonarell.playlists.palette")
} // namespace

namespace PlaylistPalette {

namespace {
QCoro::Task<std::optional<QList<QColor>>> coverColours(medialibrary::PlaylistEntry entry)
{
    CoverResolver &covers = CoverResolver::instance();
    covers.cover(nullptr, &entry);
    const QString file = co_await covers.resolveFile(PlaylistEntryMappers::toImageKey(entry));
    const PaletteGenerator palette = co_await PaletteGenerator::fromFile(file, kTimeout);
    QList<QColor> colors = palette.colors();
    if (colors.isEmpty())
        co_return std::nullopt;
    co_return colors;
}
} // namespace

QCoro::Task<std::optional<QList<QColor>>> colours(QList<medialibrary::PlaylistEntry> entries)
{
    // An empty playlist has no colours: the page keeps the theme's.
    if (!rendering::isMaterial2() || entries.isEmpty())
        co_return std::nullopt;
    try {
        auto task = coverColours(entries.first());
        std::optional<QList<QColor>> colors = co_await platform::withTimeout(std::move(task), kTimeout);
        co_return colors;
    } catch (const platform::TimeoutError &) {
        // A slow cover (a busy machine, a slow disk) is no fault: the
        // theme's colours.
        qCInfo(lcPlaylistPalette).noquote()
            << QStringLiteral("PlaylistItem: palette: the cover took longer than %1 ms; the page opens without its colours")
                   .arg(kTimeout.count());
    } catch (const std::exception &error) {
        // A cover that cannot be read or is slow: the theme's colours, one line.
        platform::printWarning(lcPlaylistPalette(), QStringLiteral("PlaylistItem: palette"), error);
    }
    co_return std::nullopt;
}

} // namespace PlaylistPalette
