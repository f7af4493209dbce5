// The window's message dialog: messages asked for together are shown one
// after another, each completing when its own dialog closes.

#include "app/ui/sonarell/app_view.h"
#include "testing/wait_for.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QCoro::Task<> show(AppView *view, QString title, bool *done)
{
    co_await view->showMessage(std::move(title), QStringLiteral("text"), QStringLiteral("OK"));
    *done = true;
}

} // namespace

class AppViewTest : public QObject
{
    Q_OBJECT

private slots:
    void messagesWaitTheirTurn()
    {
        AppView &view = AppView::instance();
        QSignalSpy requested(&view, &AppView::messageRequested);
        bool firstDone = false;
        bool secondDone = false;
        bool thirdDone = false;
        auto first = show(&view, QStringLiteral("Could not move to the trash"), &firstDone);
        auto second = show(&view, QStringLiteral("Second"), &secondDone);
        auto third = show(&view, QStringLiteral("Third"), &thirdDone);

        // Only the first is shown; the others wait and do not replace it.
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("Could not move to the trash"));
        QCOMPARE(view.pendingMessages(), 3);
        QTest::qWait(20);
        QCOMPARE(requested.count(), 1);

        view.messageClosed();
        QTRY_VERIFY(firstDone);
        QVERIFY(!secondDone);
        QTRY_COMPARE(requested.count(), 2);
        QCOMPARE(requested.at(1).at(0).toString(), QStringLiteral("Second"));

        view.messageClosed();
        QTRY_VERIFY(secondDone);
        QVERIFY(!thirdDone);
        QTRY_COMPARE(requested.count(), 3);
        QCOMPARE(requested.at(2).at(0).toString(), QStringLiteral("Third"));

        view.messageClosed();
        QTRY_VERIFY(thirdDone);
        QVERIFY(!view.messageShown());
        // A close with nothing shown changes nothing.
        view.messageClosed();
        QCOMPARE(requested.count(), 3);
        testsupport::waitFor(std::move(first));
        testsupport::waitFor(std::move(second));
        testsupport::waitFor(std::move(third));
    }
};

QTEST_GUILESS_MAIN(AppViewTest)
#include "app_view_test.moc"
