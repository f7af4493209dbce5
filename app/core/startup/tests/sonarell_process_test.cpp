// The real program: started with a file, it plays it (the launch reaches the
// player and the now-playing page is asked for); SIGTERM or SIGINT then run
// the orderly close: the queue is stored and the process exits with 0.
// Started over a library, its first page loads without QML warnings.

#include "app/core/configuration/configuration.h"
#include "app/core/configuration/database.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// A throw-away home, music folder, configuration folder and user-only runtime
// folder in `dir`, and the program's environment over them.
QProcessEnvironment programEnvironment(const QTemporaryDir &dir)
{
    for (const char *folder : {"home", "music", "config", "runtime"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_MUSIC_DIR"), dir.filePath(QStringLiteral("music")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("SONARELL_CACHE_DIRECTORY"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("SONARELL_MPV_AO"), QStringLiteral("null"));
    return environment;
}

constexpr int kScanFiles = 20000;

} // namespace

class SonarellProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void signalClosesInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalClosesInOrder()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString file = testsupport::fixture(QStringLiteral("tone.flac"));

        QProcess process;
        process.setProcessEnvironment(programEnvironment(dir));
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&process, &QProcess::readyRead, this, [&] { output += process.readAll(); });
        process.start(QString::fromUtf8(SONARELL_PROGRAM), {file});
        QVERIFY(process.waitForStarted(10000));

        // The file opened in the player, which asked for the now-playing page.
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());
        QVERIFY(output.contains("Intent: play: Play: " + file.toUtf8()));

        ::kill(pid_t(process.processId()), signal);
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000),
                 output.right(4000).constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        Configuration reader(config);
        testsupport::waitFor(reader.refresh());
        const PlaybackState stored = reader.mediaPlayerPlaybackState();
        QCOMPARE(stored.playables.size(), 1);
        QCOMPARE(stored.playables.first().uri, file);
    }

    // Quit during a library scan is refused with a warning; SIGTERM while the
    // warning waits for the user still closes in order: the warning goes,
    // the queue is stored and the process exits with 0.
    void signalDuringRefusedClose()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString file = testsupport::fixture(QStringLiteral("tone.flac"));
        QProcessEnvironment environment = programEnvironment(dir);
        // Enough files that the first scan is still running when Quit comes.
        const QByteArray source = QFile::encodeName(testsupport::fixture(QStringLiteral("tone.mp3")));
        for (int i = 0; i < kScanFiles; ++i) {
            const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("music/tone%1.mp3").arg(i)));
            QVERIFY(::link(source.constData(), link.constData()) == 0);
        }
        // A bus of its own, so that no other running copy answers for it.
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        QVERIFY(bus.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&process, &QProcess::readyRead, this, [&] { output += process.readAll(); });
        process.start(QString::fromUtf8(SONARELL_PROGRAM), {file});
        QVERIFY(process.waitForStarted(10000));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());

        // Quit over the media-player service, as a desktop shell asks.
        QProcess quit;
        quit.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                    QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                    QStringLiteral("org.mpris.MediaPlayer2.Quit")});
        QVERIFY(quit.waitForFinished(30000));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("the close is refused"); }, 30000),
                 output.right(4000).constData());
        QVERIFY(process.state() == QProcess::Running);

        // A forced close waits on no dialog: the program stores the queue,
        // gives its player at most 2 s and exits; 10 s leaves room for a
        // loaded machine (before, it was still running after 10 s).
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000),
                 output.right(4000).constData());
        bus.terminate();
        bus.waitForFinished(10000);
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 output.right(4000).constData());

        Configuration reader(config);
        testsupport::waitFor(reader.refresh());
        const PlaybackState stored = reader.mediaPlayerPlaybackState();
        QCOMPARE(stored.playables.size(), 1);
        QCOMPARE(stored.playables.first().uri, file);
    }

    // A track opened over a library of 20,000 tracks becomes a queue of the
    // track and a mix of the whole library, and the now-playing page is
    // pushed: the window stays free, so SIGTERM then still closes in order
    // within 10 s (before, the page built a view for every queue item and
    // held the event loop for minutes, and SIGTERM went unanswered).
    void signalClosesAfterOpeningIntoALargeMix()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = testsupport::fixture(QStringLiteral("tone.flac"));
        QProcessEnvironment environment = programEnvironment(dir);
        environment.insert(QStringLiteral("SONARELL_REPORT_RESPONSIVENESS"), QStringLiteral("1"));
        const QByteArray source = QFile::encodeName(testsupport::fixture(QStringLiteral("tone.mp3")));
        for (int i = 0; i < kScanFiles; ++i) {
            const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("music/tone%1.mp3").arg(i)));
            QVERIFY(::link(source.constData(), link.constData()) == 0);
        }
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        QVERIFY(bus.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&process, &QProcess::readyRead, this, [&] { output += process.readAll(); });
        process.start(QString::fromUtf8(SONARELL_PROGRAM), {});
        QVERIFY(process.waitForStarted(10000));
        const QByteArray scanned = "scan ended at ";
        QVERIFY2(QTest::qWaitFor([&] { return output.contains(scanned); }, 180000), output.right(4000).constData());
        const QByteArray scanLine = output.mid(output.indexOf(scanned)).split('\n').first();
        QVERIFY2(scanLine.endsWith(QByteArray::number(kScanFiles) + " tracks"), scanLine.constData());

        // A later launch hands the file over, as a file manager's open does.
        QProcess launch;
        launch.setProcessEnvironment(environment);
        launch.start(QString::fromUtf8(SONARELL_PROGRAM), {file});
        QVERIFY(launch.waitForFinished(30000));
        QCOMPARE(launch.exitCode(), 0);
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());
        // The page is being pushed (or already shown): the window must still
        // read the signal.
        const qsizetype opened = output.size();
        QVERIFY(QTest::qWaitFor([&] { return output.indexOf("responsiveness: ", opened) >= 0; }, 60000));

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000),
                 output.right(4000).constData());
        bus.terminate();
        bus.waitForFinished(10000);
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 output.right(4000).constData());
        Configuration reader(dir.filePath(QStringLiteral("config")));
        testsupport::waitFor(reader.refresh());
        const PlaybackState stored = reader.mediaPlayerPlaybackState();
        QCOMPARE(stored.playables.size(), kScanFiles + 1);
        QCOMPARE(stored.playables.first().uri, file);
    }

    // The queue is stored as it changes: a kill -9 (or a crash, or a power
    // cut) keeps it for the next start.
    void killedProgramKeepsItsQueue()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString file = testsupport::fixture(QStringLiteral("tone.flac"));
        QProcess process;
        process.setProcessEnvironment(programEnvironment(dir));
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&process, &QProcess::readyRead, this, [&] { output += process.readAll(); });
        process.start(QString::fromUtf8(SONARELL_PROGRAM), {file});
        QVERIFY(process.waitForStarted(10000));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());

        // Read only: the program has the database open.
        auto storedQueue = [&] {
            configuration::Database database(config);
            QStringList uris;
            try {
                const std::optional<QJsonValue> json = testsupport::waitFor(database.getJson(QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE")));
                if (json) {
                    for (const Playable &playable : PlaybackState::fromJson(json->toObject()).playables)
                        uris << playable.uri;
                }
            } catch (const std::exception &) {
            }
            testsupport::waitFor(database.close());
            return uris;
        };
        QVERIFY2(QTest::qWaitFor([&] { return storedQueue() == QStringList{file}; }, 30000),
                 output.right(4000).constData());
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(storedQueue(), QStringList{file});
    }

    // An argument no path or address comes near is refused at once with a
    // clear message; nothing starts.
    void overlongArgumentIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess process;
        process.setProcessEnvironment(programEnvironment(dir));
        process.start(QString::fromUtf8(SONARELL_PROGRAM), {QStringLiteral("/") + QString(100000, u'a')});
        QVERIFY(process.waitForStarted(10000));
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(process.readAllStandardError().contains("longer than 8192 characters"), "no message on stderr");
    }

    void firstPageLoadsWithoutQmlWarnings()
    {
        // A library with a covered track: its albums page asks for covers as
        // soon as it shows, and every provider and type must be there.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess process;
        QProcessEnvironment environment = programEnvironment(dir);
        // The library's per-file lines, printed only when asked for, tell
        // when the scan has read the track.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sonarell.medialibrary.debug=true"));
        process.setProcessEnvironment(environment);
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.mp3")),
                            dir.filePath(QStringLiteral("music/tone.mp3"))));
        process.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&process, &QProcess::readyRead, this, [&] { output += process.readAll(); });
        process.start(QString::fromUtf8(SONARELL_PROGRAM), {});
        QVERIFY(process.waitForStarted(10000));

        // The scan found the track; the page then shows its album.
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("parse: Result"); }, 60000),
                 output.right(4000).constData());
        QTest::qWait(3000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000),
                 output.right(4000).constData());
        QCOMPARE(process.exitCode(), 0);
        for (const QByteArray &line : output.split('\n'))
            QVERIFY2(!line.contains(".qml:"), line.constData());
    }
};

QTEST_GUILESS_MAIN(SonarellProcessTest)
#include "sonarell_process_test.moc"
