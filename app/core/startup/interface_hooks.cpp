/*
 * Ties the core's hooks and the cover look-ups to the interface by filling two environments, one
 * for the action hooks and one for the cover resolver. Their members are mostly lambdas that look
 * a singleton up when they run, so a hook sees the state of that moment and not of the
 * installation. Small adapters turn the abstract navigator, palette and bar into calls on the
 * router and the notifiers. Both environments share one list of integration resets, which
 * installInterfaceHooks fills and either side can run.
 */
#include "app/core/startup/interface_hooks.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/discord_integration.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_player/mpris_integration.h"
#include "app/localization/localization.h"
#include "app/state/artist_image_notifier.h"
#include "app/state/now_playing_color_palette_notifier.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/ui/router/router.h"
#include "app/utils/hooks/action_hooks.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/covers/integration_covers.h"
#include "app/utils/hooks/integration_resets.h"
#include "app/utils/window/rendering.h"
#include "layouts/src/theme/theme_extensions.h"
#include "layouts/src/utils/layouts.h"
#include "platform/async.h"

#include <QQmlEngine>

namespace {

// Holds no state: the location is read from the router at each call, so a hook that navigates and
// then asks again gets the router's current answer.
class RouterNavigator : public HookNavigator
{
public:
    QString location() const override { return Router::instance().location(); }
    void push(const QString &location) override { Router::instance().push(location); }
    void go(const QString &location) override { Router::instance().go(location); }
};

// The hooks reset or clear the now-playing colours.
class NotifierPalette : public HookPalette
{
public:
    void resetCurrent() override { NowPlayingColorPaletteNotifier::instance().resetCurrent(); }
    void clear() override { NowPlayingColorPaletteNotifier::instance().clear(); }
};

// The hooks reach the mobile now-playing bar and the bottom navigation
// through the views registered with the mobile notifier.
class NotifierNowPlayingBar : public HookNowPlayingBar
{
public:
    void showNowPlayingBar() override { NowPlayingMobileNotifier::instance().showNowPlayingBar(); }
    void maximizeNowPlayingBar() override { NowPlayingMobileNotifier::instance().maximizeNowPlayingBar(); }
    void hideBottomNavigationBar() override { NowPlayingMobileNotifier::instance().hideBottomNavigationBar(); }
    void showBottomNavigationBar() override { NowPlayingMobileNotifier::instance().showBottomNavigationBar(); }
};

} // namespace

void installActionHooks(QObject *rootView)
{
    // The environment takes plain pointers to the three adapters, so they are static: they must
    // outlive this function, and a second call reuses the same objects.
    static RouterNavigator navigator;
    ActionHooks::Environment hooks;
    hooks.navigator = &navigator;
    hooks.settings = &Configuration::instance();
    hooks.rootView = rootView;
    // Before the theme is made (a hook fired early in the start), the
    // platform's layout, which the theme takes.
    hooks.isDesktop = [] {
        // The choice is made at each call and not kept. While theme() is null the platform's
        // variant answers; once the theme is set, the same lambda asks rendering instead, without
        // installing the hooks again.
        return Layouts::instance().theme() ? rendering::isDesktop()
                                           : platformLayoutVariant() == LayoutVariant::desktop;
    };
    hooks.isMobile = [] {
        return Layouts::instance().theme() ? rendering::isMobile() : platformLayoutVariant() == LayoutVariant::mobile;
    };
    // The hook gets no task back, so the steps after it go on while the message is still open.
    hooks.showMessage = [](const QString &title, const QString &text) {
        platform::runDetached(Dialogs::instance().showMessage(title, text), QStringLiteral("actions: message"));
    };
    // The texts are functions and not strings, so they are read from the localization when a
    // message is needed.
    hooks.errorTitle = [] { return Localization::instance().ERROR; };
    hooks.crossfadeExclusiveAudioError = [] { return Localization::instance().CROSSFADE_EXCLUSIVE_AUDIO_ERROR; };
    // Just the resolver's address is passed here; the resolver gets its own environment in
    // installInterfaceHooks.
    hooks.covers = &CoverResolver::instance();
    static NotifierPalette palette;
    hooks.palette = &palette;
    static NotifierNowPlayingBar nowPlayingBar;
    hooks.nowPlayingBar = &nowPlayingBar;
    hooks.resetIntegrations = [] { integrations::resetAll(); };
    // The environment is moved into the installed object, so every member has to be set above this
    // line.
    ActionHooks::install(std::make_shared<ActionHooks>(std::move(hooks)));
}

void installInterfaceHooks(QQmlEngine &engine)
{
    // What "publish the current item again" means for each integration of
    // the coordinator, in their order.
    integrations::addReset(QStringLiteral("discord"), [] {
        // The look-up can give null, in which case this reset does nothing and the integration is
        // left alone.
        if (DiscordRpcIntegration *discord = DiscordRpcIntegration::of(MediaPlayer::instance()))
            discord->resetFlagsDiscordRpc();
    });
    integrations::addReset(QStringLiteral("mpris"), [] {
        if (MprisIntegration *mpris = MprisIntegration::of(MediaPlayer::instance()))
            mpris->resetFlagsMpris();
    });

    CoverResolver &covers = CoverResolver::instance();
    CoverResolver::Environment environment;
    // Unlike the lambdas below, this calls instance() at once, so the library has to be in place
    // before installInterfaceHooks runs.
    environment.library = &ApplicationMediaLibrary::instance();
    environment.defaultCoverFile = []() -> QCoro::Task<QString> {
        co_return co_await ApplicationMediaLibrary::instance().getDefaultCoverFile();
    };
    environment.coverFallback = [] { return Configuration::instance().mediaLibraryCoverFallback(); };
    // The coroutine keeps a reference to the artist and not a copy, so the caller's object must
    // live until the task has ended.
    environment.artistFile = [](const medialibrary::Artist &artist) -> QCoro::Task<std::optional<QString>> {
        // Before the notifier is set up there is no artist file to offer, and the empty answer
        // says so without touching instance().
        if (!ArtistImageNotifier::isInitialized())
            co_return std::nullopt;
        co_return co_await ArtistImageNotifier::instance().getFile(artist);
    };
    environment.defaultArtistFile = []() -> QCoro::Task<QString> {
        // The library's default cover stands in until the notifier exists, so this look-up has a
        // file to ask for at any stage of the start.
        if (!ArtistImageNotifier::isInitialized())
            co_return co_await ApplicationMediaLibrary::instance().getDefaultCoverFile();
        co_return co_await ArtistImageNotifier::instance().getDefaultFile();
    };
    environment.currentUri = []() -> std::optional<QString> {
        // No current item gives an empty optional, which keeps "nothing is loaded" apart from an
        // item whose uri is an empty string.
        const std::optional<Playable> current = MediaPlayer::instance().current();
        if (!current)
            return std::nullopt;
        return current->uri;
    };
    environment.resetIntegrations = [] { integrations::resetAll(); };
    environment.resetPalette = [] { NowPlayingColorPaletteNotifier::instance().resetCurrent(); };
    covers.setEnvironment(std::move(environment));
    // The media-player service and the rich presence publish the file the
    // views show.
    installIntegrationCovers(covers);
    // The engine takes ownership of the provider, hence the bare new. The check keeps a provider
    // already registered under this name, which views may be using, from being replaced.
    if (!engine.imageProvider(CoverResolver::providerName))
        engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&covers));

    // Back closes an open dialog before it leaves a page; the playlist
    // dialogs work on the library's store.
    Router::instance().setPopInterceptor([] { return Dialogs::instance().closeTop(); });
    // The store is looked up each time the dialogs ask, and they must accept null, which is the
    // answer until the library is initialised.
    Dialogs::instance().setPlaylists([]() -> medialibrary::Playlists * {
        return ApplicationMediaLibrary::isInitialized() ? &ApplicationMediaLibrary::instance().playlists() : nullptr;
    });
}
