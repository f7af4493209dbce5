// Back with a dialog open closes the dialog and keeps the page.
#include "app/ui/router/router.h"

#include <QTest>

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
};

QTEST_MAIN(RouterPopTest)
#include "router_pop_test.moc"
