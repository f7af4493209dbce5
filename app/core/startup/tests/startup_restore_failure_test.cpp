// A restore that fails half way (the engine player cannot be set up) leaves
// the coordinator without a queue: neither the stores made as the state
// changes nor the close replace the stored queue of a few hundred items with
// that empty one, with the real start, settings, launch requests and
// coordinator. (Before, the empty queue was stored two seconds after the
// failed restore, and again by the close.)

#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "app/core/startup/startup_sequence.h"
#include "app/core/startup/tests/program_run.h"
#include "player/player.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

class StartupRestoreFailureTest : public QObject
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

        const QString music = m_dir.filePath(QStringLiteral("music"));
        m_saved = programrun::savedQueue([&music](int i) {
            return Playable{QDir(music).filePath(QStringLiteral("track %1.flac").arg(i)), QStringLiteral("Track %1").arg(i),
                            {QStringLiteral("Artist")}, {}};
        });
        m_saved.position = std::chrono::seconds(26);
        programrun::storePlaybackState(m_config, m_saved);
    }

    void failedRestoreKeepsTheStoredQueue()
    {
        // libmpv refuses the engine player's set-up: the restore ends there,
        // before the saved queue reaches the coordinator.
        MediaPlayer::instance().setPropertyWriter(
            [](std::shared_ptr<player::Player>, QString name, QString) -> QCoro::Task<> {
                throw std::runtime_error(("libmpv refused " + name).toStdString());
                co_return;
            });
        Application application({});
        QVERIFY(application.createWindow());
        QVERIFY(testsupport::waitFor(application.start()));
        QTRY_VERIFY_WITH_TIMEOUT(application.rootStarted(), 30000);
        QVERIFY(StartupState::instance().restored());
        QVERIFY(MediaPlayer::instance().state().playables.isEmpty());

        QVERIFY(programrun::closeProgram());

        const PlaybackState stored = programrun::storedPlaybackState(m_config);
        QCOMPARE(stored.playables.size(), m_saved.playables.size());
        QCOMPARE(stored.playables, m_saved.playables);
        QCOMPARE(stored.index, m_saved.index);
        QCOMPARE(stored.position, m_saved.position);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    StartupRestoreFailureTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "startup_restore_failure_test.moc"
