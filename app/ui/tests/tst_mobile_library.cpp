// The library under the mobile layout in a phone-shaped (412 × 915) window,
// over the real root view, a real library of the fixture files and the real
// settings: the bottom navigation, the tab header with its count and sort
// sheet, an album tile growing into its page and back, and the folder
// picker choosing a folder under a private home folder.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/router/router.h"
#include "app/utils/cover_image_provider.h"
#include "app/utils/cover_resolver.h"
#include "app/utils/library_chrome.h"
#include "app/utils/tests/test_helpers.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mediaplayertest;

namespace {

const char *kScene = R"(
import QtQuick
import QtQuick.Window
import Sonarell.Ui

Window {
    width: 412
    height: 915
    visible: true
    Sonarell {
        objectName: "root"
        anchors.fill: parent
    }
}
)";

// Warnings printed while a test runs (QML errors, calls into dead objects).
QStringList g_warnings;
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
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, center.toPoint());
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
        LibraryChrome::instance().setDependencies(std::move(chrome));
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));

        CoverResolver::Environment environment;
        environment.library = &ApplicationMediaLibrary::instance();
        environment.defaultCoverFile = []() -> QCoro::Task<QString> {
            co_return co_await ApplicationMediaLibrary::instance().getDefaultCoverFile();
        };
        environment.coverFallback = [] { return false; };
        CoverResolver::instance().setEnvironment(std::move(environment));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
        m_engine->loadData(kScene);
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        g_previous = qInstallMessageHandler(recordWarnings);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        m_engine.reset();
    }
    void init() { g_warnings.clear(); }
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
        QTest::qWait(300);
        QPointer<QQuickItem> tile = find(QStringLiteral("albumItem"));
        QVERIFY(tile);
        QQuickItem *stack = homeStack();
        QVERIFY(stack);
        const QRectF tileRect = tile->mapRectToItem(stack, QRectF(0, 0, tile->width(), tile->height()));
        const QRectF full(0, 0, stack->width(), stack->height());

        QList<QRectF> rects;
        auto connection = connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (stack->property("containerRunning").toBool())
                rects << rectOf(stack, "containerRect");
        });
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
        disconnect(connection);
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QVERIFY(!rects.isEmpty());
        for (qsizetype i = 1; i < rects.size(); ++i)
            QVERIFY(rects.at(i).width() <= rects.at(i - 1).width() + 0.01);
        QTRY_VERIFY(find(QStringLiteral("albumItem")));
        QVERIFY(find(QStringLiteral("albumItem"))->isVisible());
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
        auto connection = connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (!running && stack->property("containerRunning").toBool()) {
                running = true;
                QVERIFY(Router::instance().go(QStringLiteral("/media-library/tracks")));
            }
        });
        click(find(QStringLiteral("albumItem")));
        QTRY_VERIFY(running);
        disconnect(connection);
        QCOMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        // The page goes back into its tile from where it was, and the
        // transition then lets go of both.
        QTRY_VERIFY(!stack->property("containerRunning").toBool());
        QVERIFY(!stack->property("containerPage").value<QObject *>());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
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
        QTRY_VERIFY(!find(QStringLiteral("pickerProgress")));
        QTRY_VERIFY(find(QStringLiteral("storageRow")) || find(QStringLiteral("entryRow")));
        // Mounted volumes make a storage list: the home folder is on it.
        for (QQuickItem *row : findAll(QStringLiteral("storageRow"))) {
            if (row->findChild<QQuickItem *>(QStringLiteral("rowTitle"))->property("text")
                == QDir::cleanPath(m_home.path()))
                click(row);
        }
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
