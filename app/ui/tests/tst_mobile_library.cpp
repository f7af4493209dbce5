// The library under the mobile layout in a phone-shaped (412 × 915) window,
// over the real root view, a real library of the fixture files and the real
// settings: the bottom navigation, the tab header with its count and sort
// sheet, the search bar with its grid size and overflow buttons, the
// selection's floating toolbar, an album tile growing into its page and
// back, and the folder picker choosing a folder under a private home folder.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/state/theme_notifier.h"
#include "app/ui/media_library/albums/screen/album_screen_model.h"
#include "app/ui/media_library/library_frame.h"
#include "app/state/selection.h"
#include "app/ui/router/route_extras.h"
#include "medialibrary/playlists/playlists.h"
#include "app/ui/router/router.h"
#include "app/ui/tests/mobile_root_window.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "app/utils/window/tests/test_helpers.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/utils/flick_physics.h"

#include <QAnimationDriver>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace mediaplayertest;

namespace {

// Warnings printed while a test runs (QML errors, calls into dead objects).
QStringList g_warnings;

// A connection that ends with its scope, also when a check fails first (the
// handlers capture the test's locals).
struct ScopedConnection
{
    QMetaObject::Connection connection;
    ~ScopedConnection() { QObject::disconnect(connection); }
    void end() { QObject::disconnect(connection); }
};
// Animations go one frame's time further at each frame drawn, however long
// the machine took to draw it: a transition then shows its way in as many
// frames as its length holds, where a clock would let one slow frame on a
// busy machine carry it from start to end.
class FrameSteps : public QAnimationDriver
{
public:
    explicit FrameSteps(QQuickWindow *window)
        : m_window(window)
    {
        QObject::connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (!isRunning())
                return;
            m_elapsed += 16;
            advance();
            m_window->update();
        });
        install();
    }
    ~FrameSteps() override { uninstall(); }
    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override
    {
        m_elapsed = 0;
        QAnimationDriver::start();
        m_window->update();
    }

private:
    QQuickWindow *m_window;
    qint64 m_elapsed = 0;
};

QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class TestMobileLibrary : public QObject
{
    Q_OBJECT

    Environment m_env;
    QTemporaryDir m_home;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    // What play all and shuffle opened: the number of items, shuffled.
    QList<QPair<qsizetype, bool>> m_opened;

    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    // The visible items of that name, in tree order.
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(m_window->contentItem(), name, found);
        found.removeIf([](QQuickItem *item) { return !item->isVisible(); });
        return found;
    }
    QQuickItem *find(const QString &name) const
    {
        const QList<QQuickItem *> found = findAll(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *homeStack() const
    {
        QList<QQuickItem *> found;
        collect(m_window->contentItem(), QStringLiteral("homeStack"), found);
        return found.isEmpty() ? nullptr : found.first();
    }
    // No navigator runs a transition (a stack view takes no input while it
    // does).
    bool stacksIdle() const
    {
        QList<QQuickItem *> items;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->inherits("QQuickStackView"))
                items << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return std::none_of(items.begin(), items.end(), [](QQuickItem *stack) { return stack->property("busy").toBool(); });
    }
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QPointer<QQuickItem> target(item);
        QTRY_VERIFY(stacksIdle());
        QVERIFY(target);
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, center.toPoint());
    }
    // The item shows inside the window and has not moved since the last
    // look (a sheet has ended sliding in).
    bool settledInWindow(const QString &name)
    {
        QQuickItem *item = find(name);
        if (!item) {
            m_lastRect = {};
            return false;
        }
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool still = rect == m_lastRect && QRectF(0, 0, m_window->width(), m_window->height()).contains(rect);
        m_lastRect = rect;
        return still;
    }
    QRectF m_lastRect;
    // The bottom sheet of the top-most open dialog, or nullptr.
    static QObject *topDialogSheet()
    {
        QObject *presenter = Dialogs::instance().property("presenter").value<QObject *>();
        const QVariantList open = presenter ? presenter->property("openDialogs").toList() : QVariantList();
        QObject *dialog = open.isEmpty() ? nullptr : open.last().value<QObject *>();
        return dialog ? dialog->property("sheet").value<QObject *>() : nullptr;
    }
    static QRectF rectOf(QObject *object, const char *property)
    {
        return object->property(property).toRectF();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_env.setUp();
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        m_theme = makeTheme(2, 2, 200, 100);
        Layouts::instance().setTheme(m_theme.get());
        LibraryChrome::Dependencies chrome;
        chrome.library = &ApplicationMediaLibrary::instance();
        chrome.configuration = &Configuration::instance();
        chrome.open = [this](QList<Playable> items, bool shuffle) -> QCoro::Task<> {
            m_opened.append({items.size(), shuffle});
            co_return;
        };
        LibraryChrome::instance().setDependencies(std::move(chrome));
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));

        m_window = mobiletest::loadRootWindow(m_engine);
        QVERIFY(m_window);
        g_previous = qInstallMessageHandler(recordWarnings);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        m_engine.reset();
    }
    void init() { g_warnings.clear(); }
    // The mobile now-playing bar starts out of sight, not shown at all, and
    // choosing a tab shows it.
    void nowPlayingBarStartsHidden()
    {
        QTRY_VERIFY(find(QStringLiteral("homeShell")));
        QQuickItem *shell = find(QStringLiteral("homeShell"));
        QVERIFY(shell->property("nowPlayingBarHidden").toBool());
        QCOMPARE(shell->property("nowPlayingBarShift").toReal(), 1.0);
        auto *bar = shell->property("nowPlayingBar").value<QQuickItem *>();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
    }
    // The navigation bar shows the visible tabs with their labels; the
    // current tab again neither moves nor stores anything, another tab opens
    // and is stored.
    void navigationBar()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileNavigationBar")));
        QQuickItem *bar = find(QStringLiteral("mobileNavigationBar"));
        QCOMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), 915.0);
        QVERIFY(bar->property("labelsShown").toBool());
        QVERIFY(find(QStringLiteral("navigationItem-tracks")));

        // The shifting bar's items are in place once the selected one has
        // its one and a half shares of the width.
        const auto settled = [this, bar](const char *name) {
            const qreal share = bar->width() / (bar->property("tabs").toList().size() + 0.5);
            QQuickItem *item = find(QString::fromLatin1(name));
            return item && qAbs(item->width() - 1.5 * share) < 0.5;
        };
        QTRY_VERIFY(settled("navigationItem-albums"));
        QTRY_VERIFY(stacksIdle());
        const QList<RouteSnapshot> before = router.stack();
        const QString stored = Configuration::instance().mediaLibraryPath();
        click(find(QStringLiteral("navigationItem-albums")));
        QTest::qWait(50);
        QCOMPARE(router.stack().size(), before.size());
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QCOMPARE(Configuration::instance().mediaLibraryPath(), stored);

        click(find(QStringLiteral("navigationItem-tracks")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QTRY_COMPARE(Configuration::instance().mediaLibraryPath(), QStringLiteral("tracks"));
        QCOMPARE(bar->property("selectedIndex").toInt(), 1);
        QTRY_VERIFY(settled("navigationItem-tracks"));
        QVERIFY(g_warnings.isEmpty());
    }

    // Ticking one more visible tab (as the settings' dialog does) adds its
    // destination to the bar, labelled, without a warning.
    void visibleTabAddedWithoutWarnings()
    {
        const MediaLibraryTabs before = Configuration::instance().mediaLibraryVisibleTabs();
        QTRY_VERIFY(find(QStringLiteral("mobileNavigationBar")));
        QVERIFY(!find(QStringLiteral("navigationItem-genres")));
        MediaLibraryTabs tabs = before;
        tabs.append(MediaLibraryTab::genres);
        ConfigurationChanges changes;
        changes.mediaLibraryVisibleTabs = tabs;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));
        LibraryFrame::instance().reloadTabs();
        QTRY_VERIFY(find(QStringLiteral("navigationItem-genres")));
        QCOMPARE(find(QStringLiteral("navigationItem-genres"))->property("label").toString(), Localization::instance().GENRES);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
        ConfigurationChanges back;
        back.mediaLibraryVisibleTabs = before;
        testsupport::waitFor(Configuration::instance().set(std::move(back)));
        LibraryFrame::instance().reloadTabs();
        QTRY_VERIFY(!find(QStringLiteral("navigationItem-genres")));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // With all six tabs, at both phone widths and under both styles, the
    // labels show (none sorts after a ten-character one): each within its
    // own destination, whole, none over another.
    void navigationLabelsWithSixTabs_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<int>("width");
        for (int standard : {2, 3}) {
            QTest::addRow("m%d-412", standard) << standard << 412;
            QTest::addRow("m%d-360", standard) << standard << 360;
        }
    }
    void navigationLabelsWithSixTabs()
    {
        QFETCH(int, standard);
        QFETCH(int, width);
        // The style's own theme, with its text styles.
        std::unique_ptr<Theme> theme;
        {
            ThemeBuildContext context;
            AnimationDuration durations;
            durations.fast = std::chrono::milliseconds(100);
            durations.medium = std::chrono::milliseconds(200);
            ThemeData data = standard == 3
                ? createM3Theme(durations, ThemeNotifier::defaultDarkColorSchemeM3(),
                                ThemeNotifier::defaultLightColorSchemeM3(), ThemeMode::light, context)
                : createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::light, durations);
            data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::mobile};
            data.extensions.materialStandard = MaterialStandard{standard};
            theme = std::make_unique<Theme>(std::move(data));
        }
        Layouts::instance().setTheme(theme.get());
        const MediaLibraryTabs before = Configuration::instance().mediaLibraryVisibleTabs();
        const QSize size = m_window->size();
        auto restore = qScopeGuard([&] {
            m_window->resize(size);
            ConfigurationChanges back;
            back.mediaLibraryVisibleTabs = before;
            testsupport::waitFor(Configuration::instance().set(std::move(back)));
            LibraryFrame::instance().reloadTabs();
            Layouts::instance().setTheme(m_theme.get());
        });
        ConfigurationChanges changes;
        changes.mediaLibraryVisibleTabs = MediaLibraryTabs{MediaLibraryTab::albums, MediaLibraryTab::tracks,
                                                           MediaLibraryTab::artists, MediaLibraryTab::genres,
                                                           MediaLibraryTab::folders, MediaLibraryTab::playlists};
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));
        LibraryFrame::instance().reloadTabs();
        m_window->resize(width, width == 360 ? 640 : 915);
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/playlists")));
        QTRY_VERIFY(find(QStringLiteral("navigationItem-genres")));
        QQuickItem *bar = find(QStringLiteral("mobileNavigationBar"));
        QVERIFY(bar);
        QTRY_COMPARE(int(bar->width()), width);
        QTRY_COMPARE(bar->property("m3").toBool(), standard == 3);
        QVERIFY(bar->property("labelsShown").toBool());
        // The destinations at rest (Material 2's selected one takes one and
        // a half shares of the width).
        QTRY_VERIFY([&] {
            const qreal share = width / (standard == 3 ? 6.0 : 6.5);
            qreal x = 0;
            for (const char *tab : {"albums", "tracks", "artists", "genres", "folders", "playlists"}) {
                QQuickItem *item = find(QStringLiteral("navigationItem-") + QLatin1String(tab));
                const qreal expected = (standard == 2 && qstrcmp(tab, "playlists") == 0 ? 1.5 : 1.0) * share;
                if (!item || qAbs(item->width() - expected) > 0.5 || qAbs(item->mapToScene(QPointF()).x() - x) > 0.5)
                    return false;
                x += expected;
            }
            return true;
        }());
        const QList<QQuickItem *> labels = findAll(QStringLiteral("navigationLabel"));
        QCOMPARE(labels.size(), standard == 3 ? 6 : 1);
        QList<QRectF> shown;
        for (QQuickItem *label : labels) {
            QQuickItem *destination = label;
            while (destination && !destination->objectName().startsWith(QStringLiteral("navigationItem-")))
                destination = destination->parentItem();
            QVERIFY(destination);
            const qreal painted = label->property("paintedWidth").toReal();
            const QPointF centre = label->mapToScene(QPointF(label->width() / 2, 0));
            const QRectF rect(centre.x() - painted / 2, centre.y(), painted, label->height());
            const QRectF box = destination->mapRectToScene(QRectF(0, 0, destination->width(), destination->height()));
            QVERIFY2(painted > 0 && box.contains(rect) && label->property("truncated").toBool() == false,
                     qPrintable(destination->objectName() + QStringLiteral(": %1 px in %2").arg(painted).arg(box.width())));
            for (const QRectF &other : std::as_const(shown)) {
                QVERIFY2(!other.intersects(rect),
                         qPrintable(destination->objectName() + QStringLiteral(": %1..%2 over %3..%4")
                                        .arg(rect.left()).arg(rect.right()).arg(other.left()).arg(other.right())));
            }
            shown << rect;
        }
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The tab's header counts its items and opens the sort sheet, whose
    // check marks move once a choice is applied and stored.
    void headerAndSortSheet()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_VERIFY(find(QStringLiteral("mobileCountText")));
        const qsizetype tracks = ApplicationMediaLibrary::instance().tracks().size();
        QTRY_COMPARE(find(QStringLiteral("mobileCountText"))->property("text").toString(),
                     QStringLiteral("%1 tracks").arg(tracks));
        QQuickItem *button = find(QStringLiteral("mobileSortButton"));
        QVERIFY(button);
        click(button);
        QTRY_COMPARE(findAll(QStringLiteral("sortItem")).size(), 3);
        QCOMPARE(findAll(QStringLiteral("orderItem")).size(), 2);
        const QList<QQuickItem *> items = findAll(QStringLiteral("sortItem"));
        click(items.at(1));
        QTRY_COMPARE(int(Configuration::instance().mediaLibraryTrackSortType()), 1);
        QTRY_COMPARE(items.at(1)->findChild<QQuickItem *>(QStringLiteral("sortCheck"))->opacity(), 1.0);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(findAll(QStringLiteral("sortItem")).isEmpty());
        // Back to the first option, from a new sheet. The tab's view was
        // built again for the new sort: so was its header.
        QTRY_VERIFY(find(QStringLiteral("mobileSortButton")));
        click(find(QStringLiteral("mobileSortButton")));
        QTRY_COMPARE(findAll(QStringLiteral("sortItem")).size(), 3);
        click(findAll(QStringLiteral("sortItem")).at(0));
        QTRY_COMPARE(int(Configuration::instance().mediaLibraryTrackSortType()), 0);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(findAll(QStringLiteral("sortItem")).isEmpty());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A tile grows into its page: mid-way the box lies strictly between the
    // tile and the window and only grows; closing shrinks it back into the
    // tile, which shows again.
    void albumTileGrowsIntoItsPage()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        // The tab's grid is built again when it is shown after a change of
        // the library's sort: take a tile of the grid shown now.
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        // The tab slides into place: the tile is measured where it rests, as
        // the tap below finds it, once no navigator moves it any more.
        QTRY_VERIFY(stacksIdle());
        m_lastRect = {};
        QTRY_VERIFY(settledInWindow(QStringLiteral("albumItem")));
        QPointer<QQuickItem> tile = find(QStringLiteral("albumItem"));
        QVERIFY(tile);
        QQuickItem *stack = homeStack();
        QVERIFY(stack);
        const QRectF tileRect = tile->mapRectToItem(stack, QRectF(0, 0, tile->width(), tile->height()));
        const QRectF full(0, 0, stack->width(), stack->height());

        FrameSteps steps(m_window);
        QList<QRectF> rects;
        ScopedConnection connection{connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (stack->property("containerRunning").toBool())
                rects << rectOf(stack, "containerRect");
        })};
        click(tile);
        // The frames of the transition are sampled as they are drawn.
        QTRY_VERIFY(!rects.isEmpty());
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        QCOMPARE(router.location(), QStringLiteral("/media-library/album"));
        QVERIFY(!rects.isEmpty());
        const QRectF from = rectOf(stack, "containerFrom");
        QCOMPARE(from.size(), tileRect.size());
        bool between = false;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const QRectF &r = rects.at(i);
            if (r.width() > from.width() + 1 && r.width() < full.width() - 1 && r.height() > from.height() + 1
                && r.height() < full.height() - 1)
                between = true;
            if (i > 0) {
                QVERIFY(r.width() >= rects.at(i - 1).width() - 0.01);
                QVERIFY(r.height() >= rects.at(i - 1).height() - 0.01);
            }
        }
        QVERIFY(between);

        rects.clear();
        QVERIFY(router.pop());
        QTRY_VERIFY(!rects.isEmpty());
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        connection.end();
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QVERIFY(!rects.isEmpty());
        for (qsizetype i = 1; i < rects.size(); ++i)
            QVERIFY(rects.at(i).width() <= rects.at(i - 1).width() + 0.01);
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QVERIFY(find(QStringLiteral("albumItem"))->isVisible());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // An artist's and a genre's grid tile grow into their pages as an
    // album's does: mid-way the box lies strictly between the tile and the
    // window, only grows, and its corners go from the tile's rounding
    // (the artist's circle, the genre card's corners) towards square ones;
    // going back shrinks it into the tile, which shows again.
    void nameTileGrowsIntoItsPage_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("tileName");
        QTest::addColumn<QString>("page");
        // The corner radius the box starts from: 0 for a circle as wide as
        // the tile, else that radius (the theme's card corners).
        QTest::addColumn<qreal>("radius");
        QTest::newRow("artist") << QStringLiteral("/media-library/artists") << QStringLiteral("artistItem")
                                << QStringLiteral("/media-library/artist") << qreal(0);
        QTest::newRow("genre") << QStringLiteral("/media-library/genres") << QStringLiteral("genreItem")
                               << QStringLiteral("/media-library/genre") << qreal(4);
    }
    void nameTileGrowsIntoItsPage()
    {
        QFETCH(QString, tab);
        QFETCH(QString, tileName);
        QFETCH(QString, page);
        QFETCH(qreal, radius);
        Router &router = Router::instance();
        QVERIFY(router.go(tab));
        // The tab slides into place: the tile is measured where it rests, as
        // the tap below finds it, once no navigator moves it any more.
        QTRY_VERIFY(find(tileName));
        QTRY_VERIFY(stacksIdle());
        m_lastRect = {};
        QTRY_VERIFY(settledInWindow(tileName));
        QPointer<QQuickItem> tile = find(tileName);
        QVERIFY(tile);
        QQuickItem *stack = homeStack();
        QVERIFY(stack);
        // The artist's page grows out of the round picture, a square as wide
        // as the tile above the name; the genre's out of the whole card.
        const qreal side = tile->width();
        const QSizeF box = radius > 0 ? tile->size() : QSizeF(side, side);
        const QRectF tileRect = tile->mapRectToItem(stack, QRectF(QPointF(0, 0), box));
        const QRectF full(0, 0, stack->width(), stack->height());
        const qreal closedRadius = radius > 0 ? radius : side / 2;

        FrameSteps steps(m_window);
        QList<QRectF> rects;
        QList<qreal> radii;
        ScopedConnection connection{connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (stack->property("containerRunning").toBool()) {
                rects << rectOf(stack, "containerRect");
                radii << stack->property("containerRadius").toReal();
            }
        })};
        // A tap in the middle of the picture (of the card).
        QVERIFY(stacksIdle());
        const QPointF at = tile->mapToScene(QPointF(box.width() / 2, box.height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
        QTRY_COMPARE(router.location(), page);
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        QVERIFY2(!rects.isEmpty(), "the page did not grow out of the tile");
        const QRectF from = rectOf(stack, "containerFrom");
        QCOMPARE(from, tileRect);
        QCOMPARE(stack->property("containerClosedRadius").toReal(), closedRadius);
        bool between = false;
        bool rounded = false;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const QRectF &r = rects.at(i);
            if (r.width() > from.width() + 1 && r.width() < full.width() - 1 && r.height() > from.height() + 1
                && r.height() < full.height() - 1)
                between = true;
            if (radii.at(i) > 0.01 && radii.at(i) < closedRadius - 0.01)
                rounded = true;
            if (i > 0) {
                QVERIFY(r.width() >= rects.at(i - 1).width() - 0.01);
                QVERIFY(r.height() >= rects.at(i - 1).height() - 0.01);
                QVERIFY(radii.at(i) <= radii.at(i - 1) + 0.01);
            }
        }
        QVERIFY(between);
        QVERIFY(rounded);
        QVERIFY(qAbs(stack->property("containerRadius").toReal()) < 0.01);

        rects.clear();
        radii.clear();
        QVERIFY(router.pop());
        QTRY_VERIFY(!rects.isEmpty());
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        connection.end();
        QCOMPARE(router.location(), tab);
        for (qsizetype i = 1; i < rects.size(); ++i) {
            QVERIFY(rects.at(i).width() <= rects.at(i - 1).width() + 0.01);
            QVERIFY(radii.at(i) >= radii.at(i - 1) - 0.01);
        }
        QVERIFY(qAbs(stack->property("containerRadius").toReal() - closedRadius) < 0.01);
        QTRY_VERIFY(find(tileName));
        QVERIFY(find(tileName)->isVisible());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The album page keeps its album, title, tracks and count, in every
    // frame while it shrinks back into its tile (it showed an empty
    // "Unknown Album" page there).
    void albumPageKeepsItsContentWhileClosing()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QTest::qWait(300);
        QQuickItem *stack = homeStack();
        QVERIFY(stack);
        click(find(QStringLiteral("albumItem")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        QPointer<QQuickItem> page = find(QStringLiteral("albumScreen"));
        QVERIFY(page);
        QObject *album = page->property("album").value<QObject *>();
        QVERIFY(album);
        const QString title = album->property("title").toString();
        const int count = album->property("count").toInt();
        QVERIFY(!title.isEmpty());
        QVERIFY(count > 0);

        QStringList seen;
        int frames = 0;
        ScopedConnection connection{connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (!page || !stack->property("containerRunning").toBool())
                return;
            ++frames;
            QObject *model = page->property("album").value<QObject *>();
            const QString shown = model->property("title").toString() + u'/' + model->property("count").toString();
            if (seen.isEmpty() || seen.constLast() != shown)
                seen << shown;
        })};
        QVERIFY(router.pop());
        QTRY_VERIFY(frames > 0);
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        connection.end();
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QCOMPARE(seen, QStringList{title + u'/' + QString::number(count)});
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Back on a tab that was left scrolled down (through an album's page),
    // the floating search bar does not lie over the tab's header.
    void backOnAScrolledTabKeepsTheHeaderClear()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        // A short window, so that the one album's tab scrolls.
        m_window->resize(412, 400);
        struct Restore
        {
            QQuickWindow *window;
            ~Restore() { window->resize(412, 915); }
        } restore{m_window};
        QTRY_COMPARE(m_window->contentItem()->height(), 400.0);
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *frame = find(QStringLiteral("mediaLibraryScreen"));
        QVERIFY(frame);
        auto *flickable = frame->property("flickable").value<QQuickItem *>();
        QVERIFY(flickable);
        QQuickItem *header = find(QStringLiteral("mobileCountText"));
        QVERIFY(header);
        QQuickItem *bar = find(QStringLiteral("mobileSearchBarBox"));
        QVERIFY(bar);
        // Scrolled a little: the header is still in view, below the top.
        QTRY_VERIFY(flickable->property("contentHeight").toReal() > flickable->height() + 40);
        flickable->setProperty("contentY", flickable->property("originY").toReal() + 40);
        const auto clear = [&] {
            const qreal barBottom = bar->mapToScene(QPointF(0, bar->height())).y();
            const qreal headerTop = header->mapToScene(QPointF(0, 0)).y();
            return barBottom <= 0 || headerTop >= barBottom;
        };
        click(find(QStringLiteral("albumItem")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(stacksIdle());
        QVERIFY(router.pop());
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(stacksIdle());
        QCOMPARE(flickable->property("contentY").toReal(), flickable->property("originY").toReal() + 40);
        QTRY_VERIFY2(clear(), qPrintable(QStringLiteral("bar bottom %1, header top %2, offset %3, contentY %4")
                                             .arg(bar->mapToScene(QPointF(0, bar->height())).y())
                                             .arg(header->mapToScene(QPointF(0, 0)).y())
                                             .arg(frame->property("mobileSearchBarOffset").toReal())
                                             .arg(flickable->property("contentY").toReal())));
        // It stays so.
        QTest::qWait(400);
        QVERIFY(clear());
        flickable->setProperty("contentY", flickable->property("originY"));
        m_window->resize(412, 915);
        QTRY_COMPARE(m_window->contentItem()->height(), 915.0);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Going back to the tab while the page grows shrinks it from where it
    // is, and nothing of the transition is left once it ends.
    void goElsewhereWhileOpening()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QTest::qWait(300);
        QQuickItem *stack = homeStack();
        bool running = false;
        ScopedConnection connection{connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (!running && stack->property("containerRunning").toBool()) {
                running = true;
                QVERIFY(Router::instance().go(QStringLiteral("/media-library/tracks")));
            }
        })};
        click(find(QStringLiteral("albumItem")));
        QTRY_VERIFY(running);
        connection.end();
        QCOMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        // The page goes back into its tile from where it was, and the
        // transition then lets go of both.
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        QVERIFY(!stack->property("containerPage").value<QObject *>());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The search bar floats over the tab in place of the desktop's top bar;
    // the grid size button shows on the grid tabs only, and its choice is
    // stored and gives the grid that many columns.
    void searchBarGridSpan()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchBarBox")));
        QVERIFY(!find(QStringLiteral("libraryTopBar")));
        QVERIFY(!find(QStringLiteral("mobileGridSpanButton")));
        QVERIFY(find(QStringLiteral("mobileOverflowButton")));

        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileGridSpanButton")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        // The bar's row has made room for it before the overflow button.
        const auto right = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
        const auto left = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).x(); };
        QTRY_VERIFY(right(find(QStringLiteral("mobileGridSpanButton")))
                    <= left(find(QStringLiteral("mobileOverflowButton"))) + 0.5);
        // "#" takes as many 168 wide tiles as 412 holds with 8 between.
        const struct
        {
            int row;
            int span;
        } cases[] = {{1, 1}, {3, 3}, {0, 2}};
        for (const auto &choice : cases) {
            click(find(QStringLiteral("mobileGridSpanButton")));
            QTRY_VERIFY(settledInWindow(QStringLiteral("row%1").arg(choice.row)));

            click(find(QStringLiteral("row%1").arg(choice.row)));
            QTRY_COMPARE(Configuration::instance().mobileMediaLibraryAlbumGridSpan(), choice.row);
            QTRY_VERIFY(!find(QStringLiteral("row4")));
            QTRY_VERIFY(find(QStringLiteral("albumsGrid")));
            QTRY_COMPARE(find(QStringLiteral("albumsGrid"))->property("span").toInt(), choice.span);
            QTRY_VERIFY(find(QStringLiteral("albumItem")));
        }
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The overflow sheet runs a chosen row after it has closed; closed
    // without a choice it runs nothing.
    void overflowSheet()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileOverflowButton")));
        m_opened.clear();
        click(find(QStringLiteral("mobileOverflowButton")));
        QTRY_COMPARE(findAll(QStringLiteral("overflowRow")).size(), 5);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(findAll(QStringLiteral("overflowRow")).isEmpty());
        QTest::qWait(500);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));

        click(find(QStringLiteral("mobileOverflowButton")));
        QTRY_COMPARE(findAll(QStringLiteral("overflowRow")).size(), 5);
        QTRY_VERIFY(settledInWindow(QStringLiteral("overflowRow")));
        const QList<QQuickItem *> rows = findAll(QStringLiteral("overflowRow"));
        QStringList titles;
        for (QQuickItem *row : rows)
            titles << row->findChild<QQuickItem *>(QStringLiteral("overflowRowTitle"))->property("text").toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("Play all"), QStringLiteral("Shuffle"),
                                      QStringLiteral("Open file or URL"), QStringLiteral("Edit tags"),
                                      QStringLiteral("Settings")}));
        click(rows.at(1));
        QTRY_VERIFY(findAll(QStringLiteral("overflowRow")).isEmpty());
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().first, ApplicationMediaLibrary::instance().tracks().size());
        QVERIFY(m_opened.first().second);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Tapping the search bar opens the search view; its text opens the
    // search page.
    // The search page under the floating bar: its first section starts
    // below the bar, the bar shows the query, and the search view opens
    // with it; after a scroll back to the top the section is below again.
    void searchPageBelowTheBar()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchHint")));
        QVERIFY(router.go(QStringLiteral("/media-library/search?query=Fixture")));
        QTRY_VERIFY(find(QStringLiteral("albumsSection")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *bar = find(QStringLiteral("mobileSearchBarBox"));
        QVERIFY(bar);
        const auto barBottom = [bar] { return bar->mapToScene(QPointF(0, bar->height())).y(); };
        const auto sectionTop = [this] {
            QQuickItem *section = find(QStringLiteral("albumsSection"));
            return section ? section->mapToScene(QPointF(0, 0)).y() : -1.0;
        };
        // The bar in its place (not slid out).
        const qreal rest = bar->mapToScene(QPointF(0, 0)).y();
        QVERIFY(rest >= 0);
        QVERIFY2(sectionTop() >= barBottom(), qPrintable(QStringLiteral("%1 < %2").arg(sectionTop()).arg(barBottom())));
        QCOMPARE(find(QStringLiteral("mobileSearchHint"))->property("text").toString(), QStringLiteral("Fixture"));

        // Scrolled and back at the top.
        auto *list = qobject_cast<QQuickItem *>(find(QStringLiteral("searchList")));
        QVERIFY(list);
        if (list->property("contentHeight").toReal() > list->height()) {
            list->setProperty("contentY", 40);
            list->setProperty("contentY", 0);
        }
        QTRY_COMPARE(bar->mapToScene(QPointF(0, 0)).y(), rest);
        QVERIFY(sectionTop() >= barBottom());

        click(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField")));
        QTRY_COMPARE(find(QStringLiteral("mobileSearchField"))->property("text").toString(), QStringLiteral("Fixture"));
        click(find(QStringLiteral("mobileSearchBack")));
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_COMPARE(find(QStringLiteral("mobileSearchHint"))->property("text").toString(),
                     Localization::instance().SEARCH_HINT);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void searchView()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchHint")));
        click(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField"))->hasActiveFocus());
        for (const char c : {'T', 'r', 'a', 'c', 'k'})
            QTest::keyClick(m_window, c);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/search?query=Track"));
        // Closed with back, nothing is searched.
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchHint")));
        click(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchBack")));
        QTest::keyClick(m_window, 'x');
        click(find(QStringLiteral("mobileSearchBack")));
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The search view shows the results of its text as it is typed, under
    // the field, without leaving the tab; each new text replaces them. A
    // result opened from there closes the view.
    void searchViewShowsResultsAsTyped()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(stacksIdle());
        click(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField"))->hasActiveFocus());
        QQuickItem *field = find(QStringLiteral("mobileSearchField"));
        field->setProperty("text", QString());
        QTRY_VERIFY(find(QStringLiteral("searchScreen")));
        QQuickItem *screen = find(QStringLiteral("searchScreen"));
        QVERIFY(find(QStringLiteral("searchBanner")));
        auto *results = screen->property("results").value<QObject *>();
        QVERIFY(results);
        const auto count = [results](const char *kind) {
            return results->property(kind).value<QObject *>()->property("count").toInt();
        };

        // Typed key by key: the tracks of the fixtures, no album.
        for (const char c : {'t', 'o', 'n', 'e'})
            QTest::keyClick(m_window, c);
        QTRY_COMPARE(count("tracks"), 5);
        QCOMPARE(count("albums"), 0);
        QCOMPARE(screen->property("query").toString(), QStringLiteral("tone"));
        QTRY_VERIFY(find(QStringLiteral("tracksSection")));
        QVERIFY(!find(QStringLiteral("albumsSection")));
        QVERIFY(!find(QStringLiteral("searchBanner")));
        // The results lie under the field, in the window.
        QQuickItem *list = find(QStringLiteral("searchList"));
        QVERIFY(list);
        QQuickItem *viewBar = find(QStringLiteral("mobileSearchViewBar"));
        QVERIFY(list->mapToScene(QPointF(0, 0)).y() >= viewBar->mapToScene(QPointF(0, viewBar->height())).y() - 0.5);
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));

        // Another text: the genre, and the tracks are gone.
        QTest::keySequence(m_window, QKeySequence::SelectAll);
        for (const char c : {'a', 'm', 'b', 'i', 'e', 'n', 't'})
            QTest::keyClick(m_window, c);
        QTRY_COMPARE(count("genres"), 1);
        QTRY_COMPARE(count("tracks"), 0);
        QCOMPARE(screen->property("query").toString(), QStringLiteral("ambient"));
        QTRY_VERIFY(find(QStringLiteral("genresSection")));
        QVERIFY(!find(QStringLiteral("tracksSection")));
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));

        // Nothing matches: the no-items banner.
        QTest::keyClick(m_window, 'q');
        QTRY_VERIFY(find(QStringLiteral("searchNoItemsBanner")));

        // The album's tile opens its page, and the view gives way.
        QTest::keySequence(m_window, QKeySequence::SelectAll);
        for (const char c : {'f', 'i', 'x', 't'})
            QTest::keyClick(m_window, c);
        QTRY_VERIFY(find(QStringLiteral("searchAlbumTile")));
        QTRY_VERIFY(settledInWindow(QStringLiteral("searchAlbumTile")));
        click(find(QStringLiteral("searchAlbumTile")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        QTRY_VERIFY(!find(QStringLiteral("searchScreen")));
        QTRY_VERIFY(stacksIdle());
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // With the albums sorted by album artist (the desktop's order, which
    // the mobile sheet does not offer), the sort button names that order
    // and the sheet lists it, checked; once another order is chosen a new
    // sheet offers the usual three again.
    void albumArtistOrderShows()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileSortButton")));
        const QString albumArtist = Localization::instance().ALBUM_ARTIST;
        LibraryChrome::instance().chooseSortType(QStringLiteral("albums"), 3);
        QTRY_COMPARE(int(Configuration::instance().mediaLibraryAlbumSortType()), 3);
        QTRY_COMPARE(find(QStringLiteral("mobileSortButton"))->property("sortLabel").toString(), albumArtist);
        QTRY_COMPARE(find(QStringLiteral("mobileSortButton"))->findChild<QQuickItem *>(QStringLiteral("sortLabel"))
                         ->property("text").toString(),
                     albumArtist.toUpper());

        click(find(QStringLiteral("mobileSortButton")));
        QTRY_COMPARE(findAll(QStringLiteral("sortItem")).size(), 4);
        QTRY_VERIFY(settledInWindow(QStringLiteral("orderItem")));
        QList<QQuickItem *> items = findAll(QStringLiteral("sortItem"));
        QCOMPARE(items.at(3)->property("title").toString(), albumArtist);
        QTRY_COMPARE(items.at(3)->findChild<QQuickItem *>(QStringLiteral("sortCheck"))->opacity(), 1.0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(items.at(i)->findChild<QQuickItem *>(QStringLiteral("sortCheck"))->opacity(), 0.0);

        // Another order: the marks move, the row stays while the sheet is open.
        click(items.at(0));
        QTRY_COMPARE(int(Configuration::instance().mediaLibraryAlbumSortType()), 0);
        QTRY_COMPARE(items.at(0)->findChild<QQuickItem *>(QStringLiteral("sortCheck"))->opacity(), 1.0);
        QTRY_COMPARE(items.at(3)->findChild<QQuickItem *>(QStringLiteral("sortCheck"))->opacity(), 0.0);
        QCOMPARE(findAll(QStringLiteral("sortItem")).size(), 4);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(findAll(QStringLiteral("sortItem")).isEmpty());
        QTRY_VERIFY(find(QStringLiteral("mobileSortButton")));
        QTRY_COMPARE(find(QStringLiteral("mobileSortButton"))->property("sortLabel").toString(),
                     Localization::instance().A_TO_Z);
        click(find(QStringLiteral("mobileSortButton")));
        QTRY_COMPARE(findAll(QStringLiteral("sortItem")).size(), 3);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(findAll(QStringLiteral("sortItem")).isEmpty());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The selection's toolbar floats on a panel with three actions and
    // MORE; the panel is dragged, and stays inside the window.
    void selectionPanel()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchBarBox")));
        QVERIFY(!find(QStringLiteral("mobileSelectionPanel")));
        const QList<medialibrary::Track> tracks = ApplicationMediaLibrary::instance().tracks();
        QVERIFY(!tracks.isEmpty());
        Selection::instance().select(tracks.first());
        QTRY_VERIFY(find(QStringLiteral("mobileSelectionPanel")));
        QQuickItem *panel = find(QStringLiteral("mobileSelectionPanel"));
        QCOMPARE(panel->width(), 292.0);
        QCOMPARE(panel->height(), 56.0);
        // The desktop's toolbar does not show.
        QVERIFY(findAll(QStringLiteral("selectionToolbar")).isEmpty());
        QCOMPARE(findAll(QStringLiteral("selectionMore")).size(), 1);
        QVERIFY(find(QStringLiteral("selectionAction2")));
        QVERIFY(!find(QStringLiteral("selectionAction3")));
        // Its buttons take no focus from the page.
        for (const char *name : {"selectionAction0", "selectionMore", "clearSelection"})
            QCOMPARE(find(QString::fromLatin1(name))->property("focusPolicy").toInt(), int(Qt::NoFocus));
        // Above the bars, inside the window.
        const QRectF start = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        QVERIFY(start.bottom() <= 915 - 8);
        QVERIFY(start.top() >= 8);

        // Dragged by its card's edge far up: it stops 8 under the top.
        const QPoint grab = panel->mapToScene(QPointF(4, 28)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(m_window, grab - QPoint(step * 3, step * 60));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, grab - QPoint(60, 1200));
        QTRY_COMPARE(panel->y(), 8.0);
        QVERIFY(panel->x() >= 0);
        QVERIFY(panel->x() < start.x());

        Selection::instance().clear();
        QTRY_VERIFY(!find(QStringLiteral("mobileSelectionPanel")));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A row's menu sheet takes the taps made on it: an entry tapped with the
    // mouse runs and closes the sheet, and nothing under the sheet hears the
    // tap (no row plays, no page opens).
    void rowMenuSheetTakesTheTap_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("tracks tab") << QStringLiteral("tracks");
        QTest::newRow("album page") << QStringLiteral("album");
    }
    void rowMenuSheetTakesTheTap()
    {
        QFETCH(QString, page);
        Router &router = Router::instance();
        Selection::instance().clear();
        if (page == QLatin1String("album")) {
            QVERIFY(router.go(QStringLiteral("/media-library/albums")));
            QTRY_VERIFY(find(QStringLiteral("albumItem")));
            QTest::qWait(300);
            click(find(QStringLiteral("albumItem")));
            QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        } else {
            QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        }
        const QString location = router.location();
        QTRY_VERIFY(find(QStringLiteral("mobileMenuButton")));
        QTRY_VERIFY(stacksIdle());
        m_opened.clear();
        // The album page offers to select its rows only while something is
        // selected: a track of another album is (whichever album the first
        // tile found opened: the fixtures make two).
        if (page == QLatin1String("album")) {
            QQuickItem *albumScreen = find(QStringLiteral("albumScreen"));
            QVERIFY(albumScreen);
            auto *album = qobject_cast<AlbumScreenModel *>(albumScreen->property("album").value<QObject *>());
            QVERIFY(album);
            QTRY_VERIFY(album->count() > 0);
            const QList<medialibrary::Track> shown = album->tracks();
            const QList<medialibrary::Track> tracks = ApplicationMediaLibrary::instance().tracks();
            const auto other = std::find_if(tracks.begin(), tracks.end(), [&shown](const medialibrary::Track &track) {
                return std::none_of(shown.begin(), shown.end(),
                                    [&track](const medialibrary::Track &row) { return row.uri() == track.uri(); });
            });
            QVERIFY(other != tracks.end());
            Selection::instance().select(*other);
        }
        const int selected = Selection::instance().count();

        // The menu of the first row; its first entry selects the row.
        click(find(QStringLiteral("mobileMenuButton")));
        QTRY_VERIFY(find(QStringLiteral("sheetEntry0")));
        QTRY_VERIFY(settledInWindow(QStringLiteral("sheetEntry0")));
        QQuickItem *entry = find(QStringLiteral("sheetEntry0"));
        QCOMPARE(entry->property("modelData").toMap().value(QStringLiteral("value")).toInt(), -1);
        QCOMPARE(entry->property("modelData").toMap().value(QStringLiteral("icon")).toString(), QStringLiteral("check"));
        click(entry);
        QTRY_COMPARE(Selection::instance().count(), selected + 1);
        QTRY_VERIFY(!find(QStringLiteral("sheetList")));
        QTest::qWait(300);
        QCOMPARE(Selection::instance().count(), selected + 1);
        QCOMPARE(router.location(), location);
        QVERIFY(m_opened.isEmpty());

        // A tap outside the sheet closes it and reaches nothing under it.
        click(find(QStringLiteral("mobileMenuButton")));
        QTRY_VERIFY(find(QStringLiteral("sheetEntry0")));
        QTRY_VERIFY(settledInWindow(QStringLiteral("sheetEntry0")));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_VERIFY(!find(QStringLiteral("sheetList")));
        QTest::qWait(300);
        QCOMPARE(Selection::instance().count(), selected + 1);
        QCOMPARE(router.location(), location);
        QVERIFY(m_opened.isEmpty());
        Selection::instance().clear();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A page pushed from an open container grows out of it; the container
    // hears when the page has left, with the value it closed with, or with
    // none when it was taken off otherwise.
    void openContainerHearsTheResult()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQuick
import Sonarell.Ui
OpenContainer {
    objectName: "testContainer"
    x: 40; y: 300; width: 120; height: 160
    closedColor: "#336699"
    property var results: []
    onClosed: result => results = results.concat([result === undefined ? "none" : result])
}
)",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *container = qobject_cast<QQuickItem *>(object.get());
        container->setParentItem(m_window->contentItem());
        QCOMPARE(container->property("surfaceColor").value<QColor>(), QColor(QStringLiteral("#336699")));
        const auto top = [&router]() -> RoutePage * {
            const QList<QObject *> pages = router.rootPages();
            return pages.isEmpty() ? nullptr : qobject_cast<RoutePage *>(pages.last());
        };
        QVERIFY(router.push(QStringLiteral("/about"), {}, container));
        QTRY_VERIFY(container->property("openPage").value<QObject *>());
        QCOMPARE(top()->source(), container);
        top()->close(QStringLiteral("chosen"));
        QTRY_COMPARE(container->property("results").toStringList(), QStringList{QStringLiteral("chosen")});
        QTRY_VERIFY(!container->property("openPage").value<QObject *>());

        QVERIFY(router.push(QStringLiteral("/about"), {}, container));
        QTRY_VERIFY(container->property("openPage").value<QObject *>());
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_COMPARE(container->property("results").toStringList(),
                     (QStringList{QStringLiteral("chosen"), QStringLiteral("none")}));

        // Gone before its page closes: nothing is called on it.
        QVERIFY(router.push(QStringLiteral("/about"), {}, container));
        QTRY_VERIFY(container->property("openPage").value<QObject *>());
        object.reset();
        QVERIFY(router.pop());
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QTest::qWait(400);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Scrolling a tab towards its end slides the now-playing bar out below
    // the window, and back into its place when scrolled back.
    // Growing the now-playing bar to full height and back (a drag, then the
    // animations) fades the navigation bar out and in without a binding
    // loop: the bar's largest height is the window's, whatever the
    // navigation bar shows.
    void nowPlayingBarGrowsWithoutLoops()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("homeShell")));
        QQuickItem *shell = find(QStringLiteral("homeShell"));
        QList<QQuickItem *> minis;
        collect(shell, QStringLiteral("mobileMiniPlayer"), minis);
        QVERIFY(!minis.isEmpty());
        QQuickItem *mini = minis.first();
        QTRY_COMPARE(mini->property("percentage").toReal(), 0.0);
        const qreal maxHeight = mini->property("maxHeight").toReal();
        QCOMPARE(maxHeight, shell->height());
        // Step by step, as a drag moves it.
        for (int step = 1; step <= 20; ++step)
            mini->setProperty("dragHeight", mini->property("minHeight").toReal() + (maxHeight - 64) * step / 20.0);
        QCOMPARE(mini->property("percentage").toReal(), 1.0);
        QCOMPARE(mini->property("maxHeight").toReal(), maxHeight);
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 0.0);
        NowPlayingMobileNotifier::instance().maximizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 1.0);
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 0.0);
        QTRY_COMPARE(shell->property("navigationBarFraction").toReal(), 1.0);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Every sheet shows its buttons inside the window at the phone sizes,
    // without a layout loop: the content between the heading and the
    // buttons scrolls when it is taller than the room the sheet leaves it,
    // and a choice in the scrolled list still reaches OK.
    void dialogSheetsShowTheirButtons_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        for (const QSize size : {QSize(412, 915), QSize(360, 640)}) {
            const QByteArray tag = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow(tag + " confirmation") << size << QStringLiteral("confirmation") << QStringLiteral("positiveButton");
            QTest::newRow(tag + " long message") << size << QStringLiteral("message") << QStringLiteral("okButton");
            QTest::newRow(tag + " seven choices") << size << QStringLiteral("selection") << QStringLiteral("okButton");
        }
    }
    void dialogSheetsShowTheirButtons()
    {
        QFETCH(QSize, size);
        QFETCH(QString, kind);
        QFETCH(QString, button);
        m_window->resize(size);
        const auto restore = qScopeGuard([this] { m_window->resize(412, 915); });
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
        Dialogs &dialogs = Dialogs::instance();
        const QString title = QStringLiteral("Delete playlist");
        const QString text = QStringLiteral("Delete the playlist \"A rather long playlist name that wraps\" for good? ");
        std::optional<bool> confirmed;
        bool messageDone = false;
        std::optional<std::optional<int>> chosen;
        QCoro::Task<> task;
        if (kind == QLatin1String("confirmation")) {
            task = [](Dialogs *d, QString t, QString x, std::optional<bool> *out) -> QCoro::Task<> {
                *out = co_await d->showConfirmation(t, x);
            }(&dialogs, title, text, &confirmed);
        } else if (kind == QLatin1String("message")) {
            task = [](Dialogs *d, QString t, QString x, bool *out) -> QCoro::Task<> {
                co_await d->showMessage(t, x);
                *out = true;
            }(&dialogs, title, text.repeated(40), &messageDone);
        } else {
            const QStringList sizes{QStringLiteral("0 KB"), QStringLiteral("50 KB"), QStringLiteral("100 KB"),
                                    QStringLiteral("200 KB"), QStringLiteral("500 KB"), QStringLiteral("1 MB"),
                                    QStringLiteral("2 MB")};
            task = [](Dialogs *d, QString t, QStringList c, std::optional<std::optional<int>> *out) -> QCoro::Task<> {
                *out = co_await d->showSelection(t, c, 1);
            }(&dialogs, QStringLiteral("Minimum file size"), sizes, &chosen);
        }
        // The button, once the sheet is open.
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = topDialogSheet()) != nullptr);
        QTRY_COMPARE(sheet->property("position").toReal(), 1.0);
        QQuickItem *action = nullptr;
        QTRY_VERIFY((action = find(button)) != nullptr);
        QTest::qWait(100);
        const QRectF window(QPointF(0, 0), QSizeF(size));
        const QRectF shown = action->mapRectToScene(QRectF(0, 0, action->width(), action->height()));
        QVERIFY2(action->height() > 20 && window.contains(shown),
                 qPrintable(QStringLiteral("the button lies at %1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                .arg(shown.width()).arg(shown.height())));
        if (kind == QLatin1String("selection")) {
            // The last choice, scrolled into view if need be, then OK.
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = find(QStringLiteral("row6"))) != nullptr);
            auto *frame = find(QStringLiteral("dialogSheetContent"));
            QVERIFY(frame);
            frame->setProperty("contentY", std::max(0.0, frame->property("contentHeight").toReal() - frame->height()));
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            QVERIFY2(window.contains(centre) && centre.y() < shown.top(), qPrintable(QString::number(centre.y())));
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        }
        click(action);
        QTRY_VERIFY(!find(button));
        if (kind == QLatin1String("confirmation")) {
            QTRY_VERIFY(confirmed.has_value());
            QVERIFY(*confirmed);
        } else if (kind == QLatin1String("message")) {
            QTRY_VERIFY(messageDone);
        } else {
            QTRY_VERIFY(chosen.has_value());
            QCOMPARE(*chosen, std::optional<int>(6));
        }
        testsupport::waitFor(task);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // A choice list longer than its sheet (the tag editor's property keys)
    // scrolls under a drag, down to its last row, which a tap chooses.
    void longChoiceListScrollsByDrag()
    {
        QStringList keys;
        for (int i = 0; i < 30; ++i)
            keys << QStringLiteral("KEY%1").arg(i, 2, 10, QLatin1Char('0'));
        std::optional<std::optional<int>> chosen;
        QCoro::Task<> task = [](Dialogs *d, QStringList c, std::optional<std::optional<int>> *out) -> QCoro::Task<> {
            *out = co_await d->showSelection(QStringLiteral("Add property"), c, std::nullopt, false, false);
        }(&Dialogs::instance(), keys, &chosen);
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = topDialogSheet()) != nullptr);
        QTRY_COMPARE(sheet->property("position").toReal(), 1.0);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = find(QStringLiteral("selectionList"))) != nullptr);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // Drags up, each a third of the list's height, until the last row
        // shows (or the list stops moving).
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const auto lastShown = [&]() -> QQuickItem * {
            QQuickItem *row = find(QStringLiteral("row29"));
            return row && shown.contains(row->mapToScene(QPointF(row->width() / 2, row->height() / 2))) ? row : nullptr;
        };
        QQuickItem *last = nullptr;
        for (int drag = 0; drag < 30 && !(last = lastShown()); ++drag) {
            const qreal before = list->property("contentY").toReal();
            const QPoint from = centre.toPoint();
            QTest::mousePress(m_window, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(m_window, from - QPoint(0, int(step * list->height() / 30)), 20);
            QTest::qWait(250);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, from - QPoint(0, int(list->height() / 3)));
            QTRY_VERIFY(!list->property("moving").toBool());
            QVERIFY2(list->property("contentY").toReal() > before || lastShown(),
                     qPrintable(QStringLiteral("the list stayed at %1").arg(before)));
            QVERIFY(list->isVisible());
        }
        QVERIFY(last);
        const QPointF at = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
        const QRectF window(0, 0, m_window->width(), m_window->height());
        QVERIFY2(window.contains(at), qPrintable(QStringLiteral("the last row lies at %1").arg(at.y())));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::optional<int>(29));
        testsupport::waitFor(task);
        QTRY_VERIFY(!find(QStringLiteral("selectionList")));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // An item's menu sheet shows every one of its entries, whole, inside
    // the window and inside the sheet's list, when it opens: a playlist
    // entry's (its one entry), a playlist's and a folder's, under both
    // designs (Material 3 adds a drag handle's row above the entries), on
    // both phone sizes.
    void menuSheetsShowEveryEntry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("standard");
        QTest::addColumn<QString>("menu");
        for (const QSize size : {QSize(412, 915), QSize(360, 640)}) {
            for (const int standard : {2, 3}) {
                for (const char *menu : {"playlist entry", "playlist", "folder"}) {
                    QTest::addRow("%dx%d m%d %s", size.width(), size.height(), standard, menu)
                        << size << standard << QString::fromLatin1(menu);
                }
            }
        }
    }
    void menuSheetsShowEveryEntry()
    {
        QFETCH(QSize, size);
        QFETCH(int, standard);
        QFETCH(QString, menu);
        std::unique_ptr<Theme> theme = makeTheme(2, standard, 200, 100);
        Layouts::instance().setTheme(theme.get());
        m_window->resize(size);
        auto restore = qScopeGuard([this] {
            Layouts::instance().setTheme(m_theme.get());
            m_window->resize(412, 915);
        });
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());

        // A playlist of one entry, and a folder beside the music's files
        // (the folders tab shows a folder, at its top or in the music).
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        medialibrary::Playlists &store = library.playlists();
        const QString name = QStringLiteral("Sheet Playlist");
        const auto findPlaylist = [&store, &name]() -> std::optional<medialibrary::Playlist> {
            for (const medialibrary::Playlist &playlist : store.playlists()) {
                if (playlist.name == name)
                    return playlist;
            }
            return std::nullopt;
        };
        if (!findPlaylist()) {
            testsupport::waitFor(store.create(name));
            QVERIFY(findPlaylist());
            medialibrary::Playlists::EntrySource source;
            source.track = library.tracks().first();
            testsupport::waitFor(store.createEntry(*findPlaylist(), source));
        }
        const medialibrary::Playlist playlist = *findPlaylist();
        const QString folder = QStringLiteral("Sheet Folder");
        QVERIFY(QDir(m_env.music).mkpath(folder));

        QString last;
        if (menu == QLatin1String("playlist entry")) {
            auto extra = QSharedPointer<PlaylistPathExtra>::create();
            extra->playlist = playlist;
            extra->entries = testsupport::waitFor(store.playlistEntries(playlist));
            QCOMPARE(extra->entries.size(), 1);
            QVERIFY(router.push(QStringLiteral("/media-library/playlist"), extra));
            QTRY_VERIFY(find(QStringLiteral("mobileMenuButton")));
            QTRY_VERIFY(settledInWindow(QStringLiteral("mobileMenuButton")));
            click(find(QStringLiteral("mobileMenuButton")));
            last = Localization::instance().REMOVE;
        } else if (menu == QLatin1String("playlist")) {
            QVERIFY(router.push(QStringLiteral("/media-library/playlists")));
            QQuickItem *item = nullptr;
            QTRY_VERIFY((item = [&]() -> QQuickItem * {
                             for (QQuickItem *row : findAll(QStringLiteral("playlistItem"))) {
                                 if (row->property("title").toString() == name)
                                     return row;
                             }
                             return nullptr;
                         }()));
            QTRY_VERIFY(stacksIdle());
            // A long press on the row's collage (clear of the tab's
            // floating button): held until the menu shows.
            const QPoint centre = item->mapToScene(QPointF(40, item->height() / 2)).toPoint();
            QTest::mousePress(m_window, Qt::LeftButton, {}, centre);
            QTRY_VERIFY(find(QStringLiteral("sheetList")));
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, centre);
            last = Localization::instance().DELETE;
        } else {
            QVERIFY(router.push(QStringLiteral("/media-library/folders")));
            QTRY_VERIFY(find(QStringLiteral("fileExplorer")));
            QObject *model = find(QStringLiteral("fileExplorer"))->property("model").value<QObject *>();
            QVERIFY(model);
            QTRY_VERIFY(!model->property("loading").toBool());
            // A folder's tile where the tab stands (the browser is left
            // where it is): a long press, held until the menu shows.
            QQuickItem *tile = nullptr;
            QTRY_VERIFY((tile = [&]() -> QQuickItem * {
                             for (QQuickItem *item : findAll(QStringLiteral("fileExplorerGridItem"))) {
                                 QList<QQuickItem *> icons;
                                 collect(item, QStringLiteral("fileExplorerGridIcon"), icons);
                                 if (!icons.isEmpty() && icons.first()->property("name").toString() == u"folder")
                                     return item;
                             }
                             return nullptr;
                         }()));
            QTRY_VERIFY(stacksIdle());
            const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
            QTest::mousePress(m_window, Qt::LeftButton, {}, centre);
            QTRY_VERIFY(find(QStringLiteral("sheetList")));
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, centre);
            last = Localization::instance().ADD_TO_PLAYLIST;
        }

        // The sheet has ended its opening (its grown and faded in popup
        // item) and stands still.
        QTRY_VERIFY(find(QStringLiteral("sheetList")));
        QQuickItem *list = find(QStringLiteral("sheetList"));
        QQuickItem *popupItem = list;
        while (popupItem && !popupItem->inherits("QQuickPopupItem"))
            popupItem = popupItem->parentItem();
        QVERIFY(popupItem);
        QTRY_VERIFY2(qFuzzyCompare(popupItem->scale(), 1.0) && qFuzzyCompare(popupItem->opacity(), 1.0)
                         && settledInWindow(QStringLiteral("sheetList")),
                     qPrintable(QStringLiteral("scale %1, opacity %2").arg(popupItem->scale()).arg(popupItem->opacity())));
        const int count = list->property("count").toInt();
        QVERIFY(count >= 1);
        const QRectF window(QPointF(0, 0), QSizeF(size));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QStringList hidden;
        QString lastText;
        for (int i = 0; i < count; ++i) {
            QQuickItem *entry = find(QStringLiteral("sheetEntry%1").arg(i));
            const QRectF at = entry ? entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height())) : QRectF();
            if (!entry || !window.contains(at) || !shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
                hidden << QStringLiteral("entry %1 at %2..%3 (list %4..%5, window %6)")
                              .arg(i).arg(at.top()).arg(at.bottom()).arg(shown.top()).arg(shown.bottom())
                              .arg(size.height());
            if (entry && i == count - 1)
                lastText = entry->property("modelData").toMap().value(QStringLiteral("text")).toString();
        }
        // Closed before any check can fail and leave it over the next test;
        // the pointer leaves first (nothing under it is hovered as the
        // sheet goes).
        QTest::mouseMove(m_window, QPoint(-100, -100));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("sheetList")));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u'\n')));
        QCOMPARE(lastText, last);
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Escape with a track's menu open over the album page closes the menu
    // and leaves the page where it is; the next Escape leaves the page.
    void escapeClosesTheMenuBeforeThePage()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QTRY_VERIFY(stacksIdle());
        click(find(QStringLiteral("albumItem")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(find(QStringLiteral("mobileMenuButton")));
        QTRY_VERIFY(stacksIdle());
        click(find(QStringLiteral("mobileMenuButton")));
        QTRY_VERIFY(find(QStringLiteral("sheetEntry0")));
        QTRY_VERIFY(settledInWindow(QStringLiteral("sheetEntry0")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("sheetList")));
        QTest::qWait(300);
        QCOMPARE(router.location(), QStringLiteral("/media-library/album"));
        QVERIFY(find(QStringLiteral("albumScreen")));
        QTRY_VERIFY(stacksIdle());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(stacksIdle());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The now-playing bar lies over the pages: the page area reaches down to
    // the navigation bar whether the bar shows or not, so a hidden bar
    // leaves no empty band over the navigation bar.
    void nowPlayingBarLiesOverThePages()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_VERIFY(find(QStringLiteral("mobileNavigationBar")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *shell = find(QStringLiteral("homeShell"));
        QVERIFY(shell);
        auto *bar = shell->property("nowPlayingBar").value<QQuickItem *>();
        QVERIFY(bar);
        // A queue, so that the bar has its height.
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(MediaPlayer::instance().open(m_env.playables(QStringLiteral("AB")), options));
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().hasCurrent(), kTimeout);
        // What the player's engine said while it started is not the view's.
        g_warnings.removeIf([](const QString &message) { return message.startsWith(QLatin1String("vivaplay:")); });
        QTRY_VERIFY(bar->property("dockHeight").toReal() > 0);
        QQuickItem *stack = homeStack();
        QQuickItem *navigation = find(QStringLiteral("mobileNavigationBar"));
        const auto pageBottom = [stack] { return stack->mapToScene(QPointF(0, stack->height())).y(); };
        const qreal navigationTop = navigation->parentItem()->mapToScene(QPointF(0, 0)).y();
        for (const bool shown : {true, false}) {
            if (shown)
                NowPlayingMobileNotifier::instance().showNowPlayingBar();
            else
                NowPlayingMobileNotifier::instance().hideNowPlayingBar();
            QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), shown ? 0.0 : 1.0);
            QCOMPARE(pageBottom(), navigationTop);
            // The bar, when shown, lies over the page's lower part, and the
            // floating refresh button stays above it.
            if (shown) {
                const qreal barTop = bar->mapToScene(QPointF(0, bar->height() - bar->property("dockHeight").toReal())).y();
                QCOMPARE(barTop + bar->property("dockHeight").toReal(), navigationTop);
                if (QQuickItem *refresh = find(QStringLiteral("refreshButton")))
                    QTRY_VERIFY(refresh->mapToScene(QPointF(0, refresh->height())).y() <= barTop - 0.5 - 8);
            } else {
                QVERIFY(!bar->isVisible());
            }
        }
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The grown now-playing view takes every press over it: wherever the
    // pointer lands (on a control or in a gap between them) what takes the
    // press belongs to the bar, never to the library under it.
    void grownViewTakesEveryPress()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *shell = find(QStringLiteral("homeShell"));
        QVERIFY(shell);
        auto *bar = shell->property("nowPlayingBar").value<QQuickItem *>();
        QVERIFY(bar);
        QTRY_VERIFY(bar->property("dockHeight").toReal() > 0);
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        QList<QQuickItem *> minis;
        collect(shell, QStringLiteral("mobileMiniPlayer"), minis);
        QVERIFY(!minis.isEmpty());
        QQuickItem *mini = minis.first();
        NowPlayingMobileNotifier::instance().maximizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 1.0);
        QTest::qWait(400);
        // An item of the bar, or a pointer handler on one.
        const auto insideBar = [bar](QObject *object) {
            while (object && !qobject_cast<QQuickItem *>(object))
                object = object->parent();
            for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
                if (item == bar)
                    return true;
            }
            return false;
        };
        const auto inPopup = [](QObject *object) {
            while (object && !qobject_cast<QQuickItem *>(object))
                object = object->parent();
            for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
                if (item->inherits("QQuickOverlay"))
                    return true;
            }
            return false;
        };
        QStringList missed;
        for (int y = 20; y < m_window->height(); y += 37) {
            for (int x = 6; x < m_window->width(); x += 50) {
                const QPointF at(x, y);
                QMouseEvent press(QEvent::MouseButtonPress, at, at, m_window->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QGuiApplication::sendEvent(m_window, &press);
                QObject *grabber = press.exclusiveGrabber(press.point(0));
                // Taken back from whatever holds it (a control is cancelled,
                // not clicked).
                press.setExclusiveGrabber(press.point(0), nullptr);
                press.clearPassiveGrabbers(press.point(0));
                // Let go far outside the window: no tap, nothing runs.
                const QPointF away(-1000, -1000);
                QMouseEvent release(QEvent::MouseButtonRelease, away, away, m_window->mapToGlobal(away),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QGuiApplication::sendEvent(m_window, &release);
                // (A press that a view of the bar holds back, as a page view
                // does, has no grabber yet: it reached nothing under the bar.)
                // (What lies in the window's overlay, as the queue panel's
                // switch does, is above the library too.)
                if (grabber && !insideBar(grabber) && !inPopup(grabber))
                    missed << QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(
                        grabber ? QString::fromLatin1(grabber->metaObject()->className()) + u' ' + grabber->objectName() : QStringLiteral("none"));
                // Nothing may have changed the view; stop if it did.
                if (mini->property("percentage").toReal() < 1.0 || router.location() != QStringLiteral("/media-library/albums"))
                    break;
            }
            if (mini->property("percentage").toReal() < 1.0 || router.location() != QStringLiteral("/media-library/albums"))
                break;
        }
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
        QCOMPARE(mini->property("percentage").toReal(), 1.0);
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        NowPlayingMobileNotifier::instance().closeSlidingUpPanel();
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 0.0);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The "Results for" page lays its tiles out between equal margins, at
    // either phone width: albums, artists and genres.
    void searchItemsGridIsCentred_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("width");
        for (int width : {412, 360}) {
            QTest::addRow("albums-%d", width) << 0 << width;
            QTest::addRow("artists-%d", width) << 1 << width;
            QTest::addRow("genres-%d", width) << 2 << width;
        }
    }
    void searchItemsGridIsCentred()
    {
        QFETCH(int, kind);
        QFETCH(int, width);
        const QSize size = m_window->size();
        auto restore = qScopeGuard([this, size] {
            Router::instance().go(QStringLiteral("/media-library/albums"));
            m_window->resize(size);
        });
        m_window->resize(width, width == 360 ? 640 : 915);
        QTRY_COMPARE(int(m_window->contentItem()->width()), width);
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        // Seven results of the kind (one item repeated): a full first row.
        const ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        auto *extra = new SearchItemsPathExtra;
        extra->query = QStringLiteral("fixture");
        for (int i = 0; i < 7; ++i) {
            if (kind == 0)
                extra->items.append(std::make_shared<medialibrary::Album>(library.albums().first()));
            else if (kind == 1)
                extra->items.append(std::make_shared<medialibrary::Artist>(library.artists().first()));
            else
                extra->items.append(std::make_shared<medialibrary::Genre>(library.genres().first()));
        }
        QVERIFY(router.push(QStringLiteral("/media-library/search-items"), extra));
        QTRY_VERIFY(find(QStringLiteral("searchItemsGrid")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *grid = find(QStringLiteral("searchItemsGrid"));
        // The tiles of the first row, left to right.
        QList<QRectF> row;
        QTRY_VERIFY([&] {
            row.clear();
            auto *content = grid->property("contentItem").value<QQuickItem *>();
            for (QQuickItem *tile : content->childItems()) {
                // The tiles (not what a tile lays beside itself).
                if (!tile->isVisible() || tile->width() <= 0 || !tile->property("itemWidth").isValid())
                    continue;
                const QRectF rect = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
                if (row.isEmpty() || qAbs(rect.top() - row.first().top()) < 1)
                    row << rect;
                else if (rect.top() < row.first().top())
                    row = {rect};
            }
            return row.size() >= 2;
        }());
        std::sort(row.begin(), row.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
        const qreal left = row.first().left();
        const qreal right = width - row.last().right();
        QStringList shown;
        for (const QRectF &rect : std::as_const(row))
            shown << QStringLiteral("%1+%2").arg(rect.left()).arg(rect.width());
        QVERIFY2(left >= 8 && qAbs(left - right) <= 1,
                 qPrintable(QStringLiteral("tiles %1: %2 px on the left, %3 on the right")
                                .arg(shown.join(u' ')).arg(left).arg(right)));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The pointer resting anywhere over the grown now-playing view hovers
    // nothing of the library under it (so none of its tooltips shows),
    // under both styles' bars.
    void grownViewTakesEveryHover_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("m2") << 2;
        QTest::newRow("m3") << 3;
    }
    void grownViewTakesEveryHover()
    {
        QFETCH(int, standard);
        std::unique_ptr<Theme> theme = makeTheme(2, standard, 200, 100);
        Layouts::instance().setTheme(theme.get());
        auto restore = qScopeGuard([this] { Layouts::instance().setTheme(m_theme.get()); });
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *shell = find(QStringLiteral("homeShell"));
        QVERIFY(shell);
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        QTRY_VERIFY(shell->property("nowPlayingBar").value<QQuickItem *>());
        auto *bar = shell->property("nowPlayingBar").value<QQuickItem *>();
        // The style's bar, built afresh for the theme.
        const auto styleBar = [bar]() -> QQuickItem * {
            QList<QQuickItem *> found;
            collect(bar, QStringLiteral("mobileNowPlayingBar"), found);
            auto *inner = found.isEmpty() ? nullptr : found.first()->property("bar").value<QQuickItem *>();
            return inner && inner->isVisible() ? inner : nullptr;
        };
        QTRY_VERIFY(styleBar() && styleBar()->property("material3").toBool() == (standard == 3));
        QList<QQuickItem *> minis;
        collect(styleBar(), QStringLiteral("mobileMiniPlayer"), minis);
        QVERIFY(!minis.isEmpty());
        QQuickItem *mini = minis.first();
        NowPlayingMobileNotifier::instance().maximizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 1.0);
        // The hovered controls and hover handlers outside the bar.
        const auto hoveredOutside = [this, bar] {
            QStringList out;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item == bar || !item->isVisible())
                    return;
                if (item->inherits("QQuickControl") && item->property("hovered").toBool())
                    out << QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
                for (QObject *child : item->children()) {
                    if (child->inherits("QQuickHoverHandler") && child->property("hovered").toBool())
                        out << QStringLiteral("HoverHandler of ") + QString::fromLatin1(item->metaObject()->className())
                                   + u' ' + item->objectName();
                }
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(m_window->contentItem());
            return out;
        };
        QStringList hovered;
        // Over the search bar's buttons, the tiles and their texts, the
        // refresh button and the navigation bar beneath.
        for (int y = 12; y < m_window->height() && hovered.isEmpty(); y += 31) {
            for (int x = 8; x < m_window->width() && hovered.isEmpty(); x += 44) {
                QTest::mouseMove(m_window, QPoint(x, y));
                QCoreApplication::processEvents();
                const QStringList now = hoveredOutside();
                if (!now.isEmpty())
                    hovered << QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(now.join(QStringLiteral(", ")));
            }
        }
        QTest::mouseMove(m_window, QPoint(-100, -100));
        NowPlayingMobileNotifier::instance().closeSlidingUpPanel();
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_COMPARE(mini->property("percentage").toReal(), 0.0);
        QVERIFY2(hovered.isEmpty(), qPrintable(hovered.join(u'\n')));
    }

    // Back from a page opened from the search view lands on the view again,
    // with its text and results; the grown now-playing view (a track played
    // from the results) takes the view's place until it shrinks.
    void backFromASearchResultShowsTheSearch()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(stacksIdle());
        click(find(QStringLiteral("mobileSearchHint")));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField")));
        QQuickItem *field = find(QStringLiteral("mobileSearchField"));
        QTRY_VERIFY(field->hasActiveFocus());
        field->setProperty("text", QStringLiteral("fixt"));
        QTRY_VERIFY(find(QStringLiteral("searchAlbumTile")));
        QTRY_VERIFY(settledInWindow(QStringLiteral("searchAlbumTile")));
        click(find(QStringLiteral("searchAlbumTile")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        QTRY_VERIFY(stacksIdle());
        QVERIFY(router.pop());
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField")));
        QCOMPARE(find(QStringLiteral("mobileSearchField"))->property("text").toString(), QStringLiteral("fixt"));
        QTRY_VERIFY(find(QStringLiteral("searchAlbumTile")));

        // The now-playing view grows: the search gives way, and is back
        // once the view has shrunk.
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        NowPlayingMobileNotifier::instance().maximizeNowPlayingBar();
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        NowPlayingMobileNotifier::instance().minimizeNowPlayingBar();
        QTRY_VERIFY(find(QStringLiteral("mobileSearchField")));
        QCOMPARE(find(QStringLiteral("mobileSearchField"))->property("text").toString(), QStringLiteral("fixt"));

        // Its back arrow closes it for good.
        click(find(QStringLiteral("mobileSearchBack")));
        QTRY_VERIFY(!find(QStringLiteral("mobileSearchField")));
        QTest::qWait(300);
        QVERIFY(!find(QStringLiteral("mobileSearchField")));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Escape in a sub-folder of the folders tab goes back up, as the mouse's
    // back button does; at the top folder it leaves the tab as before.
    void escapeGoesUpInFolders()
    {
        QVERIFY(QDir(m_env.music).mkpath(QStringLiteral("Sub/Deeper")));
        const QString sub = QDir(m_env.music).filePath(QStringLiteral("Sub"));
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        // Pushed over the albums tab, as the navigation bar does.
        QVERIFY(router.push(QStringLiteral("/media-library/folders")));
        QTRY_VERIFY(find(QStringLiteral("fileExplorer")));
        QTRY_VERIFY(stacksIdle());
        QObject *model = find(QStringLiteral("fileExplorer"))->property("model").value<QObject *>();
        QVERIFY(model);
        const QString top = model->property("directory").toString();
        QVERIFY(QMetaObject::invokeMethod(model, "navigateToPath", Q_ARG(QString, sub)));
        QTRY_COMPARE(model->property("directory").toString(), sub);
        // The keys reach the root view, as in the program's window.
        QQuickItem *keys = nullptr;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!keys && QByteArray(item->metaObject()->className()).startsWith("KeyboardShortcutsListener"))
                keys = item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        QVERIFY(keys);
        keys->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(model->property("directory").toString(), top);
        QCOMPARE(router.location(), QStringLiteral("/media-library/folders"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void nowPlayingBarSlides()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("homeShell")));
        QQuickItem *shell = find(QStringLiteral("homeShell"));
        auto *bar = shell->property("nowPlayingBar").value<QQuickItem *>();
        QVERIFY(bar);
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        const qreal placed = bar->mapToScene(QPointF(0, 0)).y();
        NowPlayingMobileNotifier::instance().hideNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 1.0);
        QTRY_VERIFY(bar->mapToScene(QPointF(0, 0)).y() >= placed + bar->implicitHeight());
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        QTRY_COMPARE(bar->mapToScene(QPointF(0, 0)).y(), placed);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // The folders tab names its scrolling view as the other tabs do: the
    // user's scrolling of its listing tints the library's bar and slides the
    // now-playing bar out, and scrolling back brings it in.
    void foldersTabScrollingMovesTheBars()
    {
        // Thirty folders under the music folder: a listing taller than the
        // window.
        const QDir music(m_env.music);
        QStringList made;
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("Scroll %1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(music.mkpath(name));
            made << music.filePath(name);
        }
        Router &router = Router::instance();
        const auto cleanup = qScopeGuard([&] {
            for (const QString &folder : std::as_const(made))
                QDir(folder).removeRecursively();
            router.go(QStringLiteral("/media-library/albums"));
        });
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QVERIFY(router.push(QStringLiteral("/media-library/folders")));
        QTRY_VERIFY(find(QStringLiteral("fileExplorer")));
        QTRY_VERIFY(stacksIdle());
        QQuickItem *explorer = find(QStringLiteral("fileExplorer"));
        QObject *model = explorer->property("model").value<QObject *>();
        QVERIFY(model);
        QVERIFY(QMetaObject::invokeMethod(model, "navigateToPath", Q_ARG(QString, m_env.music)));
        QTRY_COMPARE(model->property("directory").toString(), m_env.music);
        QTRY_VERIFY(!model->property("loading").toBool());

        QQuickItem *shell = find(QStringLiteral("homeShell"));
        QVERIFY(shell);
        QObject *notifier = nullptr;
        for (QObject *child : shell->findChildren<QObject *>()) {
            if (QByteArray(child->metaObject()->className()).startsWith("MobileNowPlayingBarScrollNotifier"))
                notifier = child;
        }
        QVERIFY(notifier);
        // The bar follows the listing's own scrolling view.
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = notifier->property("flickable").value<QQuickItem *>()));
        QVERIFY(explorer->isAncestorOf(list));
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        QTRY_VERIFY(stacksIdle());
        QQuickItem *screen = find(QStringLiteral("mediaLibraryScreen"));
        QVERIFY(screen);
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        QVERIFY(!screen->property("appBarScrolledUnder").toBool());

        // A drag towards the listing's end, then back to its start.
        const auto drag = [&](qreal dy) {
            const QPointF from = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QTest::mousePress(m_window, Qt::LeftButton, {}, from.toPoint());
            for (int step = 1; step <= 20; ++step)
                QTest::mouseMove(m_window, (from + QPointF(0, dy * step / 20)).toPoint(), 10);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, (from + QPointF(0, dy)).toPoint(), 10);
        };
        drag(-300);
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 1.0);
        QTRY_VERIFY(screen->property("appBarScrolledUnder").toBool());
        QTRY_VERIFY(!list->property("moving").toBool());
        drag(300);
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Every view the user can scroll on these screens flings by the
    // application's physics (minimum speed, carried momentum).
    void everyScrollingViewTakesTheFlingPhysics_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("albums") << QStringLiteral("/media-library/albums") << false;
        QTest::newRow("tracks") << QStringLiteral("/media-library/tracks") << false;
        QTest::newRow("settings") << QStringLiteral("/settings") << false;
        QTest::newRow("folder picker") << QStringLiteral("/directory-picker") << true;
    }
    void everyScrollingViewTakesTheFlingPhysics()
    {
        QFETCH(QString, location);
        QFETCH(bool, pushed);
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        if (pushed)
            QVERIFY(router.pushPage(location));
        else
            QVERIFY(router.go(location));
        const auto back = qScopeGuard([&] {
            if (pushed)
                router.pop();
            router.go(QStringLiteral("/media-library/albums"));
        });
        QTRY_VERIFY(stacksIdle());
        const auto scrollingViews = [this] {
            QList<QQuickItem *> views;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item->isVisible())
                    return;
                if (item->metaObject()->indexOfSignal("flickStarted()") >= 0 && item->property("interactive").toBool())
                    views << item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(m_window->contentItem());
            return views;
        };
        QTRY_VERIFY(!scrollingViews().isEmpty());
        for (QQuickItem *view : scrollingViews()) {
            QVERIFY2(view->findChild<FlickPhysics *>(QString(), Qt::FindDirectChildrenOnly),
                     qPrintable(QStringLiteral("%1 \"%2\" in %3")
                                    .arg(QString::fromLatin1(view->metaObject()->className()), view->objectName(),
                                         view->parentItem() ? view->parentItem()->objectName() : QString())));
        }
    }

    // The picker starts in the home folder (the host has no storages on
    // Linux), opens a folder and answers it.
    void directoryPickerChoosesAFolder()
    {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Songs/Live")));
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        RoutePage *page = router.pushPage(QStringLiteral("/directory-picker"));
        QVERIFY(page);
        QSignalSpy finished(page, &RoutePage::finished);
        QTRY_VERIFY(find(QStringLiteral("directoryPickerScreen")));
        // The page takes taps once its opening transition has ended.
        QTRY_COMPARE(find(QStringLiteral("directoryPickerScreen"))->mapRectToScene(QRectF(0, 0, 412, 915)),
                     QRectF(0, 0, 412, 915));
        QTRY_VERIFY(!find(QStringLiteral("pickerProgress")));
        QTRY_VERIFY(find(QStringLiteral("storageRow")) || find(QStringLiteral("entryRow")));
        // Mounted volumes make a storage list: the home folder is on it.
        // The rows go with the list once one is opened: it is clicked last.
        QQuickItem *homeRow = nullptr;
        for (QQuickItem *row : findAll(QStringLiteral("storageRow"))) {
            if (row->findChild<QQuickItem *>(QStringLiteral("rowTitle"))->property("text")
                == QDir::cleanPath(m_home.path()))
                homeRow = row;
        }
        if (homeRow)
            click(homeRow);
        QQuickItem *songs = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem *row : findAll(QStringLiteral("entryRow"))) {
                if (row->findChild<QQuickItem *>(QStringLiteral("rowTitle"))->property("text") == QStringLiteral("Songs"))
                    songs = row;
            }
            return songs != nullptr;
        }());
        click(songs);
        QTRY_COMPARE(findAll(QStringLiteral("entryRow")).size(), 1);
        // Back goes up a level and keeps the page.
        QVERIFY(!router.pop());
        QTRY_VERIFY(findAll(QStringLiteral("entryRow")).size() >= 1);
        QTRY_VERIFY(find(QStringLiteral("directoryPickerScreen")));
        songs = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem *row : findAll(QStringLiteral("entryRow"))) {
                if (row->findChild<QQuickItem *>(QStringLiteral("rowTitle"))->property("text") == QStringLiteral("Songs"))
                    songs = row;
            }
            return songs != nullptr;
        }());
        click(songs);
        QTRY_COMPARE(findAll(QStringLiteral("entryRow")).size(), 1);
        click(find(QStringLiteral("confirmButton")));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toString(), QDir(m_home.path()).filePath(QStringLiteral("Songs")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        qputenv("HOME", home);
    }
};

QTEST_MAIN(TestMobileLibrary)
#include "tst_mobile_library.moc"
