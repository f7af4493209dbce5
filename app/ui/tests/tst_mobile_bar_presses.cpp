// The mobile layout's bars take the presses made on them, through the real
// root view, a library of the fixture files and 240 generated tracks, and a
// queue of the fixture files on the real coordinator (null audio output),
// with real mouse events: a tap on the now-playing bar grows it and opens
// nothing under it (no row plays, no folder opens), a tap on the empty part
// of a page's collapsed top bar plays no row scrolled under it, a drag up
// from the bar grows it and leaves the page where it was, while a drag on
// the top bar still scrolls the page; the selection's panel is gone while
// the grown view is shown. A slow drag on an album tile is neither a tap nor
// a long press where the view under it cannot scroll, Escape shrinks the
// grown view that a track played from the search view brought up, and
// Ctrl+F does nothing (Space still plays).

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/core/startup/application_shortcuts.h"
#include "app/localization/localization.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/state/selection.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/ui/tests/mobile_root_window.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "app/utils/window/keyboard_shortcuts.h"
#include "app/utils/window/tests/test_helpers.h"
#include "medialibrary/src/impl/filesystem/database.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QPointingDevice>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

using namespace mediaplayertest;

namespace {

constexpr int kGenerated = 240;
constexpr int kAlbumTracks = 40;
// The queue the bar shows: the five fixture files.
constexpr int kQueue = 5;

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

// Tracks that are never played: the first 40 make "Long Album".
QList<medialibrary::Track> generatedTracks()
{
    QList<medialibrary::Track> tracks;
    for (int i = 0; i < kGenerated; ++i) {
        medialibrary::Track::Fields fields;
        const bool album = i < kAlbumTracks;
        fields.uri = QStringLiteral("/music/generated/%1.flac").arg(i, 4, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Generated %1").arg(i, 4, 10, QLatin1Char('0'));
        fields.album = album ? QStringLiteral("Long Album") : QStringLiteral("Album %1").arg(i / 10);
        fields.albumArtist = album ? QStringLiteral("Long Artist") : QStringLiteral("Artist %1").arg(i % 7);
        fields.artists = {fields.albumArtist};
        fields.year = 2000;
        fields.trackNumber = i % kAlbumTracks + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

} // namespace

class TestMobileBarPresses : public QObject
{
    Q_OBJECT

    Environment m_env;
    std::unique_ptr<HookCounter> m_hooks;
    std::unique_ptr<Theme> m_theme;
    int m_standard = 0;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QStringList m_folders;

    static void collect(QQuickItem *item, const std::function<bool(QQuickItem *)> &match, QList<QQuickItem *> &out)
    {
        if (!item->isVisible())
            return;
        if (match(item))
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, match, out);
    }
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(m_window->contentItem(), [&name](QQuickItem *item) { return item->objectName() == name; }, found);
        return found;
    }
    QQuickItem *find(const QString &name) const
    {
        const QList<QQuickItem *> found = findAll(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QQuickItem *findIn(QQuickItem *under, const QString &name)
    {
        QList<QQuickItem *> found;
        if (under)
            collect(under, [&name](QQuickItem *item) { return item->objectName() == name; }, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    bool stacksIdle() const
    {
        QList<QQuickItem *> stacks;
        collect(m_window->contentItem(), [](QQuickItem *item) { return item->inherits("QQuickStackView"); }, stacks);
        return std::none_of(stacks.begin(), stacks.end(), [](QQuickItem *stack) { return stack->property("busy").toBool(); });
    }
    static QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // A visible item of that name whose rectangle holds the point.
    QQuickItem *under(const QString &name, const QPointF &at) const
    {
        for (QQuickItem *item : findAll(name)) {
            if (sceneRect(item).contains(at))
                return item;
        }
        return nullptr;
    }

    QQuickItem *shell() const { return find(QStringLiteral("homeShell")); }
    QQuickItem *mobileBar() const
    {
        QQuickItem *home = shell();
        QQuickItem *bar = home ? home->property("nowPlayingBar").value<QQuickItem *>() : nullptr;
        return bar ? bar->property("mobileBar").value<QQuickItem *>() : nullptr;
    }
    qreal percentage() const
    {
        QQuickItem *bar = mobileBar();
        return bar ? bar->property("percentage").toReal() : -1;
    }
    // The collapsed bar's strip, where the window shows it.
    QRectF stripRect() const
    {
        QQuickItem *bar = mobileBar();
        QQuickItem *strip = bar ? bar->property("strip").value<QQuickItem *>() : nullptr;
        return strip ? sceneRect(strip) : QRectF();
    }

    // Every press-and-release that reaches a row or a tile: the tables'
    // and the tiles' own reports, as they make them.
    struct Taps
    {
        QList<std::shared_ptr<QSignalSpy>> spies;
        int count() const
        {
            int n = 0;
            for (const auto &spy : spies)
                n += int(spy->count());
            return n;
        }
    };
    Taps watchTaps() const
    {
        Taps taps;
        QList<QQuickItem *> tables;
        collect(m_window->contentItem(), [](QQuickItem *item) {
            for (const QMetaObject *type = item->metaObject(); type; type = type->superClass()) {
                if (QByteArray(type->className()).startsWith("ListItemTable"))
                    return true;
            }
            return false;
        }, tables);
        for (QQuickItem *table : std::as_const(tables))
            taps.spies << std::make_shared<QSignalSpy>(table, SIGNAL(tapped(int)));
        for (QQuickItem *tile : findAll(QStringLiteral("fileExplorerGridItem")))
            taps.spies << std::make_shared<QSignalSpy>(tile, SIGNAL(tapped(double)));
        return taps;
    }

    // The user's part of the queue (the library's shuffled tracks join it
    // behind, in their own time) and the item played.
    QStringList queueUris() const
    {
        QStringList uris;
        const QList<Playable> &playables = MediaPlayer::instance().queue()->playables();
        for (qsizetype i = 0; i < std::min<qsizetype>(kQueue, playables.size()); ++i)
            uris << playables.at(i).uri;
        uris << QString::number(MediaPlayer::instance().index());
        return uris;
    }

    void useLayout(int standard, const QSize &size)
    {
        if (standard != m_standard) {
            m_theme = makeTheme(2, standard, 200, 100);
            Layouts::instance().setTheme(m_theme.get());
            m_standard = standard;
        }
        if (m_window->size() != size) {
            m_window->resize(size);
            QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
        }
        QTRY_VERIFY(mobileBar());
        QTRY_COMPARE(mobileBar()->property("material3").toBool(), standard == 3);
    }
    void showCollapsedBar()
    {
        NowPlayingMobileNotifier::instance().closeSlidingUpPanel();
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_COMPARE(percentage(), 0.0);
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell()->property("nowPlayingBarShift").toReal(), 0.0);
        QTRY_VERIFY(stripRect().bottom() <= m_window->height() && stripRect().height() > 0);
    }

    // The album page of "Long Album", glided to its top and scrolling; its
    // scroll view, or null.
    QQuickItem *openAlbumPage()
    {
        Router &router = Router::instance();
        router.go(QStringLiteral("/media-library/albums"));
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(
            ApplicationMediaLibrary::instance(), {QStringLiteral("Long Album"), QStringLiteral("Long Artist"), 2000}));
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QQuickItem *screen = find(QStringLiteral("albumScreen"));
            QQuickItem *flick = findIn(screen, QStringLiteral("heroFlickable"));
            if (flick && flick->property("interactive").toBool() && stacksIdle() && flick->property("contentY").toReal() == 0
                && !findAll(QStringLiteral("mobileItemRow")).isEmpty())
                return flick;
            QTest::qWait(20);
        }
        return nullptr;
    }

    // A drag in moves of about 3 px, as a mouse moved by hand makes them.
    void drag(const QPointF &from, const QPointF &by)
    {
        const QPoint start = from.toPoint();
        QTest::mouseMove(m_window, start, 10);
        QTest::mousePress(m_window, Qt::LeftButton, {}, start, 10);
        const int steps = std::max(1, int(std::hypot(by.x(), by.y()) / 3));
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(m_window, (from + by * step / steps).toPoint(), 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, (from + by).toPoint(), 10);
    }

    // A slow drag by `by`, 4 px every 20 ms, by mouse or by touch.
    void slowDrag(const QPointF &from, const QPointF &by, bool touch)
    {
        const int steps = std::max(1, int(std::hypot(by.x(), by.y()) / 4));
        if (!touch) {
            QTest::mouseMove(m_window, from.toPoint(), 10);
            QTest::mousePress(m_window, Qt::LeftButton, {}, from.toPoint(), 10);
            for (int step = 1; step <= steps; ++step)
                QTest::mouseMove(m_window, (from + by * step / steps).toPoint(), 20);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, (from + by).toPoint(), 20);
            return;
        }
        static QPointingDevice *screen = QTest::createTouchDevice();
        QTest::touchEvent(m_window, screen).press(0, from.toPoint(), m_window);
        for (int step = 1; step <= steps; ++step) {
            QTest::qWait(20);
            QTest::touchEvent(m_window, screen).move(0, (from + by * step / steps).toPoint(), m_window);
        }
        QTest::qWait(20);
        QTest::touchEvent(m_window, screen).release(0, (from + by).toPoint(), m_window);
    }
    // The first album tile whose press area lies whole inside the band
    // [top, bottom] of the window, or null.
    QQuickItem *albumTileWithin(QQuickItem *under, qreal top, qreal bottom) const
    {
        QList<QQuickItem *> areas;
        collect(under, [](QQuickItem *item) { return item->objectName() == QLatin1String("albumTapArea"); }, areas);
        for (QQuickItem *area : std::as_const(areas)) {
            const QRectF rect = sceneRect(area);
            if (rect.top() >= top && rect.bottom() <= bottom && rect.left() >= 0 && rect.right() <= m_window->width())
                return area;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const qsizetype fixtures = library.tracks().size();
        testsupport::waitFor(library.database().insertTracks(generatedTracks()));
        testsupport::waitFor(library.populate());
        QCOMPARE(library.tracks().size(), fixtures + kGenerated);
        LibraryChrome::Dependencies chrome;
        chrome.library = &library;
        chrome.configuration = &Configuration::instance();
        LibraryChrome::instance().setDependencies(std::move(chrome));
        // Folders enough to lie under the bar on the folders tab.
        const QDir music(m_env.music);
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("Folder %1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(music.mkpath(name));
            m_folders << music.filePath(name);
        }

        m_hooks = std::make_unique<HookCounter>();
        m_theme = makeTheme(2, 2, 200, 100);
        m_standard = 2;
        Layouts::instance().setTheme(m_theme.get());
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        m_window = mobiletest::loadRootWindow(m_engine);
        QVERIFY(m_window);

        // A queue, so that the bar shows.
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(MediaPlayer::instance().open(m_env.playables(QStringLiteral("ABCDE")), options));
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().hasCurrent(), kTimeout);
        QTRY_VERIFY(mobileBar() && !mobileBar()->property("empty").toBool());
        g_previous = qInstallMessageHandler(recordWarnings);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        m_engine.reset();
        m_hooks.reset();
    }
    void init()
    {
        g_warnings.clear();
        Selection::instance().clear();
    }

    // A tap on the collapsed bar grows it, and whatever lies under the bar
    // (a track row, a folder tile) neither plays nor opens.
    void tapOnTheBarIsTheBarsAlone_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("standard");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("beneath");
        for (const int standard : {2, 3}) {
            for (const QSize size : {QSize(412, 915), QSize(360, 640)}) {
                const QByteArray suffix = QStringLiteral(" M%1 %2").arg(standard).arg(size.width()).toUtf8();
                QTest::newRow("tracks" + suffix) << "tracks" << standard << size << "mobileItemRow";
                QTest::newRow("folders" + suffix) << "folders" << standard << size << "fileExplorerGridItem";
            }
        }
    }
    void tapOnTheBarIsTheBarsAlone()
    {
        QFETCH(QString, tab);
        QFETCH(int, standard);
        QFETCH(QSize, size);
        QFETCH(QString, beneath);
        useLayout(standard, size);
        // (What changing the design printed is not the bars'.)
        g_warnings.clear();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/") + tab));
        QObject *folders = nullptr;
        if (tab == QLatin1String("folders")) {
            QQuickItem *explorer = nullptr;
            QTRY_VERIFY((explorer = find(QStringLiteral("fileExplorer"))) != nullptr);
            folders = explorer->property("model").value<QObject *>();
            QVERIFY(folders);
            // (A path given while a folder is shown opens its name below it.)
            if (folders->property("directory").toString() != m_env.music)
                QVERIFY(QMetaObject::invokeMethod(folders, "navigateToPath", Q_ARG(QString, m_env.music)));
            QTRY_COMPARE(folders->property("directory").toString(), m_env.music);
            QTRY_VERIFY(!folders->property("loading").toBool());
        }
        QTRY_VERIFY(stacksIdle());
        showCollapsedBar();
        const QRectF strip = stripRect();
        // On the strip's empty middle, left of the play button.
        const QPointF at(std::min(120.0, strip.width() / 3), strip.center().y());
        QTRY_VERIFY2(under(beneath, at), "a row or tile lies under the bar");
        const QString location = router.location();
        const QStringList queue = queueUris();
        const int opened = m_hooks->open;
        const Taps taps = watchTaps();
        QVERIFY(!taps.spies.isEmpty());

        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
        QTRY_COMPARE(percentage(), 1.0);
        QTest::qWait(300);
        QCOMPARE(taps.count(), 0);
        QCOMPARE(router.location(), location);
        QCOMPARE(queueUris(), queue);
        QCOMPARE(m_hooks->open, opened);
        if (folders)
            QCOMPARE(folders->property("directory").toString(), m_env.music);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A tap on the title area of an album page's collapsed top bar plays no
    // row scrolled under it; a drag that starts there still scrolls the page.
    void tapOnTheCollapsedTopBarIsTheBarsAlone_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<QSize>("size");
        QTest::newRow("M2 412") << 2 << QSize(412, 915);
        QTest::newRow("M3 412") << 3 << QSize(412, 915);
        QTest::newRow("M2 360") << 2 << QSize(360, 640);
        QTest::newRow("M3 360") << 3 << QSize(360, 640);
    }
    void tapOnTheCollapsedTopBarIsTheBarsAlone()
    {
        QFETCH(int, standard);
        QFETCH(QSize, size);
        useLayout(standard, size);
        // (What changing the design printed is not the bars'.)
        g_warnings.clear();
        showCollapsedBar();
        QQuickItem *flick = openAlbumPage();
        QVERIFY(flick);
        // At the page's end.
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        QVERIFY(end > 0);
        flick->setProperty("contentY", end);
        QQuickItem *header = nullptr;
        QTRY_VERIFY((header = find(QStringLiteral("heroHeader"))) != nullptr);
        QQuickItem *title = find(QStringLiteral("toolbarTitle"));
        QVERIFY(title);
        // Right of the title's text, in the bar's empty part.
        const QRectF bar = sceneRect(header);
        const QPointF at(std::min(bar.right() - 80, sceneRect(title).left() + 200), bar.top() + 30);
        QTRY_VERIFY2(under(QStringLiteral("mobileItemRow"), at), "a row lies under the top bar");
        QVERIFY(bar.contains(at));
        Router &router = Router::instance();
        const QString location = router.location();
        const QStringList queue = queueUris();
        const int opened = m_hooks->open;
        const Taps taps = watchTaps();
        QVERIFY(!taps.spies.isEmpty());

        const qreal before = flick->property("contentY").toReal();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
        QTest::qWait(300);
        QCOMPARE(taps.count(), 0);
        QCOMPARE(router.location(), location);
        QCOMPARE(queueUris(), queue);
        QCOMPARE(m_hooks->open, opened);
        // (The tap did not scroll the page either; the page may still snap
        // its end to a whole pixel meanwhile.)
        QVERIFY2(std::abs(flick->property("contentY").toReal() - before) < 1,
                 qPrintable(QStringLiteral("%1 after, %2 before").arg(flick->property("contentY").toReal()).arg(before)));

        // A drag down from the bar scrolls the page back up.
        drag(at, QPointF(0, 300));
        QTRY_VERIFY(!flick->property("moving").toBool());
        QVERIFY2(flick->property("contentY").toReal() <= before - 250,
                 qPrintable(QString::number(flick->property("contentY").toReal())));
        QCOMPARE(taps.count(), 0);
        QCOMPARE(queueUris(), queue);
        router.go(QStringLiteral("/media-library/albums"));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A drag up that starts on the collapsed bar grows the bar; the album
    // page under it, which could scroll, stays where it was.
    void dragUpFromTheBarGrowsIt_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<QSize>("size");
        QTest::newRow("M2 412") << 2 << QSize(412, 915);
        QTest::newRow("M3 360") << 3 << QSize(360, 640);
    }
    void dragUpFromTheBarGrowsIt()
    {
        QFETCH(int, standard);
        QFETCH(QSize, size);
        useLayout(standard, size);
        // (What changing the design printed is not the bars'.)
        g_warnings.clear();
        showCollapsedBar();
        QQuickItem *flick = openAlbumPage();
        QVERIFY(flick);
        QVERIFY(flick->property("contentHeight").toReal() > flick->height() + 300);
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        const QStringList queue = queueUris();
        const Taps taps = watchTaps();
        // Any move of the page while the bar is dragged.
        QSignalSpy moved(flick, SIGNAL(contentYChanged()));
        const QRectF strip = stripRect();
        drag(QPointF(strip.width() / 2, strip.center().y()), QPointF(0, -300));
        QTRY_COMPARE(percentage(), 1.0);
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(taps.count(), 0);
        QCOMPARE(queueUris(), queue);
        QCOMPARE(shell()->property("nowPlayingBarShift").toReal(), 0.0);
        Router::instance().go(QStringLiteral("/media-library/albums"));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // With tracks selected, the selection's panel floats over the library;
    // growing the bar takes it away (the grown view's controls take their
    // taps: next moves to the next item), shrinking it brings it back. Next
    // starts playing: each row starts and ends paused, so that the queue
    // moves by the tap alone (played on, it would run into the library's
    // generated tracks, which have no files).
    void selectionPanelLeavesTheGrownView_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<QSize>("size");
        QTest::newRow("M3 360") << 3 << QSize(360, 640);
        QTest::newRow("M2 412") << 2 << QSize(412, 915);
    }
    void selectionPanelLeavesTheGrownView()
    {
        QFETCH(int, standard);
        QFETCH(QSize, size);
        useLayout(standard, size);
        MediaPlayer &player = MediaPlayer::instance();
        testsupport::waitFor(player.pause());
        QTRY_VERIFY(!player.playing());
        const auto paused = qScopeGuard([&player] { testsupport::waitFor(player.pause()); });
        // (What changing the design printed is not the bars'.)
        g_warnings.clear();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_VERIFY(stacksIdle());
        showCollapsedBar();
        Selection::instance().select(ApplicationMediaLibrary::instance().tracks().first());
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = find(QStringLiteral("mobileSelectionPanel"))) != nullptr);
        NowPlayingMobileNotifier::instance().maximizeNowPlayingBar();
        QTRY_COMPARE(percentage(), 1.0);
        QVERIFY(!find(QStringLiteral("mobileSelectionPanel")));
        // Every control of the transport row takes its own tap.
        QQuickItem *next = nullptr;
        QTRY_VERIFY((next = find(QStringLiteral("nextButton"))) != nullptr);
        const qint64 index = player.index();
        QList<qint64> moves;
        const QMetaObject::Connection watch = connect(&player, &MediaPlayer::indexChanged, this,
                                                      [&moves, &player] { moves << player.index(); });
        const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(next).center().toPoint());
        // The first move is the tap's; the item it moved to then plays, and
        // may end, meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!moves.isEmpty(), kTimeout);
        QCOMPARE(moves.first(), index + 1);
        QCOMPARE(Selection::instance().count(), 1);
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_COMPARE(percentage(), 0.0);
        QTRY_VERIFY(find(QStringLiteral("mobileSelectionPanel")));
        Selection::instance().clear();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A slow drag on an album tile where the view under it cannot scroll
    // that way (down at the top of the albums grid, up at the end of an
    // artist's page) is a drag: it opens neither the tile's menu nor its
    // page, by mouse and by touch.
    void slowDragOnATileIsNoLongPress_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("touch");
        QTest::newRow("albums grid top, mouse") << "albums" << false;
        QTest::newRow("albums grid top, touch") << "albums" << true;
        QTest::newRow("artist page end, mouse") << "artist" << false;
        QTest::newRow("artist page end, touch") << "artist" << true;
    }
    void slowDragOnATileIsNoLongPress()
    {
        QFETCH(QString, where);
        QFETCH(bool, touch);
        useLayout(2, QSize(412, 915));
        // (Played on, the queue would reach the library's generated tracks,
        // which have no files.)
        testsupport::waitFor(MediaPlayer::instance().pause());
        g_warnings.clear();
        showCollapsedBar();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *flick = nullptr;
        // Clear of the search bar above and the now-playing bar below.
        const qreal top = 140;
        const qreal bottom = stripRect().top() - 8;
        if (where == QLatin1String("albums")) {
            QTRY_VERIFY((flick = find(QStringLiteral("albumsGrid"))) != nullptr);
            flick->setProperty("contentY", flick->property("originY"));
        } else {
            testsupport::waitFor(LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(),
                                                                      {QStringLiteral("Artist 3")}));
            QDeadlineTimer deadline(20000);
            while (!deadline.hasExpired()) {
                QQuickItem *screen = find(QStringLiteral("artistScreen"));
                flick = findIn(screen, QStringLiteral("heroFlickable"));
                if (flick && flick->property("interactive").toBool() && stacksIdle()
                    && findIn(screen, QStringLiteral("albumTapArea")))
                    break;
                flick = nullptr;
                QTest::qWait(20);
            }
            QVERIFY(flick);
            // At the page's end, its last tiles made.
            QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height() + 300);
            const auto end = [flick] {
                return flick->property("originY").toReal() + flick->property("contentHeight").toReal() - flick->height();
            };
            QTRY_VERIFY_WITH_TIMEOUT((flick->setProperty("contentY", end()), QTest::qWait(50),
                                      std::abs(flick->property("contentY").toReal() - end()) < 1
                                          && !flick->property("moving").toBool()),
                                     10000);
            QTest::qWait(300);
        }
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = albumTileWithin(flick, top, bottom)) != nullptr);
        const QRectF rect = sceneRect(area);
        // Within the tile all the way: 200 px where it is that tall.
        const qreal distance = std::min(200.0, rect.height() - 40);
        const bool down = where == QLatin1String("albums");
        const QPointF from(rect.center().x(), down ? rect.top() + 20 : rect.bottom() - 20);
        const qreal before = flick->property("contentY").toReal();
        const QString location = router.location();
        const QStringList queue = queueUris();

        slowDrag(from, QPointF(0, down ? distance : -distance), touch);
        // What a long press would have opened has had the time to.
        QTest::qWait(1200);
        QVERIFY2(!find(QStringLiteral("sheetList")), "the tile's menu opened");
        QCOMPARE(router.location(), location);
        QCOMPARE(queueUris(), queue);
        QVERIFY2(std::abs(flick->property("contentY").toReal() - before) < 1,
                 qPrintable(QStringLiteral("%1 after, %2 before").arg(flick->property("contentY").toReal()).arg(before)));

        // A long press without moving still opens it; a tap still opens the
        // album.
        const QPointF centre = sceneRect(area).center();
        if (touch) {
            static QPointingDevice *screen = QTest::createTouchDevice();
            QTest::touchEvent(m_window, screen).press(0, centre.toPoint(), m_window);
            QTest::qWait(1200);
            QTest::touchEvent(m_window, screen).release(0, centre.toPoint(), m_window);
        } else {
            QTest::mousePress(m_window, Qt::LeftButton, {}, centre.toPoint());
            QTest::qWait(1200);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, centre.toPoint());
        }
        QTRY_VERIFY(find(QStringLiteral("sheetList")));
        QTRY_VERIFY(find(QStringLiteral("sheetEntry0")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("sheetList")));
        QCOMPARE(router.location(), location);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(stacksIdle());
        router.go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(stacksIdle());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // After a track is played from the search view's results, the grown
    // now-playing view lies over the window and the view gives way. The
    // first Escape shrinks the grown view and leaves the library with the
    // collapsed bar (the search view does not come back over it); the
    // search bar opens the view again with its text. The close button of
    // the grown view still brings the search view back.
    void escapeShrinksTheGrownViewFirst()
    {
        useLayout(2, QSize(412, 915));
        // The library's generated tracks have no files: no mix of them after
        // the played ones.
        ConfigurationChanges noMix;
        noMix.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(noMix)));
        g_warnings.clear();
        showCollapsedBar();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        // The albums tab at its top, the search bar in sight.
        QQuickItem *grid = nullptr;
        QTRY_VERIFY((grid = find(QStringLiteral("albumsGrid"))) != nullptr);
        grid->setProperty("contentY", grid->property("originY"));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchHint"))
                    && sceneRect(find(QStringLiteral("mobileSearchHint"))).top() >= 0);
        // Plays the first track of the search view's results for "tone";
        // the grown view then lies over the window.
        const auto playFromTheSearchView = [&] {
            QQuickItem *hint = nullptr;
            QTRY_VERIFY((hint = find(QStringLiteral("mobileSearchHint"))) != nullptr);
            // Once the search bar has stopped moving.
            QRectF last;
            QTRY_VERIFY(stacksIdle() && std::exchange(last, sceneRect(hint)) == sceneRect(hint) && last.top() >= 0);
            QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(hint).center().toPoint());
            QQuickItem *field = nullptr;
            QTRY_VERIFY((field = find(QStringLiteral("mobileSearchField"))) != nullptr);
            QTRY_VERIFY(field->hasActiveFocus());
            field->setProperty("text", QStringLiteral("tone"));
            QQuickItem *screen = nullptr;
            QTRY_VERIFY((screen = find(QStringLiteral("searchScreen"))) != nullptr);
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = findIn(screen, QStringLiteral("mobileItemRow"))) != nullptr);
            QTest::qWait(300);
            const int opened = m_hooks->open;
            QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(row).center().toPoint());
            QTRY_VERIFY_WITH_TIMEOUT(m_hooks->open > opened, kTimeout);
            // What the program's hook does once a queue is opened.
            NowPlayingMobileNotifier::instance().maximizeNowPlayingBar();
            QTRY_COMPARE(percentage(), 1.0);
            QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
            QTest::qWait(300);
        };
        playFromTheSearchView();
        if (QTest::currentTestFailed())
            return;

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(percentage(), 0.0);
        QTest::qWait(400);
        QVERIFY2(!find(QStringLiteral("mobileSearchField")), "the search view came back over the shrunk bar");
        QCOMPARE(percentage(), 0.0);
        const QRectF strip = stripRect();
        QVERIFY(strip.height() > 0 && strip.bottom() <= m_window->height());
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        // The search bar opens the view again with its text.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(find(QStringLiteral("mobileSearchHint"))).center().toPoint());
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = find(QStringLiteral("mobileSearchField"))) != nullptr);
        QCOMPARE(field->property("text").toString(), QStringLiteral("tone"));
        QTRY_VERIFY(field->hasActiveFocus());
        // Escape there closes it.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));

        // Shrunk by its close button, the grown view gives the search view
        // back.
        playFromTheSearchView();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *close = nullptr;
        QTRY_VERIFY((close = find(QStringLiteral("appBarCloseButton"))) != nullptr);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(close).center().toPoint());
        QTRY_COMPARE(percentage(), 0.0);
        QTRY_VERIFY((field = find(QStringLiteral("mobileSearchField"))) != nullptr);
        QCOMPARE(field->property("text").toString(), QStringLiteral("tone"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        testsupport::waitFor(MediaPlayer::instance().pause());
        ConfigurationChanges mix;
        mix.nowPlayingStartMixAfterEnding = true;
        testsupport::waitFor(Configuration::instance().set(std::move(mix)));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }
    // Ctrl+F and Ctrl+S reach the desktop's search field only: on the
    // mobile layout they do nothing, and Space still plays and pauses after
    // them.
    void searchKeysDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+F") << int(Qt::Key_F);
        QTest::newRow("Ctrl+S") << int(Qt::Key_S);
    }
    void searchKeysDoNothing()
    {
        QFETCH(int, key);
        useLayout(2, QSize(412, 915));
        g_warnings.clear();
        showCollapsedBar();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        testsupport::waitFor(MediaPlayer::instance().pause());
        QTRY_VERIFY(!MediaPlayer::instance().playing());
        // The program's actions behind the window's shortcuts.
        ApplicationShortcutActions actions(m_window);
        KeyboardShortcuts::instance().setActions(&actions);
        const auto unset = qScopeGuard([] { KeyboardShortcuts::instance().setActions(nullptr); });
        QQuickItem *focus = m_window->activeFocusItem();
        QTest::keyClick(m_window, Qt::Key(key), Qt::ControlModifier);
        QTest::qWait(300);
        QCOMPARE(m_window->activeFocusItem(), focus);
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().playing(), kTimeout);
        testsupport::waitFor(MediaPlayer::instance().pause());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }
};

QTEST_MAIN(TestMobileBarPresses)
#include "tst_mobile_bar_presses.moc"
