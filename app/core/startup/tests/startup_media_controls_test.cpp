// The desktop's media controls see the player while the library is still
// loading: the start-up claims the media-player service's bus name and
// answers its properties before the library step ends, and the coordinator's
// own start later keeps that one service (no second claim, no restart). An
// address opened from the bus meanwhile is played once start-up has come far
// enough, as a second launch's would be.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_player/mpris_integration.h"
#include "app/core/startup/application.h"
#include "mpris/tests/bus_client.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QCoroFuture>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool nameOwned()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(bustest::kName).value();
}

// A property of the player interface read over the bus, answered while the
// event loop runs; an invalid value when the call failed.
QVariant playerProperty(const QString &name)
{
    const QDBusMessage reply = bustest::call(bustest::method(QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("Get"),
                                                             {QStringLiteral("org.mpris.MediaPlayer2.Player"), name}),
                                             10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

} // namespace

class StartupMediaControlsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(!nameOwned());
    }

    void serviceAnswersWhileTheLibraryLoads()
    {
        Application application({});
        // A library that takes as long as the test wants to load, then
        // loads as the program's does.
        auto loaded = std::make_shared<QPromise<void>>();
        loaded->start();
        bool libraryStepRan = false;
        QVERIFY(application.sequence().replace(QStringLiteral("library"),
                                               [loaded, &libraryStepRan]() -> QCoro::Task<> {
                                                   libraryStepRan = true;
                                                   QFuture<void> done = loaded->future();
                                                   co_await done;
                                                   ApplicationMediaLibrary::Options options;
                                                   options.directories =
                                                       Configuration::instance().mediaLibraryDirectories();
                                                   options.cache = Configuration::instance().directory();
                                                   co_await ApplicationMediaLibrary::ensureInitialized(
                                                       std::move(options));
                                               }));
        QVERIFY(application.createWindow());
        QCoro::Task<bool> starting = application.start();

        QTRY_VERIFY_WITH_TIMEOUT(libraryStepRan, 20000);
        // Still loading: the name is on the bus and the player answers with
        // the state it has (nothing queued).
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), 10000);
        QCOMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(QStringLiteral("CanGoNext")).toBool(), false);
        MprisIntegration *mpris = MprisIntegration::of(MediaPlayer::instance());
        QVERIFY(mpris);
        MPRIS *service = mpris->service();
        QVERIFY(service);

        // An address opened from the bus now is kept for when the launch
        // request's handler takes over. (A file long enough to be still
        // playing whenever a busy machine lets the test read the status.)
        const QString file = m_dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(testsupport::writeSilentWav(file, 600));
        const QDBusMessage opened = bustest::call(bustest::method(QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                                  QStringLiteral("OpenUri"),
                                                                  {QUrl::fromLocalFile(file).toString()}));
        QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);

        loaded->finish();
        QVERIFY(testsupport::waitFor(std::move(starting)));
        QTRY_VERIFY_WITH_TIMEOUT(application.rootStarted(), 20000);
        // The coordinator's start kept the one service.
        QCOMPARE(MprisIntegration::of(MediaPlayer::instance()), mpris);
        QCOMPARE(mpris->service(), service);
        QVERIFY(nameOwned());
        // The address opened during start-up plays.
        QTRY_VERIFY_WITH_TIMEOUT(!MediaPlayer::instance().state().playables.isEmpty(), 20000);
        QCOMPARE(MediaPlayer::instance().state().playables.first().uri, file);
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 20000);

        PlatformWindow *window = Framewright::instance();
        QVERIFY(window);
        testsupport::waitFor(window->requestClose(true));
        QTRY_VERIFY_WITH_TIMEOUT(!nameOwned(), 10000);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    StartupMediaControlsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "startup_media_controls_test.moc"
