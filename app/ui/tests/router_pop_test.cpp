// Back with a dialog open closes the dialog and keeps the page; a page's
// guard holds, carries out or drops attempts to take it off the stack.
#include "app/ui/router/router.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

RoutePage *topRootPage(Router &router)
{
    return qobject_cast<RoutePage *>(router.rootPages().last());
}

QStringList paths(const Router &router)
{
    QStringList list;
    for (const RouteSnapshot &snapshot : router.stack())
        list << snapshot.path;
    return list;
}

} // namespace

class RouterPopTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogClosesFirst()
    {
        Router router(nullptr);
        QVERIFY(router.go(QStringLiteral("/")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        int openDialogs = 1;
        router.setPopInterceptor([&openDialogs] {
            if (openDialogs == 0)
                return false;
            --openDialogs;
            return true;
        });
        const QString page = router.location();
        QVERIFY(router.pop());
        QCOMPARE(openDialogs, 0);
        QCOMPARE(router.location(), page);
        QVERIFY(router.pop());
        QVERIFY(router.location() != page);
    }

    // A page closed with a value answers it once, when it leaves the stack;
    // a page taken off otherwise answers nothing.
    void pageAnswersItsResult()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        RoutePage *picker = router.pushPage(QStringLiteral("/directory-picker"));
        QVERIFY(picker);
        QCOMPARE(picker->view(), QStringLiteral("DirectoryPickerScreen"));
        QSignalSpy finished(picker, &RoutePage::finished);
        picker->close(QStringLiteral("/home/user/Music"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toString(), QStringLiteral("/home/user/Music"));
        QVERIFY(router.location().startsWith(QStringLiteral("/media-library/")));

        RoutePage *second = router.pushPage(QStringLiteral("/directory-picker"));
        QVERIFY(second);
        QSignalSpy popped(second, &RoutePage::finished);
        QVERIFY(router.pop());
        QCOMPARE(popped.count(), 1);
        QVERIFY(!popped.first().first().isValid());
        QVERIFY(!router.pushPage(QStringLiteral("/media-library/album")));
    }

    // A page pushed from a tile keeps the tile while it lives.
    void pushFromSource()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        auto tile = std::make_unique<QObject>();
        QVERIFY(router.push(QStringLiteral("/settings"), {}, tile.get()));
        RoutePage *page = topRootPage(router);
        QCOMPARE(page->source(), tile.get());
        tile.reset();
        QCOMPARE(page->source(), nullptr);
        QVERIFY(router.push(QStringLiteral("/about")));
        QCOMPARE(topRootPage(router)->source(), nullptr);
    }

    // The guard is asked once per held attempt; leave() carries out the
    // attempt that was held, stay() drops it. A back made while an answer
    // is on its way waits for it and is then asked for, not dropped.
    void guardHoldsAPopUntilItAnswers()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        RoutePopGuard guard;
        guard.setPage(topRootPage(router));
        QSignalSpy requested(&guard, &RoutePopGuard::requested);

        QVERIFY(!router.pop());
        QCOMPARE(requested.size(), 1);
        QVERIFY(guard.pending());
        guard.stay();
        QVERIFY(!guard.pending());
        QCOMPARE(paths(router), (QStringList{"/media-library/albums", "/settings"}));

        QVERIFY(!router.pop());
        QVERIFY(!router.pop()); // back again before the page has answered
        QCOMPARE(requested.size(), 2);
        QVERIFY(guard.pending());
        guard.stay(); // the answer to the first: the second is asked now
        QCOMPARE(requested.size(), 3);
        QVERIFY(guard.pending());
        QCOMPARE(paths(router), (QStringList{"/media-library/albums", "/settings"}));
        guard.stay();
        QCOMPARE(requested.size(), 3);
        QVERIFY(!guard.pending());
        QCOMPARE(paths(router), (QStringList{"/media-library/albums", "/settings"}));

        QVERIFY(!router.pop());
        QVERIFY(!router.pop());
        QCOMPARE(requested.size(), 4);
        guard.leave();
        QVERIFY(!guard.pending());
        QCOMPARE(paths(router), QStringList{"/media-library/albums"});
        QCOMPARE(requested.size(), 4);
    }

    // Replacing the stack, and a push that takes covered pages off, are held
    // like a pop and carried out as asked.
    void goAndPushAreHeldToo()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        QVERIFY(router.push(QStringLiteral("/tag-editor?resource=%2Fa.flac")));
        RoutePopGuard guard;
        guard.setPage(topRootPage(router));
        QSignalSpy requested(&guard, &RoutePopGuard::requested);

        QVERIFY(!router.go(QStringLiteral("/media-library/tracks")));
        QCOMPARE(router.snapshot().path, QStringLiteral("/tag-editor"));
        guard.leave();
        QCOMPARE(paths(router), QStringList{"/media-library/tracks"});

        QVERIFY(router.push(QStringLiteral("/tag-editor?resource=%2Fa.flac")));
        guard.setPage(topRootPage(router));
        QVERIFY(!router.push(QStringLiteral("/media-library/search?query=x")));
        QCOMPARE(requested.size(), 2);
        guard.leave();
        QCOMPARE(paths(router), (QStringList{"/media-library/tracks", "/media-library/search"}));
    }

    // No guard, a disabled guard, or a guard gone with its view: the page goes.
    void unguardedPagesGo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disabled") << "disabled";
        QTest::newRow("destroyed") << "destroyed";
        QTest::newRow("moved to another page") << "moved";
    }
    void unguardedPagesGo()
    {
        QFETCH(QString, how);
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        auto guard = std::make_unique<RoutePopGuard>();
        guard->setPage(topRootPage(router));
        QVERIFY(router.push(QStringLiteral("/about")));
        QVERIFY(router.pop());
        QCOMPARE(router.snapshot().path, QStringLiteral("/settings"));
        if (how == QLatin1String("disabled"))
            guard->setEnabled(false);
        else if (how == QLatin1String("destroyed"))
            guard.reset();
        else
            guard->setPage(nullptr);
        QVERIFY(router.pop());
        QCOMPARE(paths(router), QStringList{"/media-library/albums"});
    }

    // Asked to leave without a held attempt, a page removes itself and
    // nothing else, wherever it stands.
    void leaveRemovesOnlyItsPage()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        RoutePopGuard guard;
        guard.setPage(topRootPage(router));
        QVERIFY(router.push(QStringLiteral("/about")));
        guard.leave();
        QCOMPARE(paths(router), (QStringList{"/media-library/albums", "/about"}));
        guard.leave();
        QCOMPARE(paths(router), (QStringList{"/media-library/albums", "/about"}));
    }

    // With two guarded pages, the topmost is asked first, then the next.
    void guardsAreAskedTopFirst()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        RoutePopGuard lower;
        lower.setPage(topRootPage(router));
        QVERIFY(router.push(QStringLiteral("/about")));
        RoutePopGuard upper;
        upper.setPage(topRootPage(router));
        QSignalSpy lowerAsked(&lower, &RoutePopGuard::requested);
        QSignalSpy upperAsked(&upper, &RoutePopGuard::requested);

        QVERIFY(!router.go(QStringLiteral("/media-library/tracks")));
        QCOMPARE(upperAsked.size(), 1);
        QCOMPARE(lowerAsked.size(), 0);
        upper.leave();
        QCOMPARE(lowerAsked.size(), 1);
        QCOMPARE(paths(router), (QStringList{"/media-library/albums", "/settings", "/about"}));
        lower.leave();
        QCOMPARE(paths(router), QStringList{"/media-library/tracks"});
    }
};

QTEST_MAIN(RouterPopTest)
#include "router_pop_test.moc"
