/*
 * Computes how the album, artist, genre and track scroll views are laid out: tiles per row, tile
 * size and the label's text role. Inputs travel in one plain struct, so the static getters depend
 * on their argument alone and can be tested without a theme or window. The three grid kinds pass
 * their tile size and span setting through grid(), while tracks fill in a fixed list. The getters
 * without arguments take a fresh snapshot from ScrollViewBuilderInputs::current() and go through
 * forQml(), which turns an exception into a warning and a desktop answer.
 */
#include "app/utils/widgets/scroll_view_builder_helper.h"

#include "app/core/configuration/configuration.h"
#include "app/utils/window/rendering.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcScrollViewHelper, "sonarell.scrollview")

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double smallTile = 142;

// metricsOf() fills this by position, so reordering the fields would swap sizes without a compile
// error.
struct VariantMetrics
{
    double margin;
    double linearTileHeight;
    double albumTileWidth;
    double albumTileHeight;
};

// Throws for tablet and, because the throw stands after the switch, for a value outside the enum
// too.
VariantMetrics metricsOf(LayoutVariant variant)
{
    switch (variant) {
    case LayoutVariant::desktop: return {16, 52, 148, 212};
    case LayoutVariant::mobile: return {8, 72, 168, 240};
    case LayoutVariant::tablet: break;
    }
    throw NotImplementedError("ScrollViewBuilderHelper: the tablet layout is not implemented");
}

QString titleOr(bool title)
{
    return title ? QStringLiteral("titleLarge") : QStringLiteral("bodyLarge");
}

// On desktop the setting is ignored and the span stays empty, so the view fits its own columns. On
// mobile a resulting span of 1, chosen or computed, replaces the tile size with an unbounded row
// 72 high.
ScrollViewBuilderHelperData grid(const ScrollViewBuilderInputs &inputs, int setting, double tileWidth,
                                 double tileHeight, QString labelStyle)
{
    const VariantMetrics metrics = metricsOf(inputs.variant);
    ScrollViewBuilderHelperData data;
    data.labelStyle = std::move(labelStyle);
    if (inputs.variant == LayoutVariant::mobile)
        data.span = ScrollViewBuilderHelper::mobileSpan(setting, inputs.screenWidth, tileWidth, metrics.margin);
    // Needs the span set above; an empty span does not equal 1, so desktop takes the tile branch.
    if (data.isList()) {
        data.itemWidth = infinity;
        data.itemHeight = metrics.linearTileHeight;
    } else {
        data.itemWidth = tileWidth;
        data.itemHeight = tileHeight;
    }
    return data;
}

// Only the variant changes for the second attempt, so sort orders, spans and width stay as read.
// That attempt runs outside the try block: an exception from it would reach the caller.
template <typename Getter>
ScrollViewBuilderHelperData forQml(const char *name, Getter getter)
{
    ScrollViewBuilderInputs inputs = ScrollViewBuilderInputs::current();
    try {
        return getter(inputs);
    } catch (const std::exception &error) {
        qCWarning(lcScrollViewHelper).noquote() << name << ":" << error.what() << "- using the desktop layout";
        inputs.variant = LayoutVariant::desktop;
        return getter(inputs);
    }
}

} // namespace

ScrollViewBuilderInputs ScrollViewBuilderInputs::current()
{
    ScrollViewBuilderInputs inputs;
    const std::optional<LayoutVariant> variant = rendering::layoutVariant();
    // A theme without a variant is no known layout; tablet stands for it.
    inputs.variant = variant.value_or(LayoutVariant::tablet);
    if (Configuration::hasInstance()) {
        const Configuration &settings = Configuration::instance();
        inputs.albumSortType = settings.mediaLibraryAlbumSortType();
        inputs.artistSortType = settings.mediaLibraryArtistSortType();
        inputs.genreSortType = settings.mediaLibraryGenreSortType();
        inputs.trackSortType = settings.mediaLibraryTrackSortType();
        inputs.albumGridSpan = settings.mobileMediaLibraryAlbumGridSpan();
        inputs.artistGridSpan = settings.mobileMediaLibraryArtistGridSpan();
        inputs.genreGridSpan = settings.mobileMediaLibraryGenreGridSpan();
    }
    // The width comes from the focused window, else the first visible top-level window, else the
    // primary screen. With none of them it stays 0, which mobileSpan() turns into one column.
    const QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (const QWindow *candidate : windows) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    if (window)
        inputs.screenWidth = window->width();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        inputs.screenWidth = screen->size().width();
    return inputs;
}

int ScrollViewBuilderHelper::mobileSpan(int setting, double screenWidth, double tileWidth, double margin)
{
    if (setting < 0)
        return 1;
    if (setting > 0)
        return setting;
    // n tiles need n + 1 margins, hence one margin off the width first: 400 wide with tiles of 142
    // and margin 8 gives 392 / 150 = 2.61, so 2.
    const double fitting = std::floor((screenWidth - margin) / (tileWidth + margin));
    if (!std::isfinite(fitting) || fitting < 1)
        return 1;
    // The cap keeps the conversion within int, where a larger double would be undefined behaviour.
    return int(std::min<double>(fitting, 1000));
}

ScrollViewBuilderHelper &ScrollViewBuilderHelper::instance()
{
    static ScrollViewBuilderHelper *helper = new ScrollViewBuilderHelper; // lives until the process ends
    return *helper;
}

ScrollViewBuilderHelper *ScrollViewBuilderHelper::create(QQmlEngine *, QJSEngine *)
{
    ScrollViewBuilderHelper *helper = &instance();
    // Without this the QML engine could delete the shared object on its own shutdown and leave
    // instance() with a dangling pointer.
    QJSEngine::setObjectOwnership(helper, QJSEngine::CppOwnership);
    return helper;
}

ScrollViewBuilderHelperData ScrollViewBuilderHelper::album(const ScrollViewBuilderInputs &inputs)
{
    using medialibrary::AlbumSortType;
    const VariantMetrics metrics = metricsOf(inputs.variant);
    const bool title = inputs.albumSortType == AlbumSortType::album || inputs.albumSortType == AlbumSortType::albumArtist;
    return grid(inputs, inputs.albumGridSpan, metrics.albumTileWidth, metrics.albumTileHeight, titleOr(title));
}

// The tile is 142 by 178 on desktop and mobile alike; tablet still throws, since grid() looks up
// the metrics first.
ScrollViewBuilderHelperData ScrollViewBuilderHelper::artist(const ScrollViewBuilderInputs &inputs)
{
    const bool title = inputs.artistSortType == medialibrary::ArtistSortType::artist;
    return grid(inputs, inputs.artistGridSpan, smallTile, 178, titleOr(title));
}

ScrollViewBuilderHelperData ScrollViewBuilderHelper::genre(const ScrollViewBuilderInputs &inputs)
{
    const bool title = inputs.genreSortType == medialibrary::GenreSortType::genre;
    return grid(inputs, inputs.genreGridSpan, smallTile, smallTile, titleOr(title));
}

// A list in both supported variants; no span setting is read.
ScrollViewBuilderHelperData ScrollViewBuilderHelper::track(const ScrollViewBuilderInputs &inputs)
{
    const VariantMetrics metrics = metricsOf(inputs.variant);
    ScrollViewBuilderHelperData data;
    data.span = 1;
    data.itemWidth = infinity;
    data.itemHeight = metrics.linearTileHeight;
    data.labelStyle = titleOr(inputs.trackSortType == medialibrary::TrackSortType::title);
    return data;
}

// The lambda passes inputs and so picks the static overload, not this method again.
ScrollViewBuilderHelperData ScrollViewBuilderHelper::album() const
{
    return forQml("album", [](const ScrollViewBuilderInputs &inputs) { return album(inputs); });
}

ScrollViewBuilderHelperData ScrollViewBuilderHelper::artist() const
{
    return forQml("artist", [](const ScrollViewBuilderInputs &inputs) { return artist(inputs); });
}

ScrollViewBuilderHelperData ScrollViewBuilderHelper::genre() const
{
    return forQml("genre", [](const ScrollViewBuilderInputs &inputs) { return genre(inputs); });
}

ScrollViewBuilderHelperData ScrollViewBuilderHelper::track() const
{
    return forQml("track", [](const ScrollViewBuilderInputs &inputs) { return track(inputs); });
}
