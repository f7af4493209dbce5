// Cost of the sectioned scroll view's row model and of a 100,000-row view.
//
// Tables: one layout pass (metrics and per-section tables) for 100,000
// tracks as a list in 1 and 27 sections, and 10,000 albums as a grid at
// 1920 px in 27 and 10,000 sections; random look-ups (row to section, row
// offset, row at an offset, scroll-label item); table memory per section.
// View (needs a display; run under xvfb-run): the first frame of a view of
// 100,000 tracks in 27 sections, the live delegates, and the frame times
// while scrolling it from end to end.
//
// Usage: bench_sectioned_view [--no-view]

#include "layouts/src/widgets/sectioned_layout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Measures the sectioned layout in two ways: its tables alone, by repeated builds and random
// look-ups, and a whole view that scrolls itself from top to bottom. The table part is plain
// computation timed in a loop. The view part is driven by the window's frame signal: every swapped
// frame records its time and moves the content, which brings about the next frame, until the end
// is reached and the event loop quits. The figures are printed after that.
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {

// Results are stored here because a volatile write has to take place; without it the compiler
// could drop a look-up whose result goes unused.
volatile double sink = 0;

// Microseconds per call of f, the best of five rounds of n calls.
double microsecondsPerCall(int n, const std::function<void()> &f)
{
    // Higher than any real time, so the first round always replaces it. The smallest round is kept
    // because other work on the machine can only add time.
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i)
            f();
        best = std::min(best, timer.nsecsElapsed() / 1000.0 / n);
    }
    return best;
}

struct Case
{
    const char *name;
    int items;
    int sections;
    SectionedParams params;
};

// Builds the tables for each case, then times four kinds of look-up on the tables that the last
// build left in t.
void tables()
{
    std::printf("%-34s %10s %12s %12s %12s %12s %10s\n", "tables", "build us", "index ns", "rowY ns", "rowAt ns",
                "label ns", "B/section");
    SectionedParams list;
    list.width = 1280;
    list.span = 1;
    list.headerExtent = 48;
    list.itemHeight = 56;
    // Leaves span at its default and gives an item width instead, where the list fixes one item
    // per row.
    SectionedParams grid;
    grid.width = 1920;
    grid.margin = 8;
    grid.headerExtent = 48;
    grid.itemWidth = 200;
    grid.itemHeight = 260;
    const std::vector<Case> cases{
        {"100,000 tracks, list, 1 section", 100000, 1, list},
        {"100,000 tracks, list, 27 sections", 100000, 27, list},
        {"10,000 albums, grid, 27 sections", 10000, 27, grid},
        {"10,000 albums, grid, 10,000 sect.", 10000, 10000, grid},
    };
    // Taken by value, since the parameters are completed below and the list of cases is const.
    for (Case c : cases) {
        std::vector<int> counts(c.sections, c.items / c.sections);
        // The first section takes what the division leaves over, so the counts add up exactly:
        // 100,000 in 27 sections is 3,703 each, which leaves 19, so the first has 3,722.
        counts[0] += c.items - (c.items / c.sections) * c.sections;
        c.params.headers = c.sections > 1;
        c.params.sectionCount = c.sections;
        // Only a pointer is handed over, so counts must outlive every build that uses these
        // parameters.
        c.params.itemCounts = counts.data();
        c.params.itemCountsSize = c.sections;
        SectionedTables t;
        const double build = microsecondsPerCall(200, [&] { t.build(c.params); });
        // A fixed seed gives the same rows and offsets in every run, so that runs can be compared.
        // They are drawn beforehand to keep the generator out of the timings.
        QRandomGenerator random(7);
        std::vector<int> rows(4096);
        std::vector<double> offsets(4096);
        for (int i = 0; i < 4096; ++i) {
            rows[i] = random.bounded(t.totalRowCount());
            offsets[i] = random.bounded(t.extent());
        }
        int i = 0;
        // 4096 is a power of two, so the mask wraps the index: 4095 is followed by 0. A round of
        // 1,048,576 calls goes through the table 256 times.
        const double index = microsecondsPerCall(1 << 20, [&] { sink = t.indexToPosition(rows[++i & 4095]).section; });
        const double rowY = microsecondsPerCall(1 << 20, [&] { sink = t.rowY(rows[++i & 4095]); });
        const double rowAt = microsecondsPerCall(1 << 20, [&] { sink = t.rowAt(offsets[++i & 4095]); });
        const double label = microsecondsPerCall(1 << 20, [&] { sink = t.itemAt(offsets[++i & 4095]).position; });
        std::printf("%-34s %10.2f %12.1f %12.1f %12.1f %12.1f %10.1f\n", c.name, build, index * 1000, rowY * 1000,
                    rowAt * 1000, label * 1000, double(t.tableBytes()) / c.sections);
    }
}

// Nearest rank on a sorted copy, so the caller's order stays. For 100 values and p = 0.95 the
// index is 94.05 + 0.5, cut to 94; p = 1 gives the largest value.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

int view()
{
    QQuickView window;
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.resize(1280, 800);
    QElapsedTimer clock;
    bool first = true;
    double firstFrame = 0;
    std::vector<double> frames;
    double last = 0;
    bool scrolling = false;
    QQuickItem *root = nullptr;
    double step = 0;
    double maxY = 0;
    int settle = 0;
    int maxLive = 0;

    // With the window as context the handler runs in the window's thread, even where frames are
    // swapped by a render thread, so it may touch the root item.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (first) {
            first = false;
            firstFrame = now;
            last = now;
            // Falls through to the branch below, so the first frame is itself one of the ten.
            settle = 10;
        }
        if (settle > 0) {
            // A few frames to let the first frame settle, then scroll.
            --settle;
            last = now;
            if (settle == 0)
                scrolling = true;
            // Nothing in the scene changes yet, so a new frame has to be asked for; otherwise the
            // signal would not come again and the scroll would never begin.
            window.update();
            return;
        }
        if (!scrolling)
            return;
        frames.push_back(now - last);
        last = now;
        maxLive = std::max(maxLive, root->property("liveCount").toInt());
        const double y = root->property("contentY").toDouble();
        // Can be reached exactly, because the last step is cut to maxY below.
        if (y >= maxY) {
            scrolling = false;
            QCoreApplication::quit();
            return;
        }
        root->setProperty("contentY", std::min(maxY, y + step));
    });

    clock.start();
    window.setSource(QUrl::fromLocalFile(QStringLiteral(SECTIONED_VIEW_QML)));
    if (window.status() != QQuickView::Ready) {
        for (const auto &error : window.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    // Set before the window is shown, as the frame handler uses it once scrolling starts.
    root = window.rootObject();
    window.show();
    maxY = root->property("contentHeight").toDouble() - root->height();
    // A fast flick: 1.5 screens per frame, over about 4,700 frames.
    step = 1200;
    QCoreApplication::exec();

    const int live = root->property("liveCount").toInt();
    const int created = root->property("createdCount").toInt();
    // Counts a partly visible row as a whole one: 800 / 56 is 14.3, so 15 rows.
    const int perScreen = int(root->height() / 56) + 1;
    std::printf("\nview: 100,000 tracks in 27 sections, 1280 x 800, rows 56 high\n");
    std::printf("  first frame            %8.1f ms (from loading the view)\n", firstFrame);
    std::printf("  live delegates         %8d at the end (%.2f screens of %d rows), at most %d while scrolling"
                " (%.2f screens); %d made in all\n",
                live, double(live) / perScreen, perScreen, maxLive, double(maxLive) / perScreen, created);
    std::printf("  scroll end to end      %8zu frames of %.0f px\n", frames.size(), step);
    std::printf("  frame time  median     %8.2f ms\n", percentile(frames, 0.5));
    std::printf("  frame time  95th pct.  %8.2f ms\n", percentile(frames, 0.95));
    std::printf("  frame time  max        %8.2f ms\n", percentile(frames, 1.0));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Looked up before QGuiApplication removes the options it knows from argv. The switch counts
    // only as the first argument: after "-platform offscreen" it is not seen.
    const bool withView = !(argc > 1 && QByteArray(argv[1]) == "--no-view");
    QGuiApplication app(argc, argv);
    std::printf("sectioned view benchmark: best of 5 rounds\n\n");
    tables();
    if (!withView)
        return 0;
    return view();
}
