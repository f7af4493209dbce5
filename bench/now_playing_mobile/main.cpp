// The mobile now-playing bar in a 412 x 915 window over a queue of 100,000
// items at index 50,000 against one of 100 items at index 50, run in turns:
// the mini player grown and shrunk, then the queue panel dragged open and
// shut, one step per frame over about 2 s each. Prints per run the GUI time
// per frame (from the frame's start to the end of its scene-graph
// synchronisation, the basic render loop running everything on one thread),
// the median frame interval and the frames that took longer than 1.5 x
// 16.7 ms, and the queue-model resets during the drags; then the median
// ratios of the large queue's GUI time to the small one's (target <= 1.2).
//
// Run it on an X server: xvfb-run -a -s "-screen 0 412x915x24"
// ./bench_now_playing_mobile [--rounds N]. It plays nothing (libmpv's null
// output, paused).

#include "bench/common/bench_support.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_queue_model.h"
#include "app/ui/now_playing/queue_model.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "platform/async.h"
#include "player/vivaplay.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

// Measures by letting the frames drive themselves: main starts the event loop and launches run(),
// which sets up configuration, player, theme and one window, then opens the two queues in turn.
// For each drag, drive() creates a FrameDriver, which sets one property value, requests a frame
// and queues the next value once that frame is swapped. The samples are reduced to medians in a
// Figures, and run() divides the large queue's median by the small one's. The player singleton and
// the window are shared by all runs, so each run must open its queue, wait for it, and leave the
// bar small again.
Q_IMPORT_QML_PLUGIN(Sonarell_NowPlayingPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)

using namespace std::chrono;

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr int kStepsEachWay = 60; // 1 s up, 1 s down at 60 frames a second

// Polls the condition every 2 ms without blocking: each sleep returns to the event loop, so the
// frames and player events being waited for can arrive. The condition is tested before the clock,
// so one that already holds returns true at once. The callable is copied into the coroutine, but
// whatever it captures by reference must outlive the wait.
template<typename Fn>
QCoro::Task<bool> until(Fn done, milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            co_return false;
        co_await QCoro::sleepFor(milliseconds(2));
    }
    co_return true;
}

// Takes its own copy because it sorts. With an even count it returns the upper of the two middle
// values: 1, 2, 3, 4 gives index 2, so 3. An empty list gives 0, which the ratio code in run()
// checks for before dividing.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Figures
{
    double guiMs = 0;      // median GUI time per frame
    double intervalMs = 0; // median frame interval
    int dropped = 0;       // frames later than 1.5 frame intervals
    // Counts the intervals between swaps, so it is one less than the number of frames swapped.
    int frames = 0;
    double seconds = 0;
    // Filled in by drive(), since FrameDriver knows nothing of the models.
    int resets = 0;
};

// Drives one value per frame through `apply(fraction)` (0 -> 1 -> 0) and
// measures the frames.
class FrameDriver : public QObject
{
public:
    // The window must outlive the driver. Direct connections run the handlers inside the signals,
    // at the moment to be timed; with a threaded render loop they would touch these members from
    // the render thread, hence the basic loop set in main().
    FrameDriver(QQuickWindow *window, std::function<void(double)> apply)
        : m_window(window)
        , m_apply(std::move(apply))
    {
        m_clock.start();
        // One GUI sample: from the start of step() until the scene graph has taken over the
        // changes, including the wait for the requested update to be delivered. Drawing and
        // swapping come later and are not counted.
        connect(window, &QQuickWindow::afterSynchronizing, this, [this] {
            if (m_frameStart >= 0)
                m_gui << (m_clock.nsecsElapsed() - m_frameStart) / 1e6;
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, &FrameDriver::swapped, Qt::DirectConnection);
    }

    // The steps run from 0 to 120 inclusive, 121 values in all, so this turns true when m_step
    // reaches 121 and the value is back at 0.
    bool done() const { return m_step > 2 * kStepsEachWay; }

    void start()
    {
        m_started = m_clock.nsecsElapsed();
        step();
    }

    // Late frames are those over 1.5 x 16.67 = 25 ms. A 33 ms interval counts once, and so does a
    // 200 ms one.
    Figures figures() const
    {
        Figures f;
        f.guiMs = median(m_gui);
        f.intervalMs = median(m_intervals);
        for (double interval : m_intervals)
            f.dropped += interval > 1.5 * kFrameMs ? 1 : 0;
        f.frames = int(m_intervals.size());
        f.seconds = (m_lastSwap - m_started) / 1e9;
        return f;
    }

private:
    // Applies the value for this step and asks for a frame. The start time is taken first, so that
    // the bindings the value triggers are part of the GUI time.
    void step()
    {
        m_frameStart = m_clock.nsecsElapsed();
        const int s = m_step;
        // A triangle: step 30 gives 0.5, step 60 gives 1, step 90 gives (120 - 90) / 60 = 0.5
        // again and step 120 gives 0.
        const double fraction = s <= kStepsEachWay ? double(s) / kStepsEachWay : double(2 * kStepsEachWay - s) / kStepsEachWay;
        m_apply(fraction);
        ++m_step;
        // Guarantees a frame even if the value changed nothing visible; without a swap the chain
        // of steps would stop.
        m_window->update();
    }
    void swapped()
    {
        const qint64 now = m_clock.nsecsElapsed();
        // The first swap has no earlier one to measure from, and the interval is recorded only
        // once a second step has been applied.
        if (m_lastSwap >= 0 && m_step > 1)
            m_intervals << (now - m_lastSwap) / 1e6;
        m_lastSwap = now;
        // Queued, so that the next value is set after the current frame's rendering has returned,
        // not from inside its signal. A call still pending when the driver is destroyed is dropped
        // with it.
        if (!done())
            QMetaObject::invokeMethod(this, [this] { step(); }, Qt::QueuedConnection);
        else
            m_frameStart = -1;
    }

    QQuickWindow *m_window;
    std::function<void(double)> m_apply;
    QElapsedTimer m_clock;
    // Negative while no frame is to be timed: before start() and after the last swap.
    qint64 m_frameStart = -1;
    qint64 m_lastSwap = -1;
    qint64 m_started = 0;
    int m_step = 0;
    QList<double> m_gui;
    QList<double> m_intervals;
};

// Sums the player's own queue model and each QueueModel found below the root. Only the difference
// of two readings is used, so resets from earlier runs cancel out.
int queueModelResets(QQuickItem *root)
{
    int resets = MediaPlayer::instance().queue()->resetCount();
    for (QueueModel *model : root->findChildren<QueueModel *>())
        resets += model->resetCount();
    return resets;
}

// Runs one full up-and-down drag. The function is held by value for the life of the coroutine,
// while the view and whatever the function refers to must last until it finishes. The result of
// the wait is not looked at: after 60 s the figures cover the frames drawn so far.
QCoro::Task<Figures> drive(QQuickView &view, std::function<void(double)> apply)
{
    const int before = queueModelResets(view.rootObject());
    FrameDriver driver(&view, std::move(apply));
    driver.start();
    co_await until([&] { return driver.done(); }, milliseconds(60000));
    Figures figures = driver.figures();
    figures.resets = queueModelResets(view.rootObject()) - before;
    co_return figures;
}

void print(const char *what, int items, const Figures &f)
{
    std::printf("  %-28s %6d items: GUI %.3f ms/frame, interval %.1f ms (median), %d of %d frames late, %.2f s, "
                "queue-model resets %d\n",
                what, items, f.guiMs, f.intervalMs, f.dropped, f.frames, f.seconds, f.resets);
}

QCoro::Task<int> run(QString folder, int rounds)
{
    const QString config = QDir(folder).filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    // Exported before the configuration is initialised below, so the throw-away folder is already
    // named by then.
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    co_await Configuration::ensureInitialized();
    const QString file = QDir(folder).filePath(QStringLiteral("silence.wav"));
    if (!benchsupport::writeSilentWav(file, 1.0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        co_return 1;
    }

    actions::mediaPlayerOpenOnOpen = [] {};
    actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [](QString) {};
    MediaPlayer &player = MediaPlayer::instance();
    co_await player.ensureInitializedPlayer(microseconds(0));

    ThemeBuildContext context;
    context.variant = LayoutVariant::mobile;
    AnimationDuration durations;
    ThemeData data = createM2Theme(QColor(0x65, 0x1f, 0xff), context, ThemeMode::light, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::mobile};
    data.extensions.materialStandard = MaterialStandard{2};
    // Declared before the view, so it is destroyed after it, and the view's bindings have a theme
    // until they are gone.
    Theme theme(std::move(data));
    Layouts::instance().setTheme(&theme);

    QFile qml(QDir(folder).filePath(QStringLiteral("Bench.qml")));
    if (!qml.open(QIODevice::WriteOnly))
        co_return 1;
    qml.write(R"(
        import QtQuick
        import Sonarell.NowPlaying
        Rectangle {
            color: "white"
            NowPlayingBar { objectName: "dock"; anchors.fill: parent }
        })");
    // Closing flushes the text to disk before the view reads the file.
    qml.close();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    if (view.status() != QQuickView::Ready) {
        std::fprintf(stderr, "the view did not load\n");
        co_return 1;
    }
    view.resize(412, 915);
    view.show();

    QList<double> miniRatios, panelRatios;
    QList<double> miniGui[2], panelGui[2];
    // Index 0 is the large queue and index 1 the small one, an order the ratios below rely on.
    // Both are measured in each round, so that slow drift of the machine affects the two alike.
    const int sizes[2] = {100000, 100};
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        for (int which = 0; which < 2; ++which) {
            const int items = sizes[which];
            QList<Playable> playables;
            playables.reserve(items);
            for (int i = 0; i < items; ++i)
                playables << Playable{file, QStringLiteral("Item %1").arg(i), {QStringLiteral("Artist %1").arg(i % 100)}, {}};
            MediaPlayer::OpenOptions options;
            options.mix = false;
            options.play = false;
            options.index = items / 2;
            options.onOpen = MediaPlayer::OnOpen{};
            co_await player.open(playables, options);
            // Waits for both the size and the index. As the sizes alternate, the state left by the
            // previous run, say 100 items at 50, cannot pass for the new one.
            if (!co_await until([&] { return player.state().playables.size() == items && player.index() == items / 2; },
                                milliseconds(120000))) {
                std::fprintf(stderr, "the queue of %d items did not arrive\n", items);
                co_return 1;
            }
            QQuickItem *dock = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("dock"));
            // Each lookup passes a null on, so a missing dock, bar or mini player all end in the
            // one check below.
            QQuickItem *bar = dock ? dock->property("mobileBar").value<QQuickItem *>() : nullptr;
            QQuickItem *mini = bar ? bar->findChild<QQuickItem *>(QStringLiteral("mobileMiniPlayer")) : nullptr;
            if (!mini) {
                std::fprintf(stderr, "no mobile bar\n");
                co_return 1;
            }
            co_await QCoro::sleepFor(milliseconds(300));
            const double minHeight = mini->property("minHeight").toDouble();
            const double maxHeight = mini->property("maxHeight").toDouble();
            // No resting state is named during the drag; dragHeight alone is driven, and "max" or
            // "min" is set afterwards.
            mini->setProperty("rest", QString());
            const Figures grow = co_await drive(view, [&](double f) {
                mini->setProperty("dragHeight", minHeight + (maxHeight - minHeight) * f);
            });
            print("mini player grown, shrunk", items, grow);
            miniGui[which] << grow.guiMs;

            // Grown, with the panel built; the first frame with it.
            QElapsedTimer shown;
            shown.start();
            mini->setProperty("dragHeight", maxHeight);
            mini->setProperty("rest", QStringLiteral("max"));
            QObject *loader = bar->findChild<QObject *>(QStringLiteral("queuePanelLoader"));
            // A missing loader makes the condition false throughout, so it too ends in the message
            // after 10 s.
            if (!co_await until([&] { return loader && loader->property("item").value<QObject *>(); }, milliseconds(10000))) {
                std::fprintf(stderr, "no queue panel\n");
                co_return 1;
            }
            // Forces a frame to be rendered now, so the time printed next covers loading the panel
            // and drawing it, plus up to a polling step or so of waiting.
            view.grabWindow();
            std::printf("  %-28s %6d items: %lld ms to the first frame with the panel\n", "panel shown", items,
                        shown.elapsed());
            QObject *panel = loader->property("item").value<QObject *>();
            const Figures drag = co_await drive(view, [&](double f) { panel->setProperty("position", f); });
            print("queue panel opened, shut", items, drag);
            QObject *list = panel->property("list").value<QObject *>();
            // A list view may move its origin as it estimates item sizes, so contentY alone is not
            // the distance from the start of the list.
            if (list)
                std::printf("  %-28s %6d items: list offset after the first opening %.0f px\n", "", items,
                            list->property("contentY").toDouble() - list->property("originY").toDouble());
            panelGui[which] << drag.guiMs;
            // Back to the small state, with time to settle, so the next queue starts from the same
            // layout.
            mini->setProperty("dragHeight", minHeight);
            mini->setProperty("rest", QStringLiteral("min"));
            co_await QCoro::sleepFor(milliseconds(500));
        }
        // Skips the round when the small queue gave no time to divide by. Otherwise 3.0 ms against
        // 2.5 ms gives 1.2, just at the target.
        if (miniGui[1].last() > 0)
            miniRatios << miniGui[0].last() / miniGui[1].last();
        if (panelGui[1].last() > 0)
            panelRatios << panelGui[0].last() / panelGui[1].last();
    }
    std::printf("GUI time per frame, 100,000 items at 50,000 against 100 (median of %d rounds): "
                "mini player %.2fx, queue panel %.2fx (target <= 1.2)\n",
                rounds, median(miniRatios), median(panelRatios));
    player.dispose();
    // Keeps the event loop turning briefly after the player is disposed of, before the view and
    // theme are destroyed.
    co_await QCoro::sleepFor(milliseconds(200));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything on one thread, so that the GUI time per frame is measured
    // between the frame's own signals.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("SONARELL_MPV_AO", "null");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("sonarell.*.debug=false"));
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    int rounds = 3;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--rounds"));
    // A flag without a value keeps 3 rounds; text that is not a number converts to 0 and is raised
    // to 1.
    if (at >= 0 && at + 1 < arguments.size())
        rounds = std::max(1, arguments.at(at + 1).toInt());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    try {
        player::Vivaplay::ensureInitialized();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Stays 1 unless run() returns, so an exception ends the program with a failure code.
    int code = 1;
    // The coroutine uses the captures stored in this lambda object, so it is a named local that
    // lives until exec() has returned. quit() follows the try block, so it is reached after a
    // caught failure too.
    auto body = [&]() -> QCoro::Task<> {
        try {
            code = co_await run(dir.path(), rounds);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
        }
        app.quit();
    };
    // Started from inside the event loop: the awaits need it running, and a quit() issued before
    // exec() would have no effect.
    QTimer::singleShot(0, [&] { platform::runDetached(body()); });
    app.exec();
    return code;
}
