// A restore that never ends (a launch whose opening hangs) does not stall the
// root view's start; and since the saved state was never taken up, a close
// leaves the stored queue as it was instead of overwriting it with the empty
// one, with the real settings and coordinator.

#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QCoroTimer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class StartupBoundTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_config;
    PlaybackState m_saved;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        m_config = m_dir.filePath(QStringLiteral("config"));

        m_saved.playables = {Playable{testsupport::fixture(QStringLiteral("tone.mp3")), QStringLiteral("Saved"), {}, {}}};
        m_saved.volume = 64.0;
        programrun::storePlaybackState(m_config, m_saved);
    }

    void hangingRestoreIsBoundedAndKeepsTheSavedQueue()
    {
        Application application({});
        application.setRestoreBound(std::chrono::milliseconds(300));
        application.setRestoreFunction([](PlaybackState) -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::hours(1));
        });
        QVERIFY(application.createWindow());
        QVERIFY(testsupport::waitFor(application.start()));
        QTRY_VERIFY_WITH_TIMEOUT(application.rootStarted(), 10000);
        QVERIFY(!StartupState::instance().restored());

        QVERIFY(programrun::closeProgram());

        QCOMPARE(programrun::storedPlaybackState(m_config), m_saved);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    StartupBoundTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "startup_bound_test.moc"
