// Frames swapped while the window's thread is busy at start are all
// delivered, also after the first one was taken up: the root view's start
// still runs once, and the saved queue of a few hundred items comes back
// whole and stays stored, with the real start, settings, launch requests and
// coordinator. (Before, a second root start restored the empty state the
// settings hold until the saved queue is parsed, ahead of the first one; the
// queue came back empty and the empty queue was stored over it.)

#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "app/core/startup/startup_sequence.h"
#include "app/core/startup/tests/program_run.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class StartupRootFramesTest : public QObject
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

        const QStringList files{testsupport::fixture(QStringLiteral("tone.flac")),
                                testsupport::fixture(QStringLiteral("tone.mp3")),
                                testsupport::fixture(QStringLiteral("tone.wav"))};
        m_saved = programrun::savedQueue([&files](int i) {
            return Playable{files.at(i % files.size()), QStringLiteral("Track %1").arg(i), {}, {}};
        });
        programrun::storePlaybackState(m_config, m_saved);
    }

    void rootStartRunsOnceAndRestoresTheQueue()
    {
        Application application({});
        QVERIFY(application.createWindow());
        // Two frames swapped before the window's thread takes up the first.
        application.sequence().add(QStringLiteral("two frames"), [&application]() -> QCoro::Task<> {
            emit application.window()->frameSwapped();
            emit application.window()->frameSwapped();
            co_return;
        });
        QSignalSpy rootStarts(&application, &Application::rootStartFinished);
        QVERIFY(testsupport::waitFor(application.start()));
        QTRY_VERIFY_WITH_TIMEOUT(application.rootStarted(), 30000);
        QVERIFY(StartupState::instance().restored());

        const MediaPlayer &player = MediaPlayer::instance();
        QTRY_COMPARE_WITH_TIMEOUT(player.state().playables.size(), m_saved.playables.size(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(player.state().index, m_saved.index, 30000);
        QCOMPARE(player.state().playables, m_saved.playables);
        QCOMPARE(rootStarts.count(), 1);

        QVERIFY(programrun::closeProgram());
        QCOMPARE(rootStarts.count(), 1);

        const PlaybackState stored = programrun::storedPlaybackState(m_config);
        QCOMPARE(stored.playables.size(), m_saved.playables.size());
        QCOMPARE(stored.playables, m_saved.playables);
        QCOMPARE(stored.index, m_saved.index);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    StartupRootFramesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "startup_root_frames_test.moc"
