// The whole program on the mobile layout: the coordinator's hooks reach the
// real now-playing bar. Opening a queue grows the bar ("display upon play"),
// and a bar slid away by scrolling comes back when a queue starts.

#include "app/core/configuration/configuration.h"
#include "app/core/intent/intent.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/ui/sonarell/app_view.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <typeindex>

namespace {

Playable playableOf(const QString &path)
{
    return Playable{path, QFileInfo(path).fileName(), {}, {}};
}

} // namespace

class MobileHooksRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_application;
    // What each action hook was between the coordinator's start and the
    // root view's (taken in the launch-request step).
    QList<std::type_index> m_earlyHooks;

    static QList<std::type_index> actionHooks()
    {
        return {std::type_index(actions::mediaPlayerOpenOnOpen.target_type()),
                std::type_index(actions::intentPlayOnMediaPlayerOpen.target_type()),
                std::type_index(actions::intentNotifyOnPlaybackStateRestore.target_type()),
                std::type_index(actions::mediaPlayerSetCrossfadeDurationPlayerReset.target_type()),
                std::type_index(actions::mediaPlayerSetCrossfadeDurationOnError.target_type()),
                std::type_index(actions::mediaPlayerSetExclusiveAudioOnError.target_type())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        qputenv("SONARELL_LAYOUT_VARIANT", "mobile");
        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->sequence().replace(QStringLiteral("launch request"), [this]() -> QCoro::Task<> {
            m_earlyHooks = actionHooks();
            co_await Intent::ensureInitialized({});
        }));
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QCOMPARE(AppView::instance().view(), AppView::View::Root);
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        QVERIFY(Configuration::instance().nowPlayingDisplayUponPlay());
    }

    // A hook fired during start-up (a restored queue, a launch request)
    // already runs the hooks the root view works with: they are installed
    // once, before the coordinator starts.
    void hooksAreTheSameFromTheStart()
    {
        QCOMPARE(m_earlyHooks.size(), actionHooks().size());
        QVERIFY(m_earlyHooks == actionHooks());
    }

    void openingAQueueGrowsTheBar()
    {
        NowPlayingMobileNotifier &notifier = NowPlayingMobileNotifier::instance();
        QTRY_VERIFY_WITH_TIMEOUT(notifier.mediaLibraryShellRoute() != nullptr, 20000);
        QObject *shell = notifier.mediaLibraryShellRoute();
        // Slid away, as scrolling a tab does.
        notifier.hideNowPlayingBar();
        QVERIFY(shell->property("nowPlayingBarHidden").toBool());

        testsupport::waitFor(MediaPlayer::instance().open(
            {playableOf(testsupport::fixture(QStringLiteral("tone.flac"))),
             playableOf(testsupport::fixture(QStringLiteral("tone.mp3")))}));
        QTRY_VERIFY_WITH_TIMEOUT(!shell->property("nowPlayingBarHidden").toBool(), 10000);
        QObject *bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = notifier.m2NowPlayingBar()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("maximized").toBool(), 10000);
    }

    void cleanupTestCase() { m_application.reset(); }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    MobileHooksRunTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "mobile_hooks_run_test.moc"
