#include "app/core/startup/application.h"
#include "app/core/startup/interface_hooks.h"
#include "app/core/startup/responsiveness_probe.h"

#include "app/core/configuration/configuration.h"
#include "app/core/intent/intent.h"
#include "app/core/media_player/mpris_integration.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_library/application_media_library.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_player/playback_state_autosave.h"
#include "app/mappers/media_player_state_mappers.h"
#include "app/mappers/track_mappers.h"
#include "app/state/artist_image_notifier.h"
#include "app/state/layouts_localizations_binding.h"
#include "app/state/lyrics_notifier.h"
#include "app/state/now_playing_color_palette_notifier.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/state/now_playing_visuals_notifier.h"
#include "app/state/theme_notifier.h"
#include "layouts/src/localizations.h"
#include "layouts/src/theme/theme_extensions.h"
#include "layouts/src/utils/flick_physics.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/widgets/file_explorer/file_explorer_hooks.h"
#include "app/core/network/network_access.h"
#include "app/core/startup/application_shortcuts.h"
#include "app/localization/localization.h"
#include "app/mappers/string_extensions.h"
#include "app/ui/media_library/inaccessible/inaccessible_directories_model.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/keyboard_shortcuts.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "app/utils/window/navigation_history.h"
#include "app/utils/hooks/router_navigator.h"
#include "app/utils/window/window_lifecycle.h"
#include "platform/address.h"
#include "platform/async.h"
#include "platform/local_time.h"
#include "platform/memory_release.h"
#include "player/vivaplay.h"
#include "tags/running_saves.h"
#include "window/framewright.h"
#include "window/launch_arguments.h"
#include "window/single_instance.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QtConcurrent>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <cstdio>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_IntentPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)

Q_LOGGING_CATEGORY(lcApplication, "sonarell.application")

namespace {

const QUrl kMainUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Ui/sonarell/Main.qml"));
const QUrl kErrorWindowUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Ui/exception/ExceptionWindow.qml"));

// The decoded-image cache of the process: 209,715,200 bytes.
constexpr qint64 kImageCacheBytes = 209715200;

int signalPipe[2] = {-1, -1};
// Woken by the same signals: ends the process when the orderly close has not
// ended it in time (an event loop held by a long task never reads the
// signal pipe).
int watchdogPipe[2] = {-1, -1};
constexpr int kSignalGraceSeconds = 8;

// A stored queue this long (its text, about 1,500 items) waits at most
// kLibraryWait for the library's stored lists, to be read with their texts.
constexpr qsizetype kLibraryWaitText = 256 * 1024;
constexpr std::chrono::milliseconds kLibraryWait{5000};

// How long a close waits for a request being opened to end (a folder of
// thousands of files to queue the rest of its files).
constexpr std::chrono::milliseconds kRequestsEndBound{2000};

// The library's texts for the stored queue to be read with (made on a
// worker thread), so that its items of the library hold the tracks' own
// texts rather than copies; none without a library or a long stored queue.
// The lists are read after the first frame as the queue is: a long queue
// waits a while for them.
QCoro::Task<std::shared_ptr<const PlayableTexts>> libraryTexts()
{
    if (!Configuration::hasInstance() || !ApplicationMediaLibrary::isInitialized()
        || co_await Configuration::instance().unparsedPlaybackStateLength() < kLibraryWaitText)
        co_return std::shared_ptr<const PlayableTexts>();
    QPointer<ApplicationMediaLibrary> library = &ApplicationMediaLibrary::instance();
    QElapsedTimer waited;
    waited.start();
    while (library && library->tracks().isEmpty() && !library->initialLoadFinished()
           && waited.elapsed() < kLibraryWait.count())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (!library || library->tracks().isEmpty())
        co_return std::shared_ptr<const PlayableTexts>();
    const QList<medialibrary::Track> tracks = library->tracks();
    QFuture<std::shared_ptr<const PlayableTexts>> making = QtConcurrent::run([tracks] {
        return std::make_shared<const PlayableTexts>(TrackMappers::libraryTexts(tracks));
    });
    std::shared_ptr<const PlayableTexts> texts = co_await making;
    co_return std::shared_ptr<const PlayableTexts>(texts);
}

void onSignal(int number)
{
    const char byte = char(number);
    // Only async-signal-safe calls here.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    if (watchdogPipe[1] >= 0) {
        [[maybe_unused]] const ssize_t woken = ::write(watchdogPipe[1], &byte, 1);
    }
}

// Waits for the first signal, then gives the orderly close its grace time;
// a process still running then ends at once (the queue and the settings are
// stored as they change, so nothing is lost).
void runSignalWatchdog()
{
    char byte = 0;
    while (::read(watchdogPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::sleep(kSignalGraceSeconds);
    char message[128];
    const int length = std::snprintf(message, sizeof message,
                                     "sonarell: signal %d: the window did not close within %d s; ending now.\n",
                                     int(byte), kSignalGraceSeconds);
    if (length > 0)
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, size_t(length));
    ::_exit(128 + int(byte));
}

// Whether start-up has come as far as the media-player coordinator.
bool &coordinatorStarted()
{
    static bool started = false;
    return started;
}

// Stores the queue a while after it changes; started once the saved state
// has been restored, stopped by the close, which stores the last state.
QPointer<PlaybackStateAutosave> &playbackAutosave()
{
    static QPointer<PlaybackStateAutosave> autosave;
    return autosave;
}

// A request of the bus's OpenUri, played as a second launch plays it: one
// that fails as it is taken (nothing there, refused, a folder without audio)
// is reported in the window as a launch's is, and fails the call with the
// same reason.
QCoro::Task<> playFromBus(QString request)
{
    const std::optional<actions::IntentFailure> failure =
        co_await Intent::instance().playReporting(std::move(request));
    if (failure)
        throw std::runtime_error((failure->request + QStringLiteral(": ") + failure->detail).toStdString());
}

// Every hook of the player and of the launch requests, installed in this one
// place before the coordinator starts (a hook fired during start-up, by a
// restored queue or a launch request, already takes the layout's branch):
// the interface's reactions, whose delayed steps belong to rootView, the
// media-player service's OpenUri, and why a request from outside plays
// nothing.
void installHooks(QObject *rootView)
{
    installActionHooks(rootView);
    // The bus's OpenUri plays as a second launch would.
    MprisIntegration::setDefaultOpen(playFromBus);
    // Why a file, folder or address from outside plays nothing.
    // (The interface's own reaction, installed above, comes first: a
    // now-playing page the request's open asked for is not shown.)
    actions::intentPlayOnFailure = [interface = actions::intentPlayOnFailure](const actions::IntentFailure &failure) {
        if (interface)
            interface(failure);
        actions::printHookLine("intentPlayOnFailure", failure.request);
        const Localization &texts = Localization::instance();
        using Kind = actions::IntentFailure::Kind;
        QString text;
        switch (failure.kind) {
        case Kind::NotFound:
            text = StringExtensions::fillPlaceholders(texts.NOT_FOUND_X, {{QStringLiteral("X"), failure.request}});
            break;
        case Kind::NoAudio:
            text = StringExtensions::fillPlaceholders(texts.FOLDER_WITHOUT_AUDIO_X,
                                                      {{QStringLiteral("X"), failure.request}});
            break;
        case Kind::NotPlayable:
            text = StringExtensions::fillPlaceholders(texts.NOT_PLAYABLE_X, {{QStringLiteral("X"), failure.request}});
            break;
        case Kind::TooLong:
            text = StringExtensions::fillPlaceholders(
                texts.ADDRESS_TOO_LONG_N, {{QStringLiteral("N"), QString::number(platform::kMaximumAddressLength)}});
            break;
        case Kind::OpenFailed:
            text = StringExtensions::fillPlaceholders(
                texts.CANNOT_PLAY_X_REASON,
                {{QStringLiteral("X"), failure.request}, {QStringLiteral("REASON"), failure.detail}});
            break;
        }
        platform::runDetached(AppView::instance().showMessage(texts.ERROR, text, StringExtensions::uppercase(texts.OK)),
                              QStringLiteral("intentPlayOnFailure"));
    };
}

} // namespace

// Milliseconds since the process started (the kernel's start time, in clock
// ticks), or -1 when it cannot be read.
static qint64 millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray statText = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold
    // blanks; the start time is field 22 of the whole line.
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble();
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return -1;
    return qint64((upSeconds - startTicks / double(ticksPerSecond)) * 1000.0);
}

// The resident memory of the process in KiB, or -1.
Application::Application(QStringList arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_engine(std::make_unique<QQmlApplicationEngine>())
{
    // Step 2: the decoded-image cache. The window's pictures are decoded by
    // the cover provider into its cache (Qt Quick's own image cache keeps
    // what views show and a small fixed amount besides; QPixmapCache serves
    // no view), so the limit goes there.
    CoverImageCache::shared()->setCapacity(kImageCacheBytes);
    // Step 3: every HTTP client of the process, QML's included, goes through
    // one factory. A failure here is printed and start-up goes on.
    try {
        NetworkAccessManagerFactory::installOn(*m_engine);
    } catch (...) {
        platform::printError(lcApplication(), QStringLiteral("HTTP client factory"), std::current_exception());
    }
    connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            m_loadErrors << warning.toString();
    });
    addDefaultSteps();
    m_restore = [](PlaybackState saved) -> QCoro::Task<> {
        co_await Intent::instance().notify(std::move(saved));
    };
}

Application::~Application() = default;

bool Application::createWindow()
{
    return createWindow(kMainUrl);
}

bool Application::createWindow(const QUrl &main)
{
    m_loadErrors.clear();
    m_engine->load(main);
    const QList<QObject *> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (m_window)
        return true;

    const QString errors = m_loadErrors.isEmpty() ? QStringLiteral("The window could not be built.")
                                                  : m_loadErrors.join(u'\n');
    qCCritical(lcApplication).noquote() << "The window could not be built:" << errors;
    // The error view in a window of its own, plain Qt Quick only.
    QQmlComponent component(m_engine.get(), kErrorWindowUrl);
    QObject *errorWindow = component.isReady()
        ? component.createWithInitialProperties({{QStringLiteral("errorText"), errors},
                                                 {QStringLiteral("stackTrace"), QString()}})
        : nullptr;
    if (!errorWindow) {
        qCCritical(lcApplication).noquote() << "Nor could the error view:" << component.errorString();
        return false;
    }
    errorWindow->setParent(this);
    m_errorWindowShown = true;
    return false;
}

void Application::showWindow()
{
    if (m_window && !m_window->isVisible())
        m_window->show();
}

void Application::addDefaultSteps()
{
    m_sequence.add(QStringLiteral("window"), [this]() -> QCoro::Task<> {
        co_await Framewright::ensureInitialized(m_window);
    });
    m_sequence.add(QStringLiteral("minimum size"), []() -> QCoro::Task<> {
        try {
            if (PlatformWindow *window = Framewright::instance()) {
                // The mobile layout opens phone-shaped, the desktop one
                // landscape; either within the screen's available area.
                const bool mobile = platformLayoutVariant() == LayoutVariant::mobile;
                window->setMinimumSize(mobile ? QSizeF(360, 640) : QSizeF(1024, 600));
                window->setDefaultSize(mobile ? QSizeF(412, 915) : QSizeF(1024, 600));
            }
        } catch (...) {
            platform::printError(lcApplication(), QStringLiteral("setMinimumSize"), std::current_exception());
        }
        co_return;
    });
    m_sequence.add(QStringLiteral("window lifecycle"), []() -> QCoro::Task<> {
        WindowLifecycle &lifecycle = WindowLifecycle::instance();
        WindowLifecycle::Dependencies d;
        d.showRefreshingDialog = []() -> QCoro::Task<> {
            const Localization &texts = Localization::instance();
            QString body = texts.MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE;
            body.replace(u'\n', u' ');
            co_await AppView::instance().showMessage(texts.WARNING, body, StringExtensions::uppercase(texts.OK));
        };
        d.closeRefreshingDialog = [] { AppView::instance().closeMessage(); };
        d.storePlaybackState = [](PlaybackState state) -> QCoro::Task<> {
            // The close's own store is the last one; an empty queue the user
            // did not ask for leaves the stored one as it is.
            if (playbackAutosave()) {
                playbackAutosave()->stop();
                state = playbackAutosave()->keepingStoredQueue(std::move(state));
            }
            ConfigurationChanges changes;
            changes.mediaPlayerPlaybackState = std::move(state);
            co_await Configuration::instance().set(std::move(changes));
        };
        // Refused while a scan runs; the stored lists still being read at
        // start (the library shows itself busy meanwhile) hold nothing up.
        d.refreshing = [] {
            return ApplicationMediaLibrary::isInitialized() && ApplicationMediaLibrary::instance().scanning();
        };
        d.playbackState = [] {
            return coordinatorStarted() ? MediaPlayerStateMappers::toPlaybackState(MediaPlayer::instance().state())
                                        : PlaybackState{};
        };
        d.disposePlayer = []() -> QCoro::Task<> {
            // Only a coordinator that start-up made; a failed start may not
            // have come that far.
            if (coordinatorStarted())
                MediaPlayer::instance().dispose();
            co_return;
        };
        d.restored = [] { return StartupState::instance().restored(); };
        d.play = [](QString request) -> QCoro::Task<> { co_await Intent::instance().play(std::move(request)); };
        d.waitForSaves = []() -> QCoro::Task<> { co_await tags::RunningSaves::instance().idle(); };
        d.endRequests = []() -> QCoro::Task<> { co_await Intent::instance().close(kRequestsEndBound); };
        lifecycle.setDependencies(std::move(d));
        if (PlatformWindow *window = Framewright::instance()) {
            window->setSingleInstanceArgumentsHandler([](QStringList arguments) {
                return WindowLifecycle::instance().singleInstanceArgumentsHandler(std::move(arguments));
            });
            window->setWindowCloseHandler([](bool force) {
                return WindowLifecycle::instance().windowCloseHandler(force);
            });
        }
        co_return;
    });
    m_sequence.add(QStringLiteral("splash"), [this]() -> QCoro::Task<> {
        AppView::instance().showSplash();
        showWindow();
        if (m_window && qEnvironmentVariableIsSet("SONARELL_REPORT_FIRST_FRAME")) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(m_window, &QQuickWindow::frameSwapped, this, [this, connection] {
                disconnect(*connection);
                m_splashFrameMs = millisecondsSinceProcessStart();
            }, Qt::QueuedConnection);
        }
        co_return;
    });
    m_sequence.add(QStringLiteral("media controls"), []() -> QCoro::Task<> {
        // The coordinator exists from here on, and the desktop's media
        // controls see the player at once, whatever the size of the library
        // still to load: its bus name is claimed and answered with the
        // coordinator's state so far (nothing queued until the saved queue is
        // restored). An address opened from the bus meanwhile waits for the
        // launch request's handler like a second launch does.
        MprisIntegration::setDefaultOpen(playFromBus);
        coordinatorStarted() = true;
        co_await MprisIntegration::startFor(MediaPlayer::instance());
    });
    m_sequence.add(QStringLiteral("configuration"), []() -> QCoro::Task<> {
        co_await Configuration::ensureInitialized();
        // A tag save cut short by the end of an earlier run left a hidden
        // copy of its file; each save keeps a note here while it runs.
        tags::RunningSaves &saves = tags::RunningSaves::instance();
        saves.setNotesDirectory(QDir(Configuration::instance().directory()).filePath(QStringLiteral("TagSaves")));
        saves.removeLeftCopies();
    });
    m_sequence.add(QStringLiteral("player engine"), []() -> QCoro::Task<> {
        player::Vivaplay::ensureInitialized(StringExtensions::nullIfBlank(Configuration::instance().mpvPath()));
        co_return;
    });
    m_sequence.add(QStringLiteral("localization"), []() -> QCoro::Task<> {
        co_await Localization::ensureInitializedWithFallback(Configuration::instance().localization());
    });
    m_sequence.add(QStringLiteral("library"), [this]() -> QCoro::Task<> {
        const Configuration &configuration = Configuration::instance();
        ApplicationMediaLibrary::Options options;
        options.albumGroupingParameters = configuration.mediaLibraryAlbumGroupingParameters();
        options.sort.albumSortType = configuration.mediaLibraryAlbumSortType();
        options.sort.albumSortAscending = configuration.mediaLibraryAlbumSortAscending();
        options.sort.artistSortType = configuration.mediaLibraryArtistSortType();
        options.sort.artistSortAscending = configuration.mediaLibraryArtistSortAscending();
        options.sort.genreSortType = configuration.mediaLibraryGenreSortType();
        options.sort.genreSortAscending = configuration.mediaLibraryGenreSortAscending();
        options.sort.trackSortType = configuration.mediaLibraryTrackSortType();
        options.sort.trackSortAscending = configuration.mediaLibraryTrackSortAscending();
        options.directories = configuration.mediaLibraryDirectories();
        options.minimumFileSize = configuration.mediaLibraryMinimumFileSize();
        options.cache = configuration.directory();
        // The stored lists are read once the root view's first frame is on
        // screen (or after a bound, for a window that is never drawn): read
        // meanwhile, a large library's reads and their snapshot take the
        // processors the window's first frame needs. The library frame shows
        // itself busy until they arrive.
        m_rootShown = std::make_shared<QPromise<void>>();
        m_rootShown->start();
        QTimer::singleShot(kListsAfterBound, this, [this] { releaseLibraryLists(); });
        co_await ApplicationMediaLibrary::ensureInitialized(std::move(options), m_rootShown->future());
        // The library whose tracks a mix appends.
        MediaPlayer::instance().setMixLibrary(&ApplicationMediaLibrary::instance());
        // A scan stopped by a full disk is only printed by the library: the
        // window says so.
        connect(&ApplicationMediaLibrary::instance(), &medialibrary::FileSystemMediaLibrary::diskFull, this,
                &Application::showDiskFull);
    });
    m_sequence.add(QStringLiteral("media player"), [this]() -> QCoro::Task<> {
        installHooks(m_window);
        coordinatorStarted() = true;
        co_await MediaPlayer::ensureInitialized();
        if (!playbackAutosave()) {
            playbackAutosave() = new PlaybackStateAutosave(
                MediaPlayer::instance(),
                [](PlaybackState state) -> QCoro::Task<> {
                    ConfigurationChanges changes;
                    changes.mediaPlayerPlaybackState = std::move(state);
                    co_await Configuration::instance().set(std::move(changes));
                },
                PlaybackStateAutosave::defaultDelay, qApp);
        }
    });
    m_sequence.add(QStringLiteral("launch request"), [this]() -> QCoro::Task<> {
        co_await Intent::ensureInitialized(m_arguments);
    });
    m_sequence.add(QStringLiteral("theme"), []() -> QCoro::Task<> {
        const Configuration &configuration = Configuration::instance();
        ThemeSettings settings;
        settings.animationDuration = configuration.themeAnimationDuration();
        settings.materialStandard = configuration.themeMaterialStandard();
        settings.systemColorScheme = configuration.themeSystemColorScheme();
        settings.themeMode = configuration.themeMode();
        co_await ThemeNotifier::ensureInitialized(settings);
        // The toolkit's texts follow the language; its back controls pop.
        bindLayoutsLocalizations(Localization::instance(), AdaptiveLayoutsLocalizations::instance());
        QObject::connect(&Layouts::instance(), &Layouts::popRequested, &Router::instance(), [] {
            Router::instance().pop();
        });
    });
    m_sequence.add(QStringLiteral("presentation state"), [this]() -> QCoro::Task<> {
        // Lyrics follow the coordinator's current item.
        QNetworkAccessManager *network = NetworkAccessManagerFactory::make(this);
        co_await LyricsNotifier::ensureInitialized(network);
        // The now-playing background pictures; the cover colours follow the
        // coordinator's current item.
        NowPlayingVisualsNotifier::ensureInitialized(Configuration::instance().directory());
        // The artist pictures' cache and downloads.
        ArtistImageNotifier::ensureInitialized(ArtistImageNotifier::applicationOptions(network));
        NowPlayingColorPaletteNotifier::ensureInitialized(MediaPlayer::instance(),
            [](Playable item) -> QCoro::Task<std::optional<QString>> {
                // The picture the views show for the address, the fallback
                // picture included.
                CoverResolver &covers = CoverResolver::instance();
                if (covers.coverForUri(item.uri).isEmpty())
                    co_return std::nullopt;
                QCoro::Task<QString> resolving = covers.resolveFile(item.uri);
                const QString file = co_await std::move(resolving);
                co_return file;
            });
    });
    m_sequence.add(QStringLiteral("root view"), [this]() -> QCoro::Task<> {
        Router &router = Router::instance();
        router.setTabSettingsProvider([] {
            const Configuration &configuration = Configuration::instance();
            QStringList visible;
            for (MediaLibraryTab tab : configuration.mediaLibraryVisibleTabs())
                visible << Router::tabs.value(int(tab));
            return Router::TabSettings{configuration.mediaLibraryPath(), visible};
        });
        router.go(QStringLiteral("/"));
        // The mouse's back and forward buttons move through the visited
        // locations, from the first one on.
        auto *history = new NavigationHistory(routernavigator::over(router), this);
        routernavigator::connectTo(router, *history);
        // The folder browser shown on the folders tab steps through its own
        // history first.
        history->setFolderActions([] { return FileExplorerHooks::instance().historyBack(); },
                                  [] { return FileExplorerHooks::instance().historyForward(); });
        // On the mobile layout the now-playing bar's queue panel closes and
        // the grown bar shrinks before the router pops; so does the open
        // search view, as Escape closes it, leaving the tab under it.
        history->setBackSteps(
            [] { return NowPlayingMobileNotifier::instance().back() || LibraryFrame::instance().closeSearchView(); });
        if (m_window)
            new MouseNavigationFilter(m_window, history, this);
        // The library frame's header and buttons.
        LibraryChrome::Dependencies chrome;
        if (ApplicationMediaLibrary::isInitialized()) {
            ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
            chrome.library = &library;
            connect(&library, &ApplicationMediaLibrary::changed, &LibraryChrome::instance(),
                    &LibraryChrome::libraryChanged);
        }
        chrome.configuration = &Configuration::instance();
        chrome.open = [](QList<Playable> playables, bool shuffle) -> QCoro::Task<> {
            MediaPlayer::OpenOptions options;
            options.shuffle = shuffle;
            co_await MediaPlayer::instance().open(std::move(playables), options);
        };
        chrome.play = [](QString request) -> QCoro::Task<> { co_await Intent::instance().play(std::move(request)); };
        chrome.push = [](QString path, QMap<QString, QString> query) {
            return Router::instance().push(RouteSnapshot::makeLocation(path, query));
        };
        chrome.pickResource = [](QString title) -> QCoro::Task<std::optional<QString>> {
            co_return co_await Dialogs::instance().pickResource(std::move(title));
        };
        chrome.pickFile = [](QStringList types) -> QCoro::Task<std::optional<QString>> {
            co_return co_await Dialogs::instance().pickFile(std::move(types));
        };
        LibraryChrome::instance().setDependencies(std::move(chrome));
        KeyboardShortcuts::instance().setActions(new ApplicationShortcutActions(m_window, this));
        // The hooks register the cover images' provider: before the root view
        // loads, whose first page already asks for covers.
        installInterfaceHooks(*m_engine);
        AppView::instance().showRoot();
        showWindow();
        if (m_window) {
            // The root view's start runs once its first frame is on screen.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(m_window, &QQuickWindow::frameSwapped, this, [this, connection] {
                disconnect(*connection);
                onRootFirstFrame();
            }, Qt::QueuedConnection);
            m_window->update();
        }
        co_return;
    });
}

QCoro::Task<bool> Application::start()
{
    const std::optional<StartupFailure> failure = co_await m_sequence.run();
    if (!failure)
        co_return true;
    releaseLibraryLists();
    AppView::instance().showError(failure->error, failure->stackTrace);
    showWindow();
    co_return false;
}

void Application::releaseLibraryLists()
{
    if (m_rootShown && !m_rootShown->future().isFinished())
        m_rootShown->finish();
}

void Application::onRootFirstFrame()
{
    // Once: frames swapped while the window's thread was busy are all
    // delivered, also after the first one disconnected. A second root start
    // would restore the saved state a second time, racing the first.
    if (std::exchange(m_rootFirstFrameSeen, true))
        return;
    releaseLibraryLists();
    if (qEnvironmentVariableIsSet("SONARELL_REPORT_FIRST_FRAME")) {
        // For measurements: the time to the root view's first frame (and to
        // the splash's) and the memory then, on standard output; then the
        // process ends, or goes on when the value is "keep-running".
        std::printf("first frame: %lld ms since process start (splash at %lld ms), VmRSS: %lld kB\n",
                    millisecondsSinceProcessStart(), m_splashFrameMs, residentKiB());
        std::fflush(stdout);
        if (qgetenv("SONARELL_REPORT_FIRST_FRAME") != "keep-running") {
            QCoreApplication::exit(0);
            return;
        }
    }
    platform::runDetached(runRootStart(), QStringLiteral("root view start"));
}

QCoro::Task<> Application::runRootStart()
{
    QPointer<Application> self(this);
    // 1. The saved playback state, or the launch request in its place. The
    // close may store the playback state only once this has run, so the
    // mark follows the restore even when it ends after the bound below.
    {
        // The saved queue is parsed on a worker thread now, not before the
        // first frame: the window stays free meanwhile, the queue empty.
        QCoro::Task<> restore = [](RestoreFunction restore) -> QCoro::Task<> {
            PlaybackState stored;
            try {
                std::shared_ptr<const PlayableTexts> texts = co_await libraryTexts();
                stored = co_await Configuration::instance().loadPlaybackState(std::move(texts));
                co_await restore(stored);
            } catch (...) {
                platform::printError(lcApplication(), QStringLiteral("restore"), std::current_exception());
            }
            StartupState::instance().markRestored();
            // From here on a changed queue is stored as it changes; not when
            // the restore ends during a close, which kept the stored state as
            // it was (the player going down would be stored as the queue).
            if (playbackAutosave() && !WindowLifecycle::instance().closeUnderWay())
                playbackAutosave()->start(stored);
        }(m_restore);
        try {
            co_await platform::withTimeout(std::move(restore), m_restoreBound);
        } catch (const platform::TimeoutError &) {
            qCWarning(lcApplication) << "The saved queue or the launch request is still opening; start-up goes on.";
        }
    }
    if (!self)
        co_return;
    // 2. Library folders that cannot be read (checked on workers, with a
    // bound) are shown on their own page, and no scan starts; the page starts
    // the scan once they are back.
    bool foldersShown = false;
    try {
        foldersShown = co_await InaccessibleDirectoriesModel::showIfRequired(
            Configuration::instance().mediaLibraryRefreshUponStart());
    } catch (...) {
        platform::printError(lcApplication(), QStringLiteral("checking the library folders"), std::current_exception());
    }
    if (!self)
        co_return;
    // 3. A scan at start when the settings ask for one, unless one runs
    // already (an empty library starts its own), once the stored library
    // has been loaded.
    if (!foldersShown && Configuration::instance().mediaLibraryRefreshUponStart()
        && ApplicationMediaLibrary::isInitialized()) {
        co_await ApplicationMediaLibrary::instance().initialLoad();
        if (!self)
            co_return;
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // A scan's last reload runs after the refreshing flag dropped.
        if (library.refreshing() || library.scanning())
            qCInfo(lcApplication) << "The library is being refreshed already.";
        else
            platform::runDetached(library.refresh(), QStringLiteral("refresh upon start"));
    }
    // 4. A settings, library or playlists file that could not be used was
    // kept aside and started anew: said once, now, in one message that
    // names each file kept.
    platform::runDetached(showFilesSetAside(), QStringLiteral("files set aside"));
    m_rootStarted = true;
    emit rootStartFinished();
}

QCoro::Task<> Application::showFilesSetAside()
{
    // The playlists are opened by the library's start-up load.
    if (ApplicationMediaLibrary::isInitialized())
        co_await ApplicationMediaLibrary::instance().initialLoad();
    const Localization &texts = Localization::instance();
    QStringList paragraphs;
    const auto add = [&paragraphs](const QString &text, const QString &aside) {
        if (!aside.isEmpty())
            paragraphs << StringExtensions::fillPlaceholders(text, {{QStringLiteral("X"), aside}});
    };
    if (Configuration::hasInstance())
        add(texts.CONFIGURATION_DATABASE_SET_ASIDE_X, Configuration::instance().database().setAside());
    if (ApplicationMediaLibrary::isInitialized()) {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        add(texts.MEDIA_LIBRARY_DATABASE_SET_ASIDE_X, library.database().setAside());
        add(texts.PLAYLISTS_DATABASE_SET_ASIDE_X, library.playlists().databaseSetAside());
    }
    if (paragraphs.isEmpty())
        co_return;
    const QString text = paragraphs.join(QStringLiteral("\n\n"));
    qCInfo(lcApplication).noquote() << "Damaged files were kept aside; the window says so:" << text;
    co_await AppView::instance().showMessage(texts.WARNING, text, StringExtensions::uppercase(texts.OK));
}

void Application::showDiskFull()
{
    // Once while it is on screen: a scan started again on the full disk
    // does not stack a second one.
    if (m_diskFullShown)
        return;
    m_diskFullShown = true;
    QPointer<Application> self(this);
    const Localization &texts = Localization::instance();
    qCInfo(lcApplication).noquote() << "A library scan stopped on a full disk; the window says so:"
                                    << texts.MEDIA_LIBRARY_DISK_FULL;
    platform::runDetached(
        [](QPointer<Application> self, QString title, QString text, QString button) -> QCoro::Task<> {
            struct Reset
            {
                QPointer<Application> self;
                ~Reset()
                {
                    if (self)
                        self->m_diskFullShown = false;
                }
            } reset{self};
            co_await AppView::instance().showMessage(std::move(title), std::move(text), std::move(button));
        }(self, texts.ERROR, texts.MEDIA_LIBRARY_DISK_FULL, StringExtensions::uppercase(texts.OK)),
        QStringLiteral("disk full"));
}

void Application::setRestoreFunction(RestoreFunction restore)
{
    m_restore = std::move(restore);
}

QCoro::Task<> Application::shutdown(int exitCode)
{
    if (m_shuttingDown)
        co_return;
    m_shuttingDown = true;
    QPointer<Application> self(this);
    PlatformWindow *window = Framewright::instance();
    if (window && !window->isDestroyed()) {
        // Saves the geometry, runs the close handler with force, then the
        // window goes.
        co_await window->requestClose(true);
    } else {
        co_await WindowLifecycle::instance().windowCloseHandler(true);
    }
    QCoreApplication::exit(exitCode);
}

void Application::installSignalHandlers()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        qCWarning(lcApplication) << "No signal handling: socketpair failed";
        return;
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        qCInfo(lcApplication) << "Signal" << int(byte) << "received; closing.";
        platform::runDetached(shutdown(0), QStringLiteral("shutdown"));
    });
    if (::pipe2(watchdogPipe, O_CLOEXEC) == 0) {
        std::thread(runSignalWatchdog).detach();
    } else {
        watchdogPipe[0] = watchdogPipe[1] = -1;
        qCWarning(lcApplication) << "No forced end after a signal: pipe2 failed";
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int runApplication(int argc, char **argv)
{
    platform::tuneAllocator();
    // Before any thread starts: the library's time stamps convert to local
    // time by the thousand.
    platform::pinLocalTimeZone();
    QGuiApplication::setApplicationName(QStringLiteral("Sonarell"));
    QGuiApplication::setOrganizationName(QStringLiteral("Sonarell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brackenfold.sonarell"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Every view, the error view included, starts a drag at the scroll
    // physics' distance.
    FlickPhysics::applyDragStartDistance();

    // Taken as bytes: a file name that is not UTF-8 still names its file.
    QList<QByteArray> rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments.append(QByteArray(argv[i]));
    const QStringList given = absoluteLaunchArguments(
        launchArgumentsFromBytes(rawArguments, QFile::encodeName(QDir::currentPath())), QDir::currentPath());
    // One request is opened: the first argument that is not an option. Only
    // it goes on (to this start or to the running instance, which could not
    // take thousands of file names in one message); the user learns what
    // was left out.
    QStringList arguments;
    QStringList leftOut;
    for (const QString &argument : given) {
        if (arguments.isEmpty() && !argument.startsWith(u'-'))
            arguments << argument;
        else
            leftOut << argument;
    }
    if (!leftOut.isEmpty()) {
        std::fprintf(stderr, "sonarell: only one file, folder or address is opened at a time (%s); left out %lld "
                             "argument(s):\n",
                     arguments.isEmpty() ? "none given" : qUtf8Printable(arguments.first().left(300)),
                     static_cast<long long>(leftOut.size()));
        for (const QString &argument : std::as_const(leftOut))
            std::fprintf(stderr, "  %s\n", qUtf8Printable(argument.left(300)));
    }
    // What no path or stream address comes near is refused before anything
    // starts or is handed over.
    for (const QString &argument : std::as_const(arguments)) {
        if (argument.size() > platform::kMaximumAddressLength) {
            std::fprintf(stderr, "sonarell: an argument is longer than %lld characters; nothing is opened.\n",
                         static_cast<long long>(platform::kMaximumAddressLength));
            return 2;
        }
    }
    // The claim comes first: a later launch opens no database, library or
    // bus name; it hands its arguments over and ends.
    QString claimMessage;
    switch (SingleInstance::claim(arguments, &claimMessage)) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Failed:
        std::fprintf(stderr, "sonarell: another instance is running but did not take the arguments: %s\n",
                     qPrintable(claimMessage));
        return 1;
    case SingleInstance::Outcome::Primary:
        break;
    }

    // For measurements: how quickly the event loop answers, from here on.
    std::unique_ptr<ResponsivenessProbe> probe;
    if (ResponsivenessProbe::requested()) {
        probe = std::make_unique<ResponsivenessProbe>(millisecondsSinceProcessStart(), [] {
            if (!ApplicationMediaLibrary::isInitialized())
                return ResponsivenessProbe::LibraryState{};
            const ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
            return ResponsivenessProbe::LibraryState{library.tracks().size(), library.scanning()};
        });
    }
    Application application(arguments);
    application.installSignalHandlers();
    // The end of the session closes the application as a signal does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &application, [&application](QSessionManager &) {
        platform::runDetached(application.shutdown(0), QStringLiteral("session end"));
    });
    if (!application.createWindow()) {
        if (!application.errorWindowShown())
            return 1;
        return app.exec();
    }
    if (probe)
        probe->watch(application.window());
    platform::runDetached(
        [](Application &application) -> QCoro::Task<> { co_await application.start(); }(application),
        QStringLiteral("start-up"));
    return app.exec();
}
