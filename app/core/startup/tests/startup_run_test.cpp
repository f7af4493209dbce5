// A whole start with a launch request and a saved queue: the window shows the
// root view, the saved settings are applied, the requested file plays instead
// of the saved queue, the now-playing page opens; then a close stores the new
// queue and the window goes.

#include "app/core/configuration/configuration.h"
#include "app/core/intent/intent.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "layouts/src/utils/layouts.h"
#include "app/core/startup/application.h"
#include "app/utils/window/window_lifecycle.h"
#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList &messages()
{
    static QStringList list;
    return list;
}

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages() << message;
}

Playable playableOf(const QString &path)
{
    return Playable{path, QFileInfo(path).fileName(), {}, {}};
}

} // namespace

class StartupRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_config;
    QString m_launch;
    std::unique_ptr<Application> m_application;

    PlaybackState storedState()
    {
        return programrun::storedPlaybackState(m_config);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        m_config = m_dir.filePath(QStringLiteral("config"));

        // What the previous run saved: two other files, the second current.
        PlaybackState saved;
        saved.playables = {playableOf(testsupport::fixture(QStringLiteral("tone.mp3"))),
                           playableOf(testsupport::fixture(QStringLiteral("tone.ogg")))};
        saved.index = 1;
        saved.rate = 1.25;
        // A library that scans when it starts (it is empty), with a scan at
        // start asked for as well: enough files to keep the first one busy.
        const QString music = m_dir.filePath(QStringLiteral("music"));
        for (int i = 0; i < 10; ++i)
            QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.opus")),
                                QDir(music).filePath(QStringLiteral("tone %1.opus").arg(i))));
        {
            Configuration store(m_config);
            testsupport::waitFor(store.refresh());
            ConfigurationChanges changes;
            changes.mediaPlayerPlaybackState = saved;
            changes.mediaLibraryRefreshUponStart = true;
            testsupport::waitFor(store.set(std::move(changes)));
        }
        m_launch = testsupport::fixture(QStringLiteral("tone.flac"));
    }

    void launchRequestPlays()
    {
        m_application = std::make_unique<Application>(QStringList{m_launch});
        // The restore as the application does it, then a scan that is still
        // running when the root view's start decides about its own.
        m_application->setRestoreFunction([](PlaybackState saved) -> QCoro::Task<> {
            co_await Intent::instance().notify(std::move(saved));
            try {
                co_await ApplicationMediaLibrary::instance().refresh();
            } catch (const std::logic_error &) {
                // The library's first scan still runs: refreshing all the same.
            }
        });
        qInstallMessageHandler(recordMessage);
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QCOMPARE(AppView::instance().view(), AppView::View::Root);
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        QVERIFY(StartupState::instance().restored());

        const MediaPlayer &player = MediaPlayer::instance();
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing, 20000);
        // The launch request replaced the saved queue (the library's mix may
        // follow it); the saved settings stay.
        QCOMPARE(player.state().playables.first().uri, m_launch);
        QCOMPARE(player.state().index, 0);
        for (const Playable &playable : player.state().playables)
            QVERIFY(!playable.uri.endsWith(QStringLiteral("tone.mp3")) && !playable.uri.endsWith(QStringLiteral("tone.ogg")));
        QCOMPARE(player.state().rate, 1.25);
        QTRY_VERIFY_WITH_TIMEOUT(player.state().position.count() > 0, 20000);

        // The root view fills the window, and the now-playing page opens.
        auto *root = m_application->window()->findChild<QQuickItem *>(QStringLiteral("sonarellRoot"));
        QVERIFY(root);
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), QStringLiteral("/now-playing"), 5000);

        // The scan at start did not collide with the library's own.
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        qInstallMessageHandler(nullptr);
        QCOMPARE(library.trackCount(), 10);
        QVERIFY2(messages().filter(QStringLiteral("refreshing state")).isEmpty(),
                 qPrintable(messages().filter(QStringLiteral("refreshing state")).join(u'\n')));
        // Either the start saw the restore's scan still running and skipped
        // its own, or (on a slow machine the window takes longer than the
        // ten files) it started its own after that one ended; never a failed
        // second scan.
        const bool skipped = !messages().filter(QStringLiteral("The library is being refreshed already.")).isEmpty();
        const QStringList failures = messages().filter(QStringLiteral("refresh upon start"));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        qInfo() << (skipped ? "the scan at start was skipped" : "the scan at start ran after the first");
    }

    // Views read the process-wide objects as QML singletons; each must be the
    // one instance the application made, never a second one built by QML.
    void sharedStateIsTheApplicationsObjects_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QObject *>("instance");
        QTest::newRow("MediaPlayer") << "Sonarell.MediaPlayer" << "MediaPlayer" << static_cast<QObject *>(&MediaPlayer::instance());
        QTest::newRow("MediaLibrary") << "Sonarell.MediaLibrary" << "MediaLibrary" << static_cast<QObject *>(&ApplicationMediaLibrary::instance());
        QTest::newRow("Localization") << "Sonarell.Localization" << "Localization" << static_cast<QObject *>(&Localization::instance());
        QTest::newRow("ThemeNotifier") << "Sonarell.State" << "ThemeNotifier" << static_cast<QObject *>(ThemeNotifier::instance());
        QTest::newRow("Layouts") << "Sonarell.Layouts" << "Layouts" << static_cast<QObject *>(&Layouts::instance());
        QTest::newRow("Router") << "Sonarell.Ui" << "Router" << static_cast<QObject *>(&Router::instance());
        QTest::newRow("AppView") << "Sonarell.Ui" << "AppView" << static_cast<QObject *>(&AppView::instance());
        QTest::newRow("Framewright") << "Sonarell.Window" << "Framewright" << static_cast<QObject *>(&Framewright::self());
    }

    void sharedStateIsTheApplicationsObjects()
    {
        QFETCH(QString, uri);
        QFETCH(QString, name);
        QFETCH(QObject *, instance);
        QVERIFY(instance);
        // What a view of the application's engine gets when it reads the name.
        QQmlComponent component(&m_application->engine());
        component.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { property QtObject read: %2 }")
                              .arg(uri, name).toUtf8(),
                          QUrl(QStringLiteral("memory:/reader.qml")));
        if (component.isLoading())
            QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(QString::number(component.status()) + component.errorString()));
        std::unique_ptr<QObject> reader(component.create());
        QVERIFY(reader);
        QCOMPARE(reader->property("read").value<QObject *>(), instance);
    }

    // The global shortcuts reach the router from the root view.
    void shortcutsAreWired()
    {
        QQuickWindow *window = m_application->window();
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/media-library/tracks"));
        QTest::keyClick(window, Qt::Key_4, Qt::ControlModifier);
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/media-library/genres"));
    }

    void closeStoresTheQueue()
    {
        QVERIFY(programrun::closeProgram());
        const PlaybackState stored = storedState();
        QCOMPARE(stored.playables, MediaPlayer::instance().state().playables);
        QCOMPARE(stored.playables.first().uri, m_launch);
        QCOMPARE(stored.rate, 1.25);
        // A second close asks nothing again and stores nothing more.
        QVERIFY(testsupport::waitFor(WindowLifecycle::instance().windowCloseHandler(true)));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    StartupRunTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "startup_run_test.moc"
