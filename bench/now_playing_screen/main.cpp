// The now-playing screen at 1920 x 1080 (needs a display: run a Release build
// under xvfb-run -a -s "-screen 0 1920x1080x24" with QT_QPA_PLATFORM=xcb).
// A silent 60 s track plays on libmpv's null output with 500 lines of lyrics
// in a file beside it. Figures printed:
//   1. lyrics of 500 lines following the playing track (from the moment the
//      track is opened, so the lines' arrival and layout count): the GUI
//      thread's time per frame, longest and 99th percentile (target: longest
//      <= 16 ms), and the longest the GUI thread's event loop was held once
//      the lines are there (a 1 ms timer, which adds its own small share to
//      the GUI time);
//   2. the idle screen (paused) with the gradient and the lyrics: frames
//      drawn and the GUI thread's time per second (target: nothing drawn,
//      under 1 % of a core);
//   3. render time per frame with the gradient and without it (the plain
//      colour page), interleaved rounds, and their ratio (target <= 2x);
//   4. the minimised window: the gradient's clock, frames drawn and the GUI
//      thread's time per second (target: no animation work);
//   5. the control panel from the call that opens it to the first frame that
//      shows it, first and median of the next five (target <= 100 ms);
//   6. a second screen, made without a size and sized at once (as a pushed
//      page), over a queue of 100 and of 100,000 items: to its first frame
//      (target < 300 ms, not growing with the queue).
// GUI time of a frame is the CPU time the GUI thread spent between two
// frames, less any rendering done on it; render time is the wall time from
// the start of rendering to the swap. A window manager (openbox, xfwm4,
// icewm or twm, the first found) is started when none runs, so that the
// window can be minimised.
//
// Usage: bench_now_playing_screen [--follow-seconds S] [--rounds N]

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/state/lyrics_notifier.h"
#include "app/ui/now_playing/now_playing.h"
#include "bench/common/bench_support.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "player/vivaplay.h"
#include "testing/wait_for.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

Q_IMPORT_QML_PLUGIN(Sonarell_NowPlayingPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)

namespace {

constexpr int kLines = 500;
constexpr int kLineMs = 120;
constexpr double kTrackSeconds = 62;

double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double wallMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Per frame: the GUI thread's CPU time since the previous frame (less what it
// spent rendering, when it renders) and the wall time of rendering.
class FrameMeter
{
public:
    explicit FrameMeter(QQuickWindow *window) : m_guiThread(QThread::currentThread())
    {
        pthread_getcpuclockid(pthread_self(), &m_guiClock);
        QObject::connect(
            window, &QQuickWindow::beforeRendering, window,
            [this] {
                std::lock_guard lock(m_mutex);
                m_renderStart = wallMs();
                m_renderOnGui = QThread::currentThread() == m_guiThread;
                if (m_renderOnGui)
                    m_renderStartGuiCpu = cpuMs(m_guiClock);
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                std::lock_guard lock(m_mutex);
                const double now = wallMs();
                const double gui = cpuMs(m_guiClock);
                double renderGui = 0;
                if (m_renderOnGui && m_renderStart > 0)
                    renderGui = gui - m_renderStartGuiCpu;
                if (m_lastGuiCpu >= 0 && m_recording) {
                    m_gui.push_back(std::max(0.0, gui - m_lastGuiCpu - renderGui));
                    if (m_renderStart > 0)
                        m_render.push_back(now - m_renderStart);
                }
                m_lastGuiCpu = gui;
                m_renderStart = 0;
                ++m_frames;
            },
            Qt::DirectConnection);
    }

    void start()
    {
        std::lock_guard lock(m_mutex);
        m_gui.clear();
        m_render.clear();
        m_lastGuiCpu = -1;
        m_recording = true;
        m_startGuiCpu = cpuMs(m_guiClock);
        m_startWall = wallMs();
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_recording = false;
        m_guiCpuTotal = cpuMs(m_guiClock) - m_startGuiCpu;
        m_wallTotal = wallMs() - m_startWall;
    }
    std::vector<double> gui() const
    {
        std::lock_guard lock(m_mutex);
        return m_gui;
    }
    std::vector<double> render() const
    {
        std::lock_guard lock(m_mutex);
        return m_render;
    }
    int frames() const { return m_frames.load(); }
    double guiCpuTotal() const { return m_guiCpuTotal; }
    double wallTotal() const { return m_wallTotal; }
    bool rendersOnGui() const { return m_renderOnGui; }
    double guiCpuNow() const { return cpuMs(m_guiClock); }

private:
    QThread *m_guiThread;
    clockid_t m_guiClock{};
    mutable std::mutex m_mutex;
    std::vector<double> m_gui;
    std::vector<double> m_render;
    double m_lastGuiCpu = -1;
    double m_renderStart = 0;
    double m_renderStartGuiCpu = 0;
    bool m_renderOnGui = false;
    bool m_recording = false;
    double m_startGuiCpu = 0;
    double m_startWall = 0;
    double m_guiCpuTotal = 0;
    double m_wallTotal = 0;
    std::atomic<int> m_frames{0};
};

// A window manager started when none runs, stopped at the end.
class WindowManager
{
public:
    ~WindowManager()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
    QString start()
    {
        for (const char *name : {"openbox", "xfwm4", "icewm", "twm"}) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (program.isEmpty())
                continue;
            m_process = std::make_unique<QProcess>();
            m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process->start(program, program.endsWith(QLatin1String("openbox"))
                                          ? QStringList{QStringLiteral("--sm-disable")}
                                          : QStringList());
            if (!m_process->waitForStarted(5000)) {
                m_process.reset();
                continue;
            }
            // One that finds another running ends at once.
            if (m_process->waitForFinished(700)) {
                m_process.reset();
                return QStringLiteral("one already running");
            }
            return QString::fromLatin1(name);
        }
        return QStringLiteral("none");
    }

private:
    std::unique_ptr<QProcess> m_process;
};

// Waits in the event loop (blocked on events, not spinning, so that the GUI
// thread's own time stays the program's).
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template<typename Predicate>
bool waitUntil(Predicate predicate, int ms)
{
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate() || deadline.hasExpired())
            loop.quit();
    });
    if (predicate())
        return true;
    poll.start();
    loop.exec();
    return predicate();
}

// Milliseconds from calling open to the swap of the first frame synchronised
// after it returned (the frame that shows what it made); 0 when none came
// within timeout ms.
template<typename Open>
double untilFirstFrame(QQuickWindow &view, Open open, int timeout)
{
    std::atomic<bool> made{false};
    std::atomic<bool> synced{false};
    std::atomic<bool> swapped{false};
    std::atomic<double> at{0};
    QElapsedTimer clock;
    auto syncing = QObject::connect(
        &view, &QQuickWindow::afterSynchronizing, &view, [&] { synced = synced || made; }, Qt::DirectConnection);
    auto swapping = QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (synced && !swapped.exchange(true))
                at = clock.nsecsElapsed() / 1e6;
        },
        Qt::DirectConnection);
    clock.start();
    open();
    made = true;
    view.update();
    waitUntil([&] { return swapped.load(); }, timeout);
    QObject::disconnect(syncing);
    QObject::disconnect(swapping);
    return at;
}

// The item of that name in the visual tree under from (the carousel's pages
// are not QObject children of the screen).
QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

std::unique_ptr<Theme> makeTheme(ThemeMode mode)
{
    ThemeBuildContext context;
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, AnimationDuration{});
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::desktop};
    data.extensions.materialStandard = MaterialStandard{2};
    return std::make_unique<Theme>(std::move(data));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("SONARELL_MPV_AO", "null");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::printf("now-playing screen: needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    int followSeconds = 20;
    int rounds = 6;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--follow-seconds"))
            followSeconds = std::clamp(arguments[i + 1].toInt(), 2, 55);
        else if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::clamp(arguments[i + 1].toInt(), 1, 50);
    }

    WindowManager windowManager;
    const QString manager = windowManager.start();

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString music = dir.filePath(QStringLiteral("music"));
    QDir().mkpath(config);
    QDir().mkpath(music);
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    const QString song = QDir(music).filePath(QStringLiteral("song.wav"));
    if (!benchsupport::writeSilentWav(song, kTrackSeconds)) {
        std::printf("cannot write %s\n", qPrintable(song));
        return 1;
    }
    {
        QFile lrc(QDir(music).filePath(QStringLiteral("song.lrc")));
        if (!lrc.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < kLines; ++i) {
            const int ms = i * kLineMs;
            lrc.write(QStringLiteral("[%1:%2.%3]Line %4 of the song, with a few words more to wrap\n")
                          .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                          .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                          .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'))
                          .arg(i + 1)
                          .toUtf8());
        }
    }

    player::Vivaplay::ensureInitialized();
    testsupport::waitFor(Configuration::ensureInitialized());
    testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
    {
        ConfigurationChanges changes;
        changes.lrcFromDirectory = true;
        changes.desktopNowPlayingCarousel = 0;
        changes.desktopNowPlayingLyrics = true;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));
    }
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    options.directories = {music};
    testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
    testsupport::waitFor(ApplicationMediaLibrary::instance().initialLoad());
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    waitUntil([&] { return !library.scanning() && !library.refreshing(); }, 60000);
    MediaPlayer &player = MediaPlayer::instance();
    testsupport::waitFor(player.ensureInitializedPlayer(std::chrono::microseconds(0)));
    testsupport::waitFor(LyricsNotifier::ensureInitialized(nullptr));
    LyricsNotifier &lyrics = LyricsNotifier::instance();

    QQuickStyle::setStyle(QStringLiteral("Material"));
    auto windowTheme = makeTheme(ThemeMode::light);
    auto darkTheme = makeTheme(ThemeMode::dark);
    Layouts::instance().setTheme(windowTheme.get());
    NowPlaying::instance().setDarkTheme(darkTheme.get());

    QFile qml(dir.filePath(QStringLiteral("Bench.qml")));
    if (!qml.open(QIODevice::WriteOnly))
        return 1;
    qml.write(R"(
        import QtQuick
        import Sonarell.NowPlaying
        Item {
            id: benchRoot
            property alias screen: screen
            property var panel: null
            property var extra: null
            function openPanel() { panel = NowPlayingControlPanel.show(screen, screen.theme); return panel !== null }
            function closePanel() { if (panel) panel.close(); panel = null }
            // Made without a size and sized at once, as a pushed route page.
            function openScreen() {
                extra = screenComponent.createObject(benchRoot, { width: 0, height: 0 })
                extra.width = benchRoot.width
                extra.height = benchRoot.height
                return extra !== null
            }
            function closeScreen() { if (extra) extra.destroy(); extra = null }
            Component {
                id: screenComponent
                DesktopNowPlayingScreen {
                    windowHost: QtObject {
                        property bool fullscreen: false
                        function setIsFullscreen(enabled) {}
                    }
                }
            }
            DesktopNowPlayingScreen {
                id: screen
                anchors.fill: parent
                windowHost: QtObject {
                    property bool fullscreen: false
                    function setIsFullscreen(enabled) {}
                }
            }
        })");
    qml.close();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::printf("%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.resize(1920, 1080);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    FrameMeter meter(&view);
    QQuickItem *root = view.rootObject();
    QObject *screen = root->property("screen").value<QObject *>();
    wait(1000);

    const QSGRendererInterface *renderer = view.rendererInterface();
    const char *api = renderer->graphicsApi() == QSGRendererInterface::Software ? "software"
                      : renderer->graphicsApi() == QSGRendererInterface::OpenGL ? "OpenGL"
                                                                                 : "other";
    std::printf("now-playing screen 1920 x 1080, Material 2; graphics %s, rendering on the %s thread; window manager: "
                "%s; lyrics %d lines, one every %d ms\n",
                api, meter.rendersOnGui() ? "GUI" : "render", qPrintable(manager), kLines, kLineMs);

    // 1. The track is opened and plays; its lines arrive and are followed.
    benchsupport::StallMeter stalls;
    meter.start();
    {
        MediaPlayer::OpenOptions open;
        open.play = true;
        open.mix = false;
        open.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(player.open({Playable{song, QStringLiteral("Song"), {}, {}}}, open));
    }
    const bool arrived = waitUntil([&] { return lyrics.lyrics().size() == kLines; }, 20000);
    const int arrivalFrame = int(meter.gui().size());
    const int indexBefore = lyrics.index();
    wait(1000);
    stalls.start();
    wait(followSeconds * 1000 - 1000);
    const qint64 longestStall = stalls.stop();
    meter.stop();
    {
        const std::vector<double> gui = meter.gui();
        const std::vector<double> after(gui.begin() + std::min<size_t>(gui.size(), size_t(arrivalFrame) + 2), gui.end());
        std::printf("1. lyrics of %d lines following the track for %d s (%s): %zu frames, lines passed %d; GUI time "
                    "per frame: longest %.2f ms, 99th percentile %.2f ms, median %.3f ms; after the lines arrived: "
                    "longest %.2f ms (target longest <= 16 ms: %s); GUI time %.1f ms per s; from 1 s after the "
                    "lines arrived, the longest the GUI thread's event loop was held %lld ms (wall time)\n",
                    kLines, followSeconds, arrived ? "lines arrived" : "LINES NEVER ARRIVED", gui.size(),
                    lyrics.index() - indexBefore, largest(gui), percentile(gui, 0.99), median(gui), largest(after),
                    largest(gui) <= 16 ? "met" : "MISSED", meter.guiCpuTotal() * 1000.0 / std::max(1.0, meter.wallTotal()),
                    static_cast<long long>(longestStall));
    }

    // 2. Paused: the idle screen with the gradient and the lyrics shown;
    // nothing moves, so nothing is drawn.
    testsupport::waitFor(player.pause());
    wait(1500);
    meter.start();
    wait(5000);
    meter.stop();
    {
        const std::vector<double> gui = meter.gui();
        const double perSecond = meter.guiCpuTotal() * 1000.0 / std::max(1.0, meter.wallTotal());
        std::printf("2. idle screen (paused) with gradient and lyrics, 5 s: %zu frames (%.1f per s); GUI time %.2f ms "
                    "per s (target: no frames and under 1 %% of a core: %s); GUI time per frame: median %.3f ms, "
                    "longest %.2f ms\n",
                    gui.size(), gui.size() * 1000.0 / std::max(1.0, meter.wallTotal()), perSecond,
                    gui.size() <= 1 && perSecond < 10 ? "met" : "MISSED", median(gui), largest(gui));
    }

    // 3. Render time with the gradient and with the plain colour page instead,
    // frames drawn back to back, in alternating rounds.
    QMetaObject::Connection driver =
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&view] { view.update(); }, Qt::QueuedConnection);
    std::vector<double> withGradient, without;
    for (int round = 0; round < rounds * 2; ++round) {
        const bool gradient = (round % 2 == 0) == (round / 2 % 2 == 0);
        QMetaObject::invokeMethod(screen, "setDesktopNowPlayingCarousel", Q_ARG(QVariant, gradient ? 0 : 1));
        // The page slides over; then the frames are counted.
        wait(1200);
        view.update();
        meter.start();
        wait(1500);
        meter.stop();
        const double m = median(meter.render());
        (gradient ? withGradient : without).push_back(m);
    }
    QObject::disconnect(driver);
    QMetaObject::invokeMethod(screen, "setDesktopNowPlayingCarousel", Q_ARG(QVariant, 0));
    const double on = median(withGradient), off = median(without);
    std::printf("3. render time per frame, %d rounds each, interleaved: with the gradient median %.2f ms, without "
                "%.2f ms, ratio %.2f (target <= 2: %s)\n",
                rounds, on, off, off > 0 ? on / off : 0.0, off > 0 && on / off <= 2 ? "met" : "MISSED");

    // 4. Minimised: nothing moves. (The gradient's page was made again when
    // the carousel came back to it.)
    wait(1500);
    const QPointer<QQuickItem> background = findItem(root, QStringLiteral("nowPlayingBackground"));
    if (!background)
        std::printf("   the gradient's page was not found\n");
    const double timeShown = background ? background->property("time").toDouble() : 0;
    wait(500);
    const bool movedShown = background && background->property("time").toDouble() != timeShown;
    const double shownCpu = meter.guiCpuNow();
    QElapsedTimer shownClock;
    shownClock.start();
    wait(3000);
    const double shownCpuPerSecond = (meter.guiCpuNow() - shownCpu) * 1000.0 / shownClock.elapsed();
    view.showMinimized();
    waitUntil([&] { return view.visibility() == QWindow::Minimized && !view.isExposed(); }, 5000);
    wait(1000);
    const double timeBefore = background ? background->property("time").toDouble() : 0;
    const int framesBefore = meter.frames();
    const double cpuBefore = meter.guiCpuNow();
    QElapsedTimer minimised;
    minimised.start();
    wait(3000);
    const double cpuPerSecond = (meter.guiCpuNow() - cpuBefore) * 1000.0 / minimised.elapsed();
    const double timeAfter = background ? background->property("time").toDouble() : 0;
    const int frames = meter.frames() - framesBefore;
    std::printf("4. minimised 3 s (window %s): the gradient's clock %s, %d frames drawn, GUI time %.2f ms per s "
                "(shown: clock %s, %.2f ms per s) (target: no animation work: %s)\n",
                view.isExposed() ? "STILL EXPOSED" : "not exposed", timeAfter == timeBefore ? "stood still" : "MOVED",
                frames, cpuPerSecond, movedShown ? "moving" : "STILL", shownCpuPerSecond,
                timeAfter == timeBefore && frames == 0 ? "met" : "MISSED");
    view.showNormal();
    view.requestActivate();
    if (!QTest::qWaitForWindowExposed(&view))
        std::printf("   the window did not come back\n");
    wait(1500);

    // 5. The control panel, from the call that opens it to its first frame.
    std::vector<double> opens;
    for (int round = 0; round < 6; ++round) {
        QVariant opened;
        opens.push_back(untilFirstFrame(view, [&] {
            QMetaObject::invokeMethod(root, "openPanel", Q_RETURN_ARG(QVariant, opened));
        }, 5000));
        if (!opened.toBool())
            std::printf("   the panel did not open\n");
        QMetaObject::invokeMethod(root, "closePanel");
        wait(800);
    }
    const double later = median(std::vector<double>(opens.begin() + 1, opens.end()));
    std::printf("5. control panel to its first frame: first %.1f ms, median of the next 5 %.1f ms (target <= 100 ms: "
                "%s)\n",
                opens.front(), later, largest(opens) <= 100 ? "met" : "MISSED");

    // 6. A second screen opened over a queue of 100 and of 100,000 items,
    // interleaved: from the call that makes it to its first frame.
    std::vector<double> small, large;
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool many = round % 2 == 1;
        QList<Playable> playables;
        const int count = many ? 100000 : 100;
        playables.reserve(count);
        for (int i = 0; i < count; ++i)
            playables.append(Playable{QStringLiteral("/music/%1.flac").arg(i), QStringLiteral("Track %1").arg(i),
                                      {QStringLiteral("Artist %1").arg(i % 500)}, {}});
        player.queue()->setPlayables(playables);
        wait(500);
        QVariant opened;
        (many ? large : small).push_back(untilFirstFrame(view, [&] {
            QMetaObject::invokeMethod(root, "openScreen", Q_RETURN_ARG(QVariant, opened));
        }, 60000));
        QMetaObject::invokeMethod(root, "closeScreen");
        wait(800);
    }
    std::printf("6. the screen to its first frame, %d rounds each, interleaved: 100 items queued median %.1f ms, "
                "100,000 items queued median %.1f ms, longest %.1f ms (target < 300 ms and not growing with the "
                "queue: %s)\n",
                rounds, median(small), median(large), largest(large),
                largest(large) < 300 && median(large) < 2 * median(small) + 50 ? "met" : "MISSED");

    std::fflush(stdout);
    // The figures are out; the process ends without tearing the player and
    // the library down under their running work.
    std::_Exit(0);
}
