// The mouse history: the recorded locations and the index over the real
// router, forward steps whose push announces nothing or twice, the cap, the
// folder browser's own steps and the mouse buttons on a real window.

#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/window/navigation_history.h"
#include "app/utils/hooks/router_navigator.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTest>

namespace {

// Checks a back and forward history by comparing its recorded paths and index with the navigator's
// location after each step. Two navigators feed it: the real Router, joined through
// routernavigator::over and connectTo, and a fake stack that calls routeChanged itself, so that a
// test can choose how often a push is announced. The router tests call go before connectTo, and
// that first location still has to appear as entry 0. The fake tests build the history from the
// fake's callbacks and then hand the fake a pointer back before the first visit. The last test
// reaches the same history through mouse events on a window.
QStringList paths(const NavigationHistory &history)
{
    QStringList list;
    for (const auto &entry : history.history())
        list << entry.path;
    return list;
}

// A stack of locations whose push announces its change zero, one or two times.
struct FakeNavigator
{
    QList<RouteSnapshot> stack;
    // Read at each push, so a test can change it between steps. It affects push alone: pop and
    // visit announce once whatever it holds.
    int notificationsPerPush = 1;
    // Not owned, and used without a null check: it has to be set before the first pop, push or
    // visit.
    NavigationHistory *history = nullptr;

    // The callbacks capture this, so the fake must stay in place and outlive the history. The
    // tests declare the fake first, which destroys it last.
    NavigationHistory::Navigator navigator()
    {
        return {
            .snapshot = [this] { return stack.isEmpty() ? RouteSnapshot{} : stack.last(); },
            .canPop = [this] { return stack.size() > 1; },
            .pop = [this] { stack.removeLast(); history->routeChanged(); },
            .push = [this](const RouteSnapshot &entry) {
                // The entry goes on the stack before the announcement, so a snapshot taken inside
                // routeChanged already shows the new location. With two announcements, both see
                // the same top entry.
                stack.append(entry);
                for (int i = 0; i < notificationsPerPush; ++i)
                    history->routeChanged();
                // The push counts as done even when it announced nothing.
                return true;
            },
        };
    }
    // A navigation by the user: it changes the stack without going through push, which the history
    // uses for its own forward steps.
    void visit(const QString &path)
    {
        stack.append(RouteSnapshot{.path = path, .queryParameters = {}, .extra = {}});
        history->routeChanged();
    }
};

} // namespace

class NavigationHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void backBackForwardKeepsHistory()
    {
        Router router(nullptr);
        NavigationHistory history(routernavigator::over(router));
        router.go(QStringLiteral("/media-library/albums"));
        routernavigator::connectTo(router, history);
        router.push(QStringLiteral("/settings"));
        router.push(QStringLiteral("/about"));
        QCOMPARE(paths(history), (QStringList{"/media-library/albums", "/settings", "/about"}));
        QCOMPARE(history.index(), 2);

        // Going back pops the router but keeps the entries: the index goes 2, 1, 0 while the size
        // stays 3.
        history.navigateBack();
        QCOMPARE(history.index(), 1);
        history.navigateBack();
        QCOMPARE(history.index(), 0);
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QCOMPARE(history.history().size(), 3);

        // The pop took /settings off the router, so forward has to push it again. The change
        // announced by that push must not count as a new visit, which would cut off /about.
        history.navigateForward();
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        QCOMPARE(history.index(), 1);
        QCOMPARE(paths(history), (QStringList{"/media-library/albums", "/settings", "/about"}));
        history.navigateForward();
        QCOMPARE(router.location(), QStringLiteral("/about"));
        QCOMPARE(history.index(), 2);

        // Forward at the newest entry does nothing.
        history.navigateForward();
        QCOMPARE(router.location(), QStringLiteral("/about"));
        QCOMPARE(history.index(), 2);
    }

    void newVisitAfterBackDropsTheRest()
    {
        Router router(nullptr);
        NavigationHistory history(routernavigator::over(router));
        router.go(QStringLiteral("/media-library/albums"));
        routernavigator::connectTo(router, history);
        router.push(QStringLiteral("/settings"));
        router.push(QStringLiteral("/about"));
        history.navigateBack();
        history.navigateBack();
        // The push happens at index 0 of three entries, so /settings and /about go and
        // /now-playing becomes entry 1.
        router.push(QStringLiteral("/now-playing"));
        QCOMPARE(paths(history), (QStringList{"/media-library/albums", "/now-playing"}));
        QCOMPARE(history.index(), 1);
    }

    void extrasCompareByIdentity()
    {
        Router router(nullptr);
        NavigationHistory history(routernavigator::over(router));
        router.go(QStringLiteral("/media-library/albums"));
        routernavigator::connectTo(router, history);
        const auto first = routeextras::adopt(new AlbumPathExtra);
        const auto second = routeextras::adopt(new AlbumPathExtra);
        router.push(QStringLiteral("/media-library/album"), first);
        router.pop();
        // The path is the same as in entry 1 but the extra is another object, so this is a new
        // visit that replaces the entry. The size is 2 either way; only the comparison of the
        // extra shows the replacement.
        router.push(QStringLiteral("/media-library/album"), second);
        QCOMPARE(history.history().size(), 2);
        QCOMPARE(history.history().at(1).extra, second);
        router.pop();
        router.push(QStringLiteral("/media-library/album"), second);
        // The same extra object is the same entry: nothing new recorded.
        QCOMPARE(history.history().size(), 2);
        QCOMPARE(history.index(), 1);
    }

    void backWithNothingToPopDoesNothing()
    {
        Router router(nullptr);
        NavigationHistory history(routernavigator::over(router));
        router.go(QStringLiteral("/media-library/tracks"));
        routernavigator::connectTo(router, history);
        history.navigateBack();
        QCOMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QCOMPARE(history.index(), 0);
    }

    void forwardNotifications_data()
    {
        QTest::addColumn<int>("notifications");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void forwardNotifications()
    {
        QFETCH(int, notifications);
        FakeNavigator fake;
        NavigationHistory history(fake.navigator());
        fake.history = &history;
        fake.visit(QStringLiteral("/a"));
        fake.visit(QStringLiteral("/b"));
        fake.visit(QStringLiteral("/c"));
        history.navigateBack();
        history.navigateBack();
        QCOMPARE(history.index(), 0);

        // Changed only now, so the three visits and two back steps before it are the same in every
        // row.
        fake.notificationsPerPush = notifications;
        // With no announcement the index still has to reach 1; with two, the second must neither
        // move it on to 2 nor record /b again.
        history.navigateForward();
        QCOMPARE(history.index(), 1);
        QCOMPARE(paths(history), (QStringList{"/a", "/b", "/c"}));

        // The next navigation of the user is recorded whatever the push announced.
        fake.notificationsPerPush = 1;
        // A history still waiting for an announcement that never came would take /d for its own
        // forward step. Recorded properly at index 1, /d replaces /c.
        fake.visit(QStringLiteral("/d"));
        QCOMPARE(paths(history), (QStringList{"/a", "/b", "/d"}));
        QCOMPARE(history.index(), 2);
    }

    void historyIsCapped()
    {
        FakeNavigator fake;
        NavigationHistory history(fake.navigator());
        fake.history = &history;
        // Watches the first extra without keeping it alive.
        QWeakPointer<QObject> oldest;
        // Visits 50 more distinct paths than fit, so /p0 to /p49 fall out and /p50 becomes the
        // first entry.
        for (int i = 0; i < NavigationHistory::maxEntries + 50; ++i) {
            auto extra = QSharedPointer<QObject>::create();
            if (i == 0)
                oldest = extra;
            // The stack is replaced, not appended to; otherwise the fake itself would keep the
            // oldest extra alive and the last check would fail.
            fake.stack = {RouteSnapshot{.path = QStringLiteral("/p%1").arg(i), .queryParameters = {}, .extra = extra}};
            history.routeChanged();
        }
        fake.stack.clear();
        QCOMPARE(history.history().size(), NavigationHistory::maxEntries);
        QCOMPARE(history.index(), NavigationHistory::maxEntries - 1);
        QCOMPARE(history.history().first().path, QStringLiteral("/p50"));
        // The dropped entries no longer keep their extras alive.
        QVERIFY(oldest.isNull());
    }

    void foldersTabServesTheBrowserFirst_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("browserMoves");
        QTest::addColumn<int>("browserCalls");
        QTest::addColumn<QString>("after");
        QTest::newRow("folders, browser moves") << "folders" << true << 1 << "/media-library/folders";
        // The browser is asked once and reports no move, so the request goes on to pop the route.
        QTest::newRow("folders, browser at its start") << "folders" << false << 1 << "/media-library/albums";
        QTest::newRow("other tab") << "tracks" << true << 0 << "/media-library/albums";
    }
    void foldersTabServesTheBrowserFirst()
    {
        QFETCH(QString, tab);
        QFETCH(bool, browserMoves);
        QFETCH(int, browserCalls);
        QFETCH(QString, after);
        FakeNavigator fake;
        NavigationHistory history(fake.navigator());
        fake.history = &history;
        fake.visit(QStringLiteral("/media-library/albums"));
        fake.visit(QStringLiteral("/media-library/") + tab);
        int calls = 0;
        // The return value says whether the browser moved. True ends the request there; false lets
        // the history navigate. Both actions share one counter, so a call to either is noticed.
        history.setFolderActions([&] { ++calls; return browserMoves; }, [&] { ++calls; return browserMoves; });
        history.navigateBack();
        QCOMPARE(calls, browserCalls);
        QCOMPARE(fake.stack.last().path, after);
    }

    // The back steps (the mobile now-playing bar's panel and grown view)
    // come before any navigation; a step taken ends the request.
    void backStepsComeFirst_data()
    {
        QTest::addColumn<bool>("stepTaken");
        QTest::addColumn<QString>("after");
        QTest::newRow("a step taken") << true << "/media-library/folders";
        QTest::newRow("no step") << false << "/media-library/albums";
    }
    void backStepsComeFirst()
    {
        QFETCH(bool, stepTaken);
        QFETCH(QString, after);
        FakeNavigator fake;
        NavigationHistory history(fake.navigator());
        fake.history = &history;
        fake.visit(QStringLiteral("/media-library/albums"));
        fake.visit(QStringLiteral("/media-library/folders"));
        QStringList calls;
        history.setBackSteps([&] { calls << QStringLiteral("steps"); return stepTaken; });
        // The browser never moves here, so without a back step taken the request passes through
        // all stages: steps, browser, then the pop to albums. That makes two calls, against one
        // when the step is taken.
        history.setFolderActions([&] { calls << QStringLiteral("browser"); return false; }, [] { return false; });
        history.navigateBack();
        QCOMPARE(calls.first(), QStringLiteral("steps"));
        QCOMPARE(calls.size(), stepTaken ? 1 : 2);
        QCOMPARE(fake.stack.last().path, after);
    }

    void mouseButtonsOnAWindow_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        // All buttons held during the press, including the pressed one. Back or forward acts only
        // when it is held alone, so the combined rows stay at /settings.
        QTest::addColumn<Qt::MouseButtons>("buttons");
        QTest::addColumn<QString>("after");
        QTest::newRow("back") << Qt::BackButton << Qt::MouseButtons(Qt::BackButton) << "/media-library/albums";
        QTest::newRow("forward") << Qt::ForwardButton << Qt::MouseButtons(Qt::ForwardButton) << "/now-playing";
        QTest::newRow("back with left held") << Qt::BackButton << (Qt::BackButton | Qt::LeftButton) << "/settings";
        QTest::newRow("back and forward") << Qt::ForwardButton << (Qt::BackButton | Qt::ForwardButton) << "/settings";
        QTest::newRow("left") << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << "/settings";
    }
    void mouseButtonsOnAWindow()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::MouseButtons, buttons);
        QFETCH(QString, after);
        Router router(nullptr);
        NavigationHistory history(routernavigator::over(router));
        router.go(QStringLiteral("/media-library/albums"));
        routernavigator::connectTo(router, history);
        router.push(QStringLiteral("/settings"));
        router.push(QStringLiteral("/now-playing"));
        // Leaves the router in the middle, with albums behind and /now-playing ahead. Both
        // directions have a target, so staying at /settings means that the press was ignored.
        router.pop();
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        QCOMPARE(history.index(), 1);

        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The test does not install the filter itself; constructing it with the window has to be
        // enough.
        MouseNavigationFilter filter(&window, &history);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)), button,
                          buttons, Qt::NoModifier);
        // sendEvent delivers synchronously, so the location can be compared right away without
        // running the event loop.
        const bool handled = QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(router.location(), after);
        // Only a press that navigated must be reported as handled. For the others the result is
        // left open, since the window may answer them itself.
        if (after != QStringLiteral("/settings"))
            QVERIFY(handled);
        // The step belongs to the press: the release that follows must not navigate a second time.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)), button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
        QCOMPARE(router.location(), after);
    }
};

QTEST_MAIN(NavigationHistoryTest)
#include "tst_navigation_history.moc"
