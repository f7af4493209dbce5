/*
 * Gives QML one shared object for the now-playing views: settings, colours, likes and the texts
 * and numbers of the controls. Most calculations are handed to the nowplaying rules after the QML
 * values are turned into C++ ones. Three bar settings are cached in members and refreshed by
 * settingsStored(), while the lyrics and carousel settings are read from Configuration at each
 * call. Writes and dialogs are started as detached tasks, so the calls from QML return without
 * waiting for them.
 */
#include "app/ui/now_playing/now_playing.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "medialibrary/playlists/playlists.h"
#include "app/localization/localization.h"
#include "app/models/playable.h"
#include "app/state/theme_notifier.h"
#include "app/ui/now_playing/now_playing_rules.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/rendering.h"
#include "layouts/src/theme/surface_tint.h"
#include "layouts/src/theme/theme.h"
#include "platform/async.h"

#include <cmath>

#include <QFontDatabase>
#include <QJsonObject>
#include <QQmlEngine>
#include <QtDebug>

namespace {

// The names are the ones QML passes to filterField() and commitField(). An unknown name gives no
// field, which these turn into an empty string and an invalid value.
std::optional<nowplaying::PanelField> panelField(const QString &field)
{
    if (field == QLatin1String("speed"))
        return nowplaying::PanelField::speed();
    if (field == QLatin1String("pitch"))
        return nowplaying::PanelField::pitch();
    if (field == QLatin1String("volume"))
        return nowplaying::PanelField::volumeBoost();
    if (field == QLatin1String("preamp"))
        return nowplaying::PanelField::preamp();
    return std::nullopt;
}

// Start and end are taken as left and right, whatever the direction of the text.
int textAlignment(LyricsTextAlign align)
{
    switch (align) {
    case LyricsTextAlign::right:
    case LyricsTextAlign::end:
        return Qt::AlignRight;
    case LyricsTextAlign::center:
        return Qt::AlignHCenter;
    case LyricsTextAlign::justify:
        return Qt::AlignJustify;
    case LyricsTextAlign::left:
    case LyricsTextAlign::start:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

NowPlaying::NowPlaying()
{
    // Without a Configuration the members keep their initial values, so the object also works on
    // its own.
    if (Configuration::hasInstance()) {
        const Configuration &configuration = Configuration::instance();
        m_colorPalette = configuration.desktopNowPlayingBarColorPalette();
        m_audioFormat = configuration.nowPlayingAudioFormat();
        m_ripple = configuration.mobileNowPlayingRipple();
    }
    if (ThemeNotifier *themes = ThemeNotifier::instance()) {
        m_darkTheme = themes->darkTheme();
        // With this as the context object, the connection ends when either side is destroyed.
        connect(themes, &ThemeNotifier::darkThemeChanged, this, [this, themes] { setDarkTheme(themes->darkTheme()); });
    }
}

void NowPlaying::setDarkTheme(Theme *theme)
{
    if (m_darkTheme == theme)
        return;
    m_darkTheme = theme;
    emit darkThemeChanged();
}

// The member answers when there is no Configuration, so a choice made through storeCarousel()
// still holds for the life of this object.
int NowPlaying::storedCarousel() const
{
    return Configuration::hasInstance() ? Configuration::instance().desktopNowPlayingCarousel() : m_carousel;
}

void NowPlaying::storeCarousel(int index)
{
    m_carousel = index;
    if (!Configuration::hasInstance())
        return;
    ConfigurationChanges changes;
    changes.desktopNowPlayingCarousel = index;
    // The write is not awaited, so storedCarousel() may be asked before it has finished.
    platform::runDetached(Configuration::instance().set(std::move(changes)),
                          QStringLiteral("storing DESKTOP_NOW_PLAYING_CAROUSEL"));
}

// Works like storedCarousel(): the stored setting comes first, and the member stands in when there
// is no Configuration.
bool NowPlaying::storedLyrics() const
{
    return Configuration::hasInstance() ? Configuration::instance().desktopNowPlayingLyrics() : m_lyrics;
}

void NowPlaying::storeLyrics(bool lyrics)
{
    m_lyrics = lyrics;
    if (!Configuration::hasInstance())
        return;
    ConfigurationChanges changes;
    changes.desktopNowPlayingLyrics = lyrics;
    platform::runDetached(Configuration::instance().set(std::move(changes)),
                          QStringLiteral("storing DESKTOP_NOW_PLAYING_LYRICS"));
}

QVariantMap NowPlaying::lyricsViewSettings() const
{
    QString family;
    // These values apply when there is no Configuration; otherwise all of them are overwritten
    // below.
    double focusedSize = 64.0, focusedHeight = 1.2, unfocusedSize = 28.0, unfocusedHeight = 1.2;
    LyricsTextAlign align = LyricsTextAlign::start;
    if (Configuration::hasInstance()) {
        const Configuration &configuration = Configuration::instance();
        family = configuration.lyricsViewFontFamily();
        focusedSize = configuration.lyricsViewFocusedFontSize();
        focusedHeight = configuration.lyricsViewFocusedLineHeight();
        unfocusedSize = configuration.lyricsViewUnfocusedFontSize();
        unfocusedHeight = configuration.lyricsViewUnfocusedLineHeight();
        align = configuration.lyricsViewTextAlign();
    }
    return {{QStringLiteral("fontFamily"), family},
            {QStringLiteral("focusedFontSize"), focusedSize},
            {QStringLiteral("focusedLineHeight"), focusedHeight},
            {QStringLiteral("unfocusedFontSize"), unfocusedSize},
            {QStringLiteral("unfocusedLineHeight"), unfocusedHeight},
            {QStringLiteral("textAlign"), textAlignment(align)}};
}

// The three setters signal real changes only. The lyrics settings have no cached copy to compare
// with, so their signal goes out each time and lyricsViewSettings() is read afresh.
void NowPlaying::settingsStored()
{
    if (Configuration::hasInstance()) {
        const Configuration &configuration = Configuration::instance();
        setDesktopNowPlayingBarColorPalette(configuration.desktopNowPlayingBarColorPalette());
        setNowPlayingAudioFormat(configuration.nowPlayingAudioFormat());
        setMobileNowPlayingRipple(configuration.mobileNowPlayingRipple());
    }
    emit lyricsViewSettingsChanged();
}

// Matches without regard to case and returns the family in the font database's own spelling.
// Nothing is loaded from a file; an empty result means the name is blank or not installed.
QString NowPlaying::loadFontFamily(const QString &name) const
{
    if (name.trimmed().isEmpty())
        return {};
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    return {};
}

// The rule picks the background colours first and each result then goes through lyricsBackdrop(),
// so the contrast adjustment applies to the colours that are really shown.
QVariantList NowPlaying::backgroundColors(const QVariantList &palette) const
{
    QList<QColor> colors;
    for (const QVariant &value : palette)
        colors << value.value<QColor>();
    QVariantList out;
    for (const QColor &color : nowplaying::backgroundColors(colors))
        out << lyricsBackdrop(color);
    return out;
}

int NowPlaying::carouselItemCount(int assets, int files) const
{
    return nowplaying::carouselItemCount(assets, files);
}

int NowPlaying::carouselPage(double index, int count) const
{
    // Converting NaN or infinity to an integer is undefined in C++, so such an index becomes page
    // 0. A finite one loses its fraction: 2.7 is passed on as 2.
    if (!std::isfinite(index))
        return 0;
    return nowplaying::carouselPage(qint64(index), count);
}

QVariantMap NowPlaying::carouselPageOf(int page, int assets, int files) const
{
    // Indexed by the kind of the page, so the names must stay in the order of that enumeration's
    // values.
    static const char *const kinds[] = {"gradient", "colour", "asset", "file", "empty"};
    const nowplaying::CarouselPage shown = nowplaying::carouselPageOf(page, assets, files);
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[shown.kind])},
            {QStringLiteral("position"), shown.position}};
}

QUrl NowPlaying::visualUrl(const QString &path, bool asset) const
{
    if (path.isEmpty())
        return {};
    // The resource path is appended after the slash, so it is expected without a leading one.
    // fromLocalFile() takes care of characters in a file name that have a meaning in a URL.
    return asset ? QUrl(QStringLiteral("qrc:/") + path) : QUrl::fromLocalFile(path);
}

QString NowPlaying::decimalField(double value) const
{
    return nowplaying::decimalField(value);
}

QString NowPlaying::volumeField(double value) const
{
    return nowplaying::volumeField(value);
}

QString NowPlaying::filterField(const QString &field, const QString &text) const
{
    const std::optional<nowplaying::PanelField> spec = panelField(field);
    return spec ? spec->filter(text) : QString();
}

QVariant NowPlaying::commitField(const QString &field, const QString &text) const
{
    const std::optional<nowplaying::PanelField> spec = panelField(field);
    if (!spec)
        return {};
    // Text that yields no value comes back as an invalid QVariant, which QML sees as undefined and
    // can tell apart from a real 0.
    const std::optional<double> value = spec->commit(text);
    return value ? QVariant(*value) : QVariant();
}

double NowPlaying::crossfadeAfterWheel(double milliseconds, bool up) const
{
    // A value that is not finite counts as 0 milliseconds, because it has no defined integer
    // conversion.
    return double(nowplaying::crossfadeAfterWheel(std::isfinite(milliseconds) ? qint64(milliseconds) : 0, up));
}

QString NowPlaying::crossfadeLabel(const QString &caption, double milliseconds) const
{
    return nowplaying::crossfadeLabel(caption, std::isfinite(milliseconds) ? qint64(milliseconds) : 0);
}

QString NowPlaying::crossfadeSliderLabel(double seconds) const
{
    return nowplaying::crossfadeSliderLabel(seconds);
}

int NowPlaying::nextReplayGain(int mode) const
{
    return nowplaying::nextReplayGain(mode);
}

QColor NowPlaying::surfaceTintAt(const QColor &surface, const QColor &tint, double elevation) const
{
    return themecolors::surfaceTintAt(surface, tint, elevation);
}

QColor NowPlaying::lyricsBackdrop(const QColor &color) const
{
    // An invalid colour is treated as black, so the contrast calculation has a real colour to
    // start from.
    return NowPlayingColors::backdropForText(color.isValid() ? color : QColor(Qt::black), unfocusedLyricsOpacity,
                                             lyricsBackdropContrast);
}

// Connects on first need, because the library may be initialised after this object is built. The
// flag is set only once the connection is made: earlier calls leave it unset and a later one tries
// again, and there is never a second connection.
void NowPlaying::watchLibrary()
{
    if (m_watchingLibrary || !ApplicationMediaLibrary::isInitialized())
        return;
    m_watchingLibrary = true;
    connect(&ApplicationMediaLibrary::instance(), &ApplicationMediaLibrary::changed, this, [this] {
        // Raised before the signal, so a handler already reads the new revision.
        ++m_likeRevision;
        emit likesChanged();
    });
}

bool NowPlaying::isLiked(const QString &uri)
{
    // Comes before the early return, so even a question about an empty address starts the watch.
    watchLibrary();
    if (uri.isEmpty() || !ApplicationMediaLibrary::isInitialized())
        return false;
    return ApplicationMediaLibrary::instance().playlists().liked(uri);
}

void NowPlaying::toggleLike(const QString &uri)
{
    watchLibrary();
    if (uri.isEmpty() || !ApplicationMediaLibrary::isInitialized())
        return;
    platform::runDetached(like(uri), QStringLiteral("like"));
}

// Takes the address by value, because the caller's string may be gone while the coroutine is
// suspended. The present state decides the direction: a liked item is unliked, and another one is
// liked.
QCoro::Task<> NowPlaying::like(QString uri)
{
    medialibrary::Playlists &playlists = ApplicationMediaLibrary::instance().playlists();
    if (playlists.liked(uri)) {
        co_await playlists.unlike(uri);
        co_return;
    }
    // C++ does not allow co_await inside a catch block, so the failure is noted here and the
    // message shown after it. Other exceptions leave the coroutine and reach the detached task.
    bool refused = false;
    try {
        co_await playlists.like(uri);
    } catch (const std::invalid_argument &) {
        // The store keeps liked items by their library track: an address
        // the library does not know cannot be liked.
        refused = true;
    }
    if (refused) {
        const Localization &texts = Localization::instance();
        co_await Dialogs::instance().showMessage(texts.ERROR, texts.LIKE_NOT_IN_LIBRARY);
    }
}

void NowPlaying::addToPlaylist(const QVariantMap &playable) const
{
    const Playable item = Playable::fromJson(QJsonObject::fromVariantMap(playable));
    // An item without an address cannot be identified, so no dialog opens.
    if (item.uri.isEmpty())
        return;
    platform::runDetached(Dialogs::instance().showAddToPlaylistDialog(item, std::nullopt, {}),
                          QStringLiteral("add to playlist"));
}

QVariantList NowPlaying::screenArtistSegments(const QStringList &subtitle, const QStringList &description) const
{
    // Turns the tappable text into its variant form and passes on just the list under "segments";
    // artistSegments() does the same with another rule.
    return nowplaying::screenArtistText(subtitle, description).toVariant().value(QStringLiteral("segments")).toList();
}

bool NowPlayingDoubleTap::tap(double timestampMs)
{
    // A timestamp that is not finite is handed to the rule as 0.
    return m_rule.tap(std::isfinite(timestampMs) ? qint64(timestampMs) : 0);
}

void NowPlayingDoubleTap::reset()
{
    m_rule.reset();
}

NowPlaying &NowPlaying::instance()
{
    // Built at the first call, so a Configuration or ThemeNotifier has to exist by then for the
    // constructor to pick it up.
    static NowPlaying nowPlaying;
    return nowPlaying;
}

NowPlaying *NowPlaying::create(QQmlEngine *, QJSEngine *)
{
    // The object is a static of the C++ side. Without this mark the QML engine could take
    // ownership of it and try to delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

// Shares settingsChanged with the two setters below, so a listener learns that one of the three
// changed but not which. The comparison keeps settingsStored() from signalling when nothing
// differs.
void NowPlaying::setDesktopNowPlayingBarColorPalette(bool value)
{
    if (m_colorPalette == value)
        return;
    m_colorPalette = value;
    emit settingsChanged();
}

void NowPlaying::setMobileNowPlayingRipple(bool value)
{
    if (m_ripple == value)
        return;
    m_ripple = value;
    emit settingsChanged();
}

void NowPlaying::setNowPlayingAudioFormat(bool value)
{
    if (m_audioFormat == value)
        return;
    m_audioFormat = value;
    emit settingsChanged();
}

double NowPlaying::barHeight(Theme *theme) const
{
    Q_UNUSED(theme) // read again through the root theme
    try {
        return nowplaying::barHeight(rendering::isDesktop(), rendering::isMobile(), rendering::materialStandard());
    } catch (const std::exception &error) {
        qWarning().noquote() << "NowPlayingBar.height:" << error.what();
        return 0;
    }
}

NowPlayingColors NowPlaying::barColors(Theme *theme, const QVariantList &palette) const
{
    const ThemeData &data = theme ? theme->data() : rendering::rootTheme().data();
    QList<QColor> colors;
    // The palette counts only under Material 2 with the setting on; otherwise the list stays
    // empty. Invalid entries are dropped, so later colours move up: an invalid one followed by red
    // gives just red.
    if (rendering::isMaterial2() && m_colorPalette) {
        for (const QVariant &value : palette) {
            const QColor color = value.value<QColor>();
            if (color.isValid())
                colors << color;
        }
    }
    return NowPlayingColors::fromPalette(data, rendering::isMobile(), colors);
}

// Differs from barColors() in its switches: the caller says whether Material 3 applies, the ripple
// setting takes the place of the palette setting, and the colours are made for mobile whatever the
// platform.
NowPlayingColors NowPlaying::mobileBarColors(Theme *theme, const QVariantList &palette, bool material3) const
{
    const ThemeData &data = theme ? theme->data() : rendering::rootTheme().data();
    QList<QColor> colors;
    if (!material3 && m_ripple) {
        for (const QVariant &value : palette) {
            const QColor color = value.value<QColor>();
            if (color.isValid())
                colors << color;
        }
    }
    return NowPlayingColors::fromPalette(data, true, colors);
}

NowPlayingColors NowPlaying::screenColors(Theme *theme) const
{
    // Only the darkness of the theme matters here, and a null theme falls back to the root theme.
    return NowPlayingColors::of(theme ? theme->isDark() : rendering::rootTheme().isDark());
}

double NowPlaying::volumeAfterWheel(double volume, bool up) const
{
    return nowplaying::volumeAfterWheel(volume, up);
}

QString NowPlaying::volumeIcon(double volume) const
{
    return nowplaying::volumeIcon(volume);
}

qint64 NowPlaying::seekTarget(double value) const
{
    return nowplaying::seekTarget(value);
}

int NowPlaying::nextLoop(int loop) const
{
    return nowplaying::nextLoop(loop);
}

QString NowPlaying::distanceText(qint64 queueIndex, qint64 current) const
{
    return nowplaying::distanceText(queueIndex, current);
}

QString NowPlaying::durationLabel(qint64 milliseconds) const
{
    return nowplaying::durationLabel(milliseconds);
}

QVariantList NowPlaying::artistSegments(const QStringList &subtitle, bool emptyAsUnknown) const
{
    return nowplaying::artistText(subtitle, emptyAsUnknown).toVariant().value(QStringLiteral("segments")).toList();
}
