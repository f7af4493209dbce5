// The real program: started with a file, it plays it (the launch reaches the
// player and the now-playing page is asked for); SIGTERM or SIGINT then run
// the orderly close: the queue is stored and the process exits with 0.
// Started over a library, its first page loads without QML warnings.

#include "app/core/configuration/configuration.h"
#include "app/core/configuration/database.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "app/core/startup/tests/throw_away_home.h"
#include "mpris/tests/bus_monitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

// A throw-away home, music folder, configuration folder and user-only runtime
// folder in `dir`, and the program's environment over them.
QProcessEnvironment programEnvironment(const QTemporaryDir &dir)
{
    return programrun::throwAwayEnvironment(dir);
}

constexpr int kScanFiles = 20000;

using testsupport::writeSilentWav;

// The saved queue as the program's database holds it now (read only: the
// program may have the database open).
PlaybackState storedPlaybackState(const QString &config)
{
    configuration::Database database(config);
    PlaybackState state;
    try {
        const std::optional<QJsonValue> json =
            testsupport::waitFor(database.getJson(QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE")));
        if (json)
            state = PlaybackState::fromJson(json->toObject());
    } catch (const std::exception &) {
    }
    testsupport::waitFor(database.close());
    return state;
}

QStringList urisOf(const PlaybackState &state)
{
    QStringList uris;
    for (const Playable &playable : state.playables)
        uris << playable.uri;
    return uris;
}

// A session bus of the test's own, so that no other running copy answers;
// its address, also put into the program's environment.
QString startPrivateBus(QProcess &bus, QProcessEnvironment &environment)
{
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(10000) || !QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000))
        return QString();
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return address;
}

// What a run of the program on its own bus needs: a throw-away home, the
// program's environment and a private session bus. A case takes its parts
// by name: `auto &[dir, environment, bus, address] = session;`.
struct BusSession {
    QTemporaryDir dir;
    QProcessEnvironment environment;
    QProcess bus;
    QString address;

    // False when the home or the bus could not be made.
    bool start()
    {
        if (!dir.isValid())
            return false;
        environment = programEnvironment(dir);
        address = startPrivateBus(bus, environment);
        return !address.isEmpty();
    }
};

// count names in folder (000.wav, 001.wav, ...) of one file, as queue
// items titled by their names; fewer when a name cannot be made.
QList<Playable> linkedQueue(const QString &file, const QString &folder, int count)
{
    QList<Playable> playables;
    if (!QDir().mkpath(folder))
        return playables;
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QStringLiteral("/%1.wav").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::link(file, name))
            break;
        playables << Playable{name, QFileInfo(name).fileName(), {}, {}};
    }
    return playables;
}

// count names in folder ("track 0000.wav", ...) of one file, in the
// order of their names; fewer when a name cannot be made.
QStringList linkedFolder(const QString &file, const QString &folder, int count)
{
    QStringList names;
    if (!QDir().mkpath(folder))
        return names;
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QStringLiteral("/track %1.wav").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::link(file, name))
            break;
        names << name;
    }
    return names;
}

// Stores state as the saved playback state, as a run before left it.
void storePlaybackState(const QString &config, const PlaybackState &state)
{
    Configuration store(config);
    testsupport::waitFor(store.refresh());
    ConfigurationChanges changes;
    changes.mediaPlayerPlaybackState = state;
    testsupport::waitFor(store.set(std::move(changes)));
}

// A queue a run before left playing at its sixth of 12 items (names of one
// 10-minute file), and a folder of names of one 20-second file to launch
// over it.
struct QueueBeforeAFolder {
    PlaybackState before;
    QString folder;
    QStringList files; // the folder's, in order
};

// Stores that queue in dir's "config" and makes a folder of count files;
// nothing when a file cannot be made.
std::optional<QueueBeforeAFolder> storeQueueBeforeAFolder(const QTemporaryDir &dir, int count)
{
    QueueBeforeAFolder made;
    const QString longFile = dir.filePath(QStringLiteral("long.wav"));
    if (!writeSilentWav(longFile, 600))
        return std::nullopt;
    made.before.playables = linkedQueue(longFile, dir.filePath(QStringLiteral("queue")), 12);
    if (made.before.playables.size() != 12)
        return std::nullopt;
    made.before.index = 5;
    storePlaybackState(dir.filePath(QStringLiteral("config")), made.before);
    made.folder = dir.filePath(QStringLiteral("folder"));
    const QString shortFile = dir.filePath(QStringLiteral("short.wav"));
    if (!writeSilentWav(shortFile, 20))
        return std::nullopt;
    made.files = linkedFolder(shortFile, made.folder, count);
    if (made.files.size() != count)
        return std::nullopt;
    return made;
}

// Starts the program with those arguments; what it prints (standard output
// and error) gathers in output.
bool startProgram(QProcess &process, QByteArray &output, const QProcessEnvironment &environment,
                  const QStringList &arguments)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, &process, [&] { output += process.readAll(); });
    process.start(QString::fromUtf8(SONARELL_PROGRAM), arguments);
    return process.waitForStarted(10000);
}

bool callMpris(const QString &address, const QString &method)
{
    QProcess call;
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"), method});
    return call.waitForFinished(30000) && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0;
}


// A property of the media-player service, as gdbus prints it; empty when it
// does not answer (not on the bus yet).
QString mprisProperty(const QString &address, const QString &name)
{
    QProcess get;
    get.start(QStringLiteral("gdbus"),
              {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
               QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
               QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
               QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.mpris.MediaPlayer2.Player"),
               name});
    get.waitForFinished(30000);
    return QString::fromUtf8(get.readAllStandardOutput()).trimmed();
}

// Files that no player plays: empty, random bytes, text; named as audio.
bool writeUnplayableFiles(const QString &folder, const QStringList &names)
{
    if (!QDir().mkpath(folder))
        return false;
    quint32 seed = 2463534242u;
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (name.startsWith(QLatin1String("noise"))) {
            QByteArray bytes;
            for (int i = 0; i < 65536; ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                bytes.append(char(seed & 0xff));
            }
            file.write(bytes);
        } else if (name.startsWith(QLatin1String("text"))) {
            file.write(QByteArray("This is a text file, not audio.\n").repeated(100));
        }
    }
    return true;
}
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
        QByteArray output;
        QVERIFY(startProgram(process, output, programEnvironment(dir), {file}));

        // The file opened in the player, which asked for the now-playing page.
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());
        QVERIFY(output.contains("Intent: play: Play: " + file.toUtf8()));
        // Until the player has loaded it, an opened file is not yet the queue
        // to keep (one it rejects never is): it is stored as soon as it
        // plays, and the close stores it again.
        QVERIFY2(QTest::qWaitFor([&] { return urisOf(storedPlaybackState(config)) == QStringList{file}; }, 30000),
                 output.right(4000).constData());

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
        const QString address = startPrivateBus(bus, environment);
        QVERIFY(!address.isEmpty());

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {file}));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());
        // The file is the queue to keep once the player has loaded it (it is
        // stored then); until then the close keeps the queue before it.
        QVERIFY2(QTest::qWaitFor([&] { return urisOf(storedPlaybackState(config)) == QStringList{file}; }, 60000),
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
        const QString address = startPrivateBus(bus, environment);
        QVERIFY(!address.isEmpty());

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {}));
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
        // The mix joins the queue once the track has played a moment; the
        // signal comes right after it is stored.
        const auto storedItems = [&] {
            Configuration reader(dir.filePath(QStringLiteral("config")));
            testsupport::waitFor(reader.refresh());
            return reader.mediaPlayerPlaybackState().playables.size();
        };
        QVERIFY2(QTest::qWaitFor([&] { return storedItems() == kScanFiles + 1; }, 60000),
                 output.right(4000).constData());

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
        QByteArray output;
        QVERIFY(startProgram(process, output, programEnvironment(dir), {file}));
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

    // While music plays the position ticks all the time; a change of the
    // queue or of its current item is still stored within seconds, so that
    // a kill -9 during playback keeps it. (Before, every tick pushed the
    // store back and nothing was stored until the music paused.)
    void killWhilePlayingKeepsTheQueueAndItsCurrentItem()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        QProcessEnvironment environment = programEnvironment(dir);
        const QString album = dir.filePath(QStringLiteral("album"));
        QVERIFY(QDir().mkpath(album));
        QStringList files;
        for (int i = 1; i <= 3; ++i) {
            files << album + QStringLiteral("/%1 long.wav").arg(i);
            QVERIFY(writeSilentWav(files.last(), 600));
        }
        QProcess bus;
        const QString address = startPrivateBus(bus, environment);
        QVERIFY(!address.isEmpty());

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {album}));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());

        // The opened folder is stored while its first file plays.
        PlaybackState stored;
        const bool queueStored = QTest::qWaitFor([&] {
            stored = storedPlaybackState(config);
            return urisOf(stored) == files && stored.index == 0;
        }, 30000);
        QVERIFY2(queueStored, qPrintable(urisOf(stored).join(u',') + QStringLiteral(" at %1").arg(stored.index)));

        // The next item, chosen over the media-player service once the
        // player holds it (the folder is stored whole as soon as its first
        // file plays, while the rest is still being added): stored as the
        // current one while it plays.
        QVERIFY2(QTest::qWaitFor([&] {
            return mprisProperty(address, QStringLiteral("CanGoNext")).contains(QLatin1String("true"));
        }, 30000), output.right(3000).constData());
        QVERIFY(callMpris(address, QStringLiteral("org.mpris.MediaPlayer2.Player.Next")));
        const bool nextStored = QTest::qWaitFor([&] {
            stored = storedPlaybackState(config);
            return urisOf(stored) == files && stored.index == 1;
        }, 30000);
        QVERIFY2(nextStored, qPrintable(urisOf(stored).join(u',') + QStringLiteral(" at %1").arg(stored.index)));

        process.kill();
        QVERIFY(process.waitForFinished(10000));
        bus.terminate();
        bus.waitForFinished(10000);
        stored = storedPlaybackState(config);
        QCOMPARE(urisOf(stored), files);
        QCOMPARE(stored.index, 1);
    }

    // A launch with thousands of files while a window runs: the running
    // program opens the first one (the one it uses) and the launch ends
    // with 0, saying on its standard error what it left out. (Before, the
    // whole list went into the hand-over, which refused anything over
    // 64 KiB, and the launch failed with 1.)
    void launchWithManyFilesHandsOverTheFirst()
    {
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString first = testsupport::fixture(QStringLiteral("tone.flac"));
        const QString second = testsupport::fixture(QStringLiteral("tone.wav"));

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {first}));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnMediaPlayerOpen"); }, 60000),
                 output.right(4000).constData());

        QStringList arguments{second};
        for (int i = 0; i < 3000; ++i)
            arguments << dir.filePath(QStringLiteral("album/a track with a long name number %1.flac").arg(i));
        QProcess launch;
        launch.setProcessEnvironment(environment);
        launch.start(QString::fromUtf8(SONARELL_PROGRAM), arguments);
        QVERIFY(launch.waitForStarted(10000));
        QVERIFY(launch.waitForFinished(60000));
        const QByteArray errors = launch.readAllStandardError();
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QVERIFY2(launch.exitCode() == 0, errors.right(2000).constData());
        QVERIFY2(errors.contains("left out 3000 argument(s)"), errors.left(2000).constData());
        QVERIFY2(errors.contains(arguments.last().toUtf8()), errors.right(2000).constData());

        // The running program opened the first file of the launch.
        PlaybackState stored;
        const bool opened = QTest::qWaitFor([&] {
            stored = storedPlaybackState(config);
            return urisOf(stored) == QStringList{second};
        }, 30000);
        QVERIFY2(opened, qPrintable(urisOf(stored).join(u',') + QString::fromUtf8(output.right(3000))));

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000),
                 output.right(4000).constData());
        bus.terminate();
        bus.waitForFinished(10000);
        QCOMPARE(process.exitCode(), 0);
    }

    // A launched file the player rejects (empty, random bytes, text named
    // .ogg) or an address where nothing listens, opened over the bus, is
    // reported, and leaves the queue and its current item as they were: a
    // playing queue goes on playing, an empty one stays empty, and no
    // library track becomes current. Several rounds: before, a random
    // library track became current, and the stored queue was the rejected
    // item followed by the library.
    void rejectedLaunchStartsNoMix()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        QProcessEnvironment environment = programEnvironment(dir);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sonarell.medialibrary.debug=true"));
        const QStringList names{QStringLiteral("tone.flac"), QStringLiteral("tone.mp3"), QStringLiteral("tone.ogg")};
        for (const QString &name : names)
            QVERIFY(QFile::copy(testsupport::fixture(name), dir.filePath(QStringLiteral("music/") + name)));
        const QString empty = dir.filePath(QStringLiteral("empty.flac"));
        const QString noise = dir.filePath(QStringLiteral("noise.ogg"));
        const QString text = dir.filePath(QStringLiteral("text.ogg"));
        {
            QFile emptyFile(empty);
            QVERIFY(emptyFile.open(QIODevice::WriteOnly));
            QByteArray bytes;
            quint32 seed = 2463534242u;
            for (int i = 0; i < 65536; ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                bytes.append(char(seed & 0xff));
            }
            QFile noiseFile(noise);
            QVERIFY(noiseFile.open(QIODevice::WriteOnly));
            QCOMPARE(noiseFile.write(bytes), bytes.size());
            QFile textFile(text);
            QVERIFY(textFile.open(QIODevice::WriteOnly));
            textFile.write(QByteArray("This is a text file, not Ogg Vorbis.\n").repeated(100));
        }
        const QString closedPort = QStringLiteral("http://127.0.0.1:9/stream.mp3");
        const QString longFile = dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeSilentWav(longFile, 600));
        const QString longUrl = QUrl::fromLocalFile(longFile).toString(QUrl::FullyEncoded);

        QProcess bus;
        const QString address = startPrivateBus(bus, environment);
        QVERIFY(!address.isEmpty());
        auto property = [&address](const QString &name) {
            QProcess get;
            get.start(QStringLiteral("gdbus"),
                      {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                       QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                       QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                       QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.mpris.MediaPlayer2.Player"),
                       name});
            get.waitForFinished(30000);
            return QString::fromUtf8(get.readAllStandardOutput()).trimmed();
        };
        auto openUri = [&address](const QString &uri) {
            QProcess call;
            call.start(QStringLiteral("gdbus"),
                       {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                        QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                        QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                        QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"), uri});
            return call.waitForFinished(30000) && call.exitCode() == 0;
        };
        auto handOver = [&environment](const QString &argument) {
            QProcess launch;
            launch.setProcessEnvironment(environment);
            launch.start(QString::fromUtf8(SONARELL_PROGRAM), {argument});
            return launch.waitForFinished(60000) && launch.exitCode() == 0;
        };
        auto stop = [](QProcess &process) {
            ::kill(pid_t(process.processId()), SIGTERM);
            return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000)
                && process.exitCode() == 0;
        };
        auto failedCount = [](const QByteArray &output, const QString &request) {
            return output.count("intentPlayOnFailure: " + request.toUtf8());
        };

        // The library is read first: its tracks make the mix.
        {
            QProcess process;
            QByteArray output;
            QVERIFY(startProgram(process, output, environment, {}));
            QVERIFY2(QTest::qWaitFor([&] { return output.count("parse: Result") >= names.size(); }, 60000),
                     output.right(3000).constData());
            QVERIFY(stop(process));
        }

        // Launched with nothing queued: nothing is queued afterwards.
        for (const QString &rejected : {empty, noise, text, empty}) {
            QProcess process;
            QByteArray output;
            QVERIFY(startProgram(process, output, environment, {rejected}));
            QVERIFY2(QTest::qWaitFor([&] { return failedCount(output, rejected) == 1; }, 30000),
                     output.right(3000).constData());
            QString status;
            const bool stopped = QTest::qWaitFor([&] {
                status = property(QStringLiteral("PlaybackStatus"));
                return !status.isEmpty() && !status.contains(QLatin1String("Playing"));
            }, 30000);
            QVERIFY2(stopped, qPrintable(rejected + QStringLiteral(": ") + status));
            QTest::qWait(500);
            const QString metadata = property(QStringLiteral("Metadata"));
            QVERIFY2(!metadata.contains(QLatin1String("music/tone")), qPrintable(rejected + QStringLiteral(": ") + metadata));
            QVERIFY2(stop(process), output.right(3000).constData());
            const PlaybackState stored = storedPlaybackState(config);
            QVERIFY2(stored.playables.isEmpty(), qPrintable(rejected + QStringLiteral(": stored ")
                                                            + urisOf(stored).join(QLatin1Char(' '))));
        }

        // While a long file plays: launches handed over and an address that
        // does not answer, one after another.
        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {longFile}));
        auto playsTheLongFile = [&] {
            QString status;
            QString metadata;
            const bool playing = QTest::qWaitFor([&] {
                status = property(QStringLiteral("PlaybackStatus"));
                metadata = property(QStringLiteral("Metadata"));
                return status.contains(QLatin1String("Playing")) && metadata.contains(longUrl);
            }, 30000);
            if (!playing)
                qWarning().noquote() << status << metadata;
            return playing;
        };
        QVERIFY2(playsTheLongFile(), output.right(3000).constData());
        const QList<QPair<QString, bool>> requests{{empty, true}, {closedPort, false}, {noise, true},
                                                   {text, true},  {closedPort, false}, {empty, true}};
        for (const auto &[request, launched] : requests) {
            const qsizetype before = failedCount(output, request);
            QVERIFY(launched ? handOver(request) : openUri(request));
            QVERIFY2(QTest::qWaitFor([&] { return failedCount(output, request) == before + 1; }, 30000),
                     qPrintable(request + QString::fromUtf8(output.right(3000))));
            QVERIFY2(playsTheLongFile(), qPrintable(request + QString::fromUtf8(output.right(3000))));
            QVERIFY2(!property(QStringLiteral("Metadata")).contains(QLatin1String("music/tone")), qPrintable(request));
        }
        QVERIFY2(stop(process), output.right(3000).constData());
        bus.terminate();
        bus.waitForFinished(10000);
        const PlaybackState stored = storedPlaybackState(config);
        // The long file, at its place, followed by nothing or by a mix: the
        // library's tracks once each, appended when the long file had played
        // if the library had read its tracks by the time the file was opened
        // (a start-up race that either side may win). Never a rejected item.
        const QStringList storedUris = urisOf(stored);
        QStringList library;
        for (const QString &name : names)
            library << dir.filePath(QStringLiteral("music/") + name);
        QStringList mixed = storedUris.mid(1);
        std::sort(mixed.begin(), mixed.end());
        std::sort(library.begin(), library.end());
        QVERIFY2(!storedUris.isEmpty() && storedUris.first() == longFile && (mixed.isEmpty() || mixed == library),
                 qPrintable(QStringLiteral("stored ") + storedUris.join(QLatin1Char(' '))));
        QCOMPARE(stored.index, 0);
    }

    // An address where a server takes the connection and never answers,
    // handed to the running window while its queue plays: as long as it
    // has not played, the stored queue stays the one that plays (a kill -9
    // meanwhile keeps it), and the media-player service never names the
    // address. (Before, the address was stored as the whole queue after
    // 2 s and shown Playing on the bus after 3 s.)
    void silentAddressLeavesTheStoredQueue()
    {
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));

        // The stored queue: 220 names of one long silent file, at its 101st.
        const QString longFile = dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeSilentWav(longFile, 600));
        PlaybackState saved;
        saved.playables = linkedQueue(longFile, dir.filePath(QStringLiteral("queue")), 220);
        QCOMPARE(saved.playables.size(), 220);
        saved.index = 100;
        storePlaybackState(config, saved);
        const QStringList savedUris = urisOf(saved);
        const QString currentUrl = QUrl::fromLocalFile(savedUris.at(100)).toString(QUrl::FullyEncoded);

        // Takes every connection and says nothing.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> connections;
        connect(&silent, &QTcpServer::newConnection, &silent, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                connections << socket;
        });

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {}));
        QVERIFY2(QTest::qWaitFor([&] { return mprisProperty(address, QStringLiteral("Metadata")).contains(currentUrl); },
                                 60000),
                 output.right(3000).constData());
        QVERIFY(callMpris(address, QStringLiteral("org.mpris.MediaPlayer2.Player.Play")));
        QVERIFY2(QTest::qWaitFor([&] {
            return mprisProperty(address, QStringLiteral("PlaybackStatus")).contains(QLatin1String("Playing"));
        }, 30000),
                 output.right(3000).constData());

        auto handOver = [&](const QString &request) {
            QProcess launch;
            launch.setProcessEnvironment(environment);
            launch.start(QString::fromUtf8(SONARELL_PROGRAM), {request});
            return launch.waitForFinished(60000) && launch.exitCode() == 0;
        };
        // Empty when the stored queue is the one that played.
        auto storedFault = [&](const QString &when) {
            const PlaybackState stored = storedPlaybackState(config);
            if (urisOf(stored) == savedUris && stored.index == 100)
                return QString();
            return when + QStringLiteral(": stored %1 item(s) at %2: ").arg(stored.playables.size()).arg(stored.index)
                + urisOf(stored).mid(0, 3).join(u' ');
        };
        const QString stream = QStringLiteral("http://127.0.0.1:%1/stream.mp3").arg(silent.serverPort());

        // Sampled over 12 s from the hand-over.
        QVERIFY(handOver(stream));
        QElapsedTimer clock;
        clock.start();
        int samples = 0;
        while (clock.elapsed() < 12000) {
            const QString metadata = mprisProperty(address, QStringLiteral("Metadata"));
            const QString status = mprisProperty(address, QStringLiteral("PlaybackStatus"));
            const QString when = QStringLiteral("%1 ms").arg(clock.elapsed());
            QVERIFY2(!metadata.contains(QLatin1String("stream.mp3")) && !metadata.contains(QLatin1String("127.0.0.1")),
                     qPrintable(when + QStringLiteral(": ") + status + QLatin1Char(' ') + metadata.left(400)));
            const QString fault = storedFault(when);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            ++samples;
            QTest::qWait(100);
        }
        QVERIFY2(!connections.isEmpty(), output.right(3000).constData()); // the player did ask
        QVERIFY(samples >= 10);

        // Handed over again, and killed while it still has not answered.
        const qsizetype asked = connections.size();
        QVERIFY(handOver(stream));
        QVERIFY2(QTest::qWaitFor([&] { return connections.size() > asked; }, 30000), output.right(3000).constData());
        QTest::qWait(3500);
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        bus.terminate();
        bus.waitForFinished(10000);
        const QString fault = storedFault(QStringLiteral("after the kill"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // With nothing queued, an address whose server answers only after 5 s,
    // and then with a few bytes of garbage, opened over the bus: until it
    // is rejected, and after, the media-player service never names it nor
    // says Playing, and nothing is stored as the queue. (Before, it was
    // shown Playing after 3 s and stored as the queue after 2 s.)
    void lateRejectionOverTheBusWithNothingQueued()
    {
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));

        QTcpServer late;
        QVERIFY(late.listen(QHostAddress::LocalHost));
        int asked = 0;
        connect(&late, &QTcpServer::newConnection, &late, [&] {
            while (QTcpSocket *socket = late.nextPendingConnection()) {
                ++asked;
                QTimer::singleShot(5000, socket, [socket] {
                    socket->write(QByteArray("\x13\x37garbage\xff\xfe", 11));
                    socket->disconnectFromHost();
                });
            }
        });
        const QString stream = QStringLiteral("http://127.0.0.1:%1/late.mp3").arg(late.serverPort());

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {}));
        QVERIFY2(QTest::qWaitFor([&] {
            return mprisProperty(address, QStringLiteral("PlaybackStatus")).contains(QLatin1String("Stopped"));
        }, 60000),
                 output.right(3000).constData());
        QVERIFY(storedPlaybackState(config).playables.isEmpty());

        QProcess call;
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                    QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                    QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"), stream});
        QVERIFY(call.waitForFinished(30000) && call.exitCode() == 0);
        auto sampleFault = [&](const QString &when) {
            const QString metadata = mprisProperty(address, QStringLiteral("Metadata"));
            const QString status = mprisProperty(address, QStringLiteral("PlaybackStatus"));
            if (metadata.contains(QLatin1String("late.mp3")) || status.contains(QLatin1String("Playing")))
                return when + QStringLiteral(": shown ") + status + QLatin1Char(' ') + metadata.left(400);
            const PlaybackState stored = storedPlaybackState(config);
            if (!stored.playables.isEmpty())
                return when + QStringLiteral(": stored ") + urisOf(stored).join(u' ');
            return QString();
        };
        QElapsedTimer clock;
        clock.start();
        while (!output.contains("intentPlayOnFailure: " + stream.toUtf8()) && clock.elapsed() < 60000) {
            const QString fault = sampleFault(QStringLiteral("%1 ms").arg(clock.elapsed()));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QTest::qWait(100);
        }
        QVERIFY2(output.contains("intentPlayOnFailure: " + stream.toUtf8()), output.right(3000).constData());
        QVERIFY2(clock.elapsed() >= 4000, qPrintable(QStringLiteral("rejected after %1 ms").arg(clock.elapsed())));
        QVERIFY(asked >= 1);
        for (int i = 0; i < 10; ++i) {
            const QString fault = sampleFault(QStringLiteral("after the failure"));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QTest::qWait(200);
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);
        QVERIFY2(storedPlaybackState(config).playables.isEmpty(), "stored after the close");
    }

    // A launch that opens nothing leaves the stored queue (300 items, at
    // its 151st) as it was, and so does a folder whose files all fail: as a
    // first launch, handed over to the running window, or opened over the
    // bus. Each is reported ("Failed" in the log and the message), none of
    // the failed items stays in the queue, and the media-player service
    // never names one of them nor says Playing for it. Before, a first
    // launch of a folder without audio emptied the stored queue, and the
    // failed files joined it silently.
    void failedLaunchKeepsTheStoredQueue()
    {
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));

        // The stored queue: 300 names of one long silent file.
        const QString longFile = dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeSilentWav(longFile, 600));
        PlaybackState saved;
        saved.playables = linkedQueue(longFile, dir.filePath(QStringLiteral("queue")), 300);
        QCOMPARE(saved.playables.size(), 300);
        saved.index = 150;
        storePlaybackState(config, saved);
        const QStringList savedUris = urisOf(saved);
        const QString currentUrl = QUrl::fromLocalFile(savedUris.at(150)).toString(QUrl::FullyEncoded);

        // Folders that open nothing, and one whose files all fail.
        const QString empty = dir.filePath(QStringLiteral("empty"));
        const QString subfolders = dir.filePath(QStringLiteral("subfolders"));
        const QString textOnly = dir.filePath(QStringLiteral("text-only"));
        const QString unplayable = dir.filePath(QStringLiteral("unplayable"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(QDir().mkpath(subfolders + QStringLiteral("/album")));
        QVERIFY(QFile::link(longFile, subfolders + QStringLiteral("/album/track.wav")));
        QVERIFY(writeUnplayableFiles(textOnly, {QStringLiteral("text notes.txt")}));
        const QStringList rejectedNames{QStringLiteral("empty.mp3"), QStringLiteral("noise.flac"),
                                        QStringLiteral("text.ogg")};
        QVERIFY(writeUnplayableFiles(unplayable, rejectedNames));
        const QString closedPort = QStringLiteral("http://127.0.0.1:9/stream.mp3");

        // What the service showed while a request was handled: it never
        // names a failed item, nor says Playing for one.
        QStringList shown;
        auto sample = [&] {
            const QString metadata = mprisProperty(address, QStringLiteral("Metadata"));
            const QString status = mprisProperty(address, QStringLiteral("PlaybackStatus"));
            shown << status + QLatin1Char(' ') + metadata;
        };
        auto namesAFailedItem = [&](const QString &text) {
            for (const QString &name : rejectedNames) {
                if (text.contains(name))
                    return true;
            }
            return text.contains(QLatin1String("127.0.0.1"));
        };
        auto checkShown = [&](const QString &request) {
            for (const QString &seen : std::as_const(shown))
                QVERIFY2(!namesAFailedItem(seen), qPrintable(request + QStringLiteral(": shown ") + seen.left(600)));
            shown.clear();
        };
        auto failedCount = [](const QByteArray &output, const QString &request) {
            return output.count("intentPlayOnFailure: " + request.toUtf8());
        };
        auto stop = [](QProcess &process) {
            ::kill(pid_t(process.processId()), SIGTERM);
            return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000)
                && process.exitCode() == 0;
        };
        auto storedQueue = [&] {
            const PlaybackState stored = storedPlaybackState(config);
            return urisOf(stored).join(QLatin1Char('\n')) + QStringLiteral("\nat %1").arg(stored.index);
        };
        const QString savedQueue = savedUris.join(QLatin1Char('\n')) + QStringLiteral("\nat 150");

        // As the first launch.
        for (const QString &request : {empty, subfolders, textOnly, unplayable}) {
            QProcess process;
            QByteArray output;
            QVERIFY(startProgram(process, output, environment, {request}));
            const bool failed = QTest::qWaitFor([&] {
                sample();
                return failedCount(output, request) == 1;
            }, 60000);
            QVERIFY2(failed, qPrintable(request + QString::fromUtf8(output.right(3000))));
            QVERIFY2(output.contains("Intent: play: Failed: " + request.toUtf8()), output.right(3000).constData());
            // The stored queue is back in the player, paused at its item.
            const bool back = QTest::qWaitFor([&] {
                sample();
                return shown.last().contains(currentUrl) && shown.last().contains(QLatin1String("Paused"));
            }, 30000);
            QVERIFY2(back, qPrintable(request + QStringLiteral(": ") + shown.last().left(600)));
            checkShown(request);
            QVERIFY2(stop(process), output.right(3000).constData());
            QVERIFY2(storedQueue() == savedQueue, qPrintable(request + QStringLiteral(": stored ") + storedQueue().right(300)));
        }

        // Handed over to the running window, opened over the bus: the
        // stored queue plays on at its item.
        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {}));
        QVERIFY2(QTest::qWaitFor([&] { return mprisProperty(address, QStringLiteral("Metadata")).contains(currentUrl); },
                                 60000),
                 output.right(3000).constData());
        QVERIFY(callMpris(address, QStringLiteral("org.mpris.MediaPlayer2.Player.Play")));
        auto playsItsItem = [&] {
            return QTest::qWaitFor([&] {
                sample();
                return shown.last().contains(currentUrl) && shown.last().contains(QLatin1String("Playing"));
            }, 30000);
        };
        QVERIFY2(playsItsItem(), qPrintable(shown.last().left(600)));
        shown.clear();
        const QList<QPair<QString, bool>> requests{{unplayable, true},
                                                   {QUrl::fromLocalFile(unplayable).toString(), false},
                                                   {closedPort, false}};
        for (const auto &[request, launched] : requests) {
            const QString reported = request.startsWith(QLatin1String("file:")) ? unplayable : request;
            const qsizetype before = failedCount(output, reported);
            if (launched) {
                QProcess launch;
                launch.setProcessEnvironment(environment);
                launch.start(QString::fromUtf8(SONARELL_PROGRAM), {request});
                QVERIFY(launch.waitForFinished(60000) && launch.exitCode() == 0);
            } else {
                QProcess call;
                call.start(QStringLiteral("gdbus"),
                           {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                            QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                            QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                            QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"), request});
                QVERIFY(call.waitForFinished(30000) && call.exitCode() == 0);
            }
            const bool failed = QTest::qWaitFor([&] {
                sample();
                return failedCount(output, reported) == before + 1;
            }, 60000);
            QVERIFY2(failed, qPrintable(request + QString::fromUtf8(output.right(3000))));
            QVERIFY2(playsItsItem(), qPrintable(request + QStringLiteral(": ") + shown.last().left(600)));
            for (int i = 0; i < 5; ++i)
                sample();
            checkShown(request);
        }
        QVERIFY2(stop(process), output.right(3000).constData());
        bus.terminate();
        bus.waitForFinished(10000);
        QVERIFY2(storedQueue() == savedQueue, qPrintable(QStringLiteral("stored ") + storedQueue().right(300)));
    }

    // With nothing queued, a launched file the player rejects leaves the
    // service naming no track and not playing. (Before, it went on naming
    // the rejected file.)
    void rejectedLaunchWithoutAQueueNamesNoTrack()
    {
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        QVERIFY(writeUnplayableFiles(dir.filePath(QStringLiteral("bad")), {QStringLiteral("noise.flac")}));
        const QString rejected = dir.filePath(QStringLiteral("bad/noise.flac"));

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {rejected}));
        QStringList shown;
        const bool failed = QTest::qWaitFor([&] {
            shown << mprisProperty(address, QStringLiteral("PlaybackStatus")) + QLatin1Char(' ')
                         + mprisProperty(address, QStringLiteral("Metadata"));
            return output.contains("intentPlayOnFailure: " + rejected.toUtf8());
        }, 60000);
        QVERIFY2(failed, output.right(3000).constData());
        for (int i = 0; i < 20; ++i)
            shown << mprisProperty(address, QStringLiteral("PlaybackStatus")) + QLatin1Char(' ')
                         + mprisProperty(address, QStringLiteral("Metadata"));
        for (const QString &seen : std::as_const(shown))
            QVERIFY2(!seen.contains(QLatin1String("noise.flac")), qPrintable(seen.left(600)));
        QVERIFY2(!shown.last().contains(QLatin1String("Playing")), qPrintable(shown.last()));
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);
    }

    // A launch that opens nothing (a folder without audio, a missing file,
    // a file or an address the player rejects) leaves the stored queue at
    // its place: its item comes back paused at 1:43, the close stores that
    // position, and a plain start after it comes back there again. (Before,
    // the queue came back at 0:00 and the stored state lost its position;
    // after a rejection by the player, until this was mended too.)
    void launchThatOpensNothingKeepsThePosition_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("folder without audio") << QStringLiteral("empty");
        QTest::newRow("missing file") << QStringLiteral("gone.mp3");
        QTest::newRow("random data as .flac") << QStringLiteral("bad/noise.flac");
        QTest::newRow("empty .mp3") << QStringLiteral("bad/empty.mp3");
        QTest::newRow("refused port") << QStringLiteral("http://127.0.0.1:9/stream.mp3");
    }

    void launchThatOpensNothingKeepsThePosition()
    {
        QFETCH(QString, request);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));
        if (!request.startsWith(QLatin1String("http:")))
            request = dir.filePath(request);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("empty"))));
        QVERIFY(writeUnplayableFiles(dir.filePath(QStringLiteral("bad")),
                                     {QStringLiteral("noise.flac"), QStringLiteral("empty.mp3")}));

        // The stored queue: three names of one long silent file, the second
        // current at 1:43.
        const QString longFile = dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeSilentWav(longFile, 600));
        PlaybackState saved;
        for (int i = 0; i < 3; ++i) {
            const QString name = dir.filePath(QStringLiteral("queued %1.wav").arg(i));
            QVERIFY(QFile::link(longFile, name));
            saved.playables << Playable{name, QFileInfo(name).fileName(), {}, {}};
        }
        saved.index = 1;
        saved.position = std::chrono::seconds(103);
        storePlaybackState(config, saved);
        const QString currentUrl = QUrl::fromLocalFile(saved.playables.at(1).uri).toString(QUrl::FullyEncoded);
        // The media-player service's Position in ms, -1 while it names
        // another item or does not answer.
        auto shownPosition = [&] {
            if (!mprisProperty(address, QStringLiteral("Metadata")).contains(currentUrl))
                return qint64(-1);
            const QString text = mprisProperty(address, QStringLiteral("Position"));
            static const QRegularExpression number(QStringLiteral("int64 (\\d+)"));
            const QRegularExpressionMatch match = number.match(text);
            return match.hasMatch() ? match.captured(1).toLongLong() / 1000 : qint64(-1);
        };
        auto atItsPlace = [](qint64 ms) { return ms >= 102500 && ms <= 104000; };
        auto stop = [](QProcess &process) {
            ::kill(pid_t(process.processId()), SIGTERM);
            return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000)
                && process.exitCode() == 0;
        };
        auto storedAt = [&] {
            const PlaybackState stored = storedPlaybackState(config);
            return QStringLiteral("%1 at %2, %3 ms")
                .arg(urisOf(stored).join(QLatin1Char(',')))
                .arg(stored.index)
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(stored.position).count());
        };
        auto storedAtItsPlace = [&] {
            const PlaybackState stored = storedPlaybackState(config);
            return urisOf(stored) == urisOf(saved) && stored.index == 1
                && atItsPlace(std::chrono::duration_cast<std::chrono::milliseconds>(stored.position).count());
        };

        // The launch: reported, and the stored item back at its place.
        {
            QProcess process;
            QByteArray output;
            QVERIFY(startProgram(process, output, environment, {request}));
            QVERIFY2(QTest::qWaitFor([&] { return output.contains("intentPlayOnFailure: " + request.toUtf8()); }, 60000),
                     output.right(3000).constData());
            qint64 shown = -1;
            const bool back = QTest::qWaitFor([&] { return atItsPlace(shown = shownPosition()); }, 30000);
            QVERIFY2(back, qPrintable(QStringLiteral("shown at %1 ms; ").arg(shown) + QString::fromUtf8(output.right(2000))));
            QVERIFY(mprisProperty(address, QStringLiteral("PlaybackStatus")).contains(QLatin1String("Paused")));
            QVERIFY2(stop(process), output.right(3000).constData());
            QVERIFY2(storedAtItsPlace(), qPrintable(storedAt()));
        }
        // A plain start after it.
        {
            QProcess process;
            QByteArray output;
            QVERIFY(startProgram(process, output, environment, {}));
            qint64 shown = -1;
            const bool back = QTest::qWaitFor([&] { return atItsPlace(shown = shownPosition()); }, 60000);
            QVERIFY2(back, qPrintable(QStringLiteral("shown at %1 ms; ").arg(shown) + QString::fromUtf8(output.right(2000))));
            QVERIFY2(stop(process), output.right(3000).constData());
            QVERIFY2(storedAtItsPlace(), qPrintable(storedAt()));
        }
        bus.terminate();
        bus.waitForFinished(10000);
    }

    // The first launch of a folder of 5,000 files, closed soon after: the
    // next start has the folder's queue, whole, once its first file has
    // played, and the queue before while nothing of it has; never a part of
    // the folder. The close stops what is left of the open without errors.
    // (Before, the folder was still being queued one file at a time for
    // many seconds; a close meanwhile kept the queue before, although the
    // folder played, and printed an error with a stack trace for every file
    // still to add.)
    void closeSoonAfterAFirstLaunchOfALargeFolder_data()
    {
        QTest::addColumn<bool>("oncePlaying");
        QTest::newRow("once it plays") << true;
        QTest::newRow("at once") << false;
    }

    void closeSoonAfterAFirstLaunchOfALargeFolder()
    {
        QFETCH(bool, oncePlaying);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));

        // The queue before: one long file.
        const QString longFile = dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeSilentWav(longFile, 600));
        PlaybackState before;
        before.playables << Playable{longFile, QStringLiteral("long.wav"), {}, {}};
        storePlaybackState(config, before);
        // The folder: 5,000 names of one short file, in the order of their
        // names.
        const QString folder = dir.filePath(QStringLiteral("folder"));
        const QString shortFile = dir.filePath(QStringLiteral("short.wav"));
        QVERIFY(writeSilentWav(shortFile, 20));
        const QStringList files = linkedFolder(shortFile, folder, 5000);
        QCOMPARE(files.size(), 5000);
        const QString firstUrl = QUrl::fromLocalFile(files.first()).toString(QUrl::FullyEncoded);

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {folder}));
        if (oncePlaying) {
            const bool playing = QTest::qWaitFor([&] {
                return mprisProperty(address, QStringLiteral("PlaybackStatus")).contains(QLatin1String("Playing"))
                    && mprisProperty(address, QStringLiteral("Metadata")).contains(firstUrl);
            }, 60000);
            QVERIFY2(playing, output.right(3000).constData());
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return output.contains("Intent: play: Play: " + folder.toUtf8()); }, 60000),
                     output.right(3000).constData());
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000),
                 output.right(3000).constData());
        bus.terminate();
        bus.waitForFinished(10000);
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.right(3000).constData());

        const PlaybackState stored = storedPlaybackState(config);
        const QStringList storedUris = urisOf(stored);
        const QString seen = QStringLiteral("%1 items stored, from %2").arg(storedUris.size()).arg(storedUris.value(0));
        if (oncePlaying)
            QVERIFY2(storedUris == files, qPrintable(seen));
        else
            QVERIFY2(storedUris == files || storedUris == urisOf(before), qPrintable(seen));
        QVERIFY2(stored.index >= 0 && stored.index < storedUris.size(), qPrintable(seen));
        // No error from what the close interrupted (the start-up restore, the
        // folder's open), whatever its wording: every error the program
        // prints comes with its stack trace.
        QVERIFY2(!output.contains("Stack trace:"), output.right(3000).constData());
        QVERIFY2(!output.contains("Intent.notify: "), output.right(3000).constData());
        QVERIFY2(!output.contains("Intent.play: "), output.right(3000).constData());
    }

    // A folder of 5,000 files, launched or handed over to the running
    // window, with a queue of 12 items stored before: the stored queue goes
    // from those 12 items straight to the whole folder as its first file
    // plays, while its files are still being added, and a kill -9 then
    // leaves the whole folder. (Before, the store held a queue of the first
    // file alone for seconds.)
    void killSoonAfterAFolderPlaysKeepsItWhole_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("first launch") << false;
        QTest::newRow("handed over") << true;
    }

    void killSoonAfterAFolderPlaysKeepsItWhole()
    {
        QFETCH(bool, handedOver);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));
        const std::optional<QueueBeforeAFolder> made = storeQueueBeforeAFolder(dir, 5000);
        QVERIFY(made);
        const QStringList beforeUris = urisOf(made->before);
        const QString &folder = made->folder;
        const QStringList &files = made->files;

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, handedOver ? QStringList{} : QStringList{folder}));
        if (handedOver) {
            const QString currentUrl = QUrl::fromLocalFile(beforeUris.at(5)).toString(QUrl::FullyEncoded);
            QVERIFY2(QTest::qWaitFor([&] { return mprisProperty(address, QStringLiteral("Metadata")).contains(currentUrl); },
                                     60000),
                     output.right(3000).constData());
            QProcess launch;
            launch.setProcessEnvironment(environment);
            launch.start(QString::fromUtf8(SONARELL_PROGRAM), {folder});
            QVERIFY(launch.waitForFinished(60000) && launch.exitCode() == 0);
        }
        // The first stored queue other than the one before.
        QStringList stored;
        const bool changed = QTest::qWaitFor([&] {
            stored = urisOf(storedPlaybackState(config));
            return !stored.isEmpty() && stored != beforeUris;
        }, 60000);
        QVERIFY2(changed, output.right(3000).constData());
        const QString seen = QStringLiteral("%1 items stored, from %2").arg(stored.size()).arg(stored.value(0));
        QVERIFY2(stored == files, qPrintable(seen));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);
        const PlaybackState kept = storedPlaybackState(config);
        QVERIFY2(urisOf(kept) == files, qPrintable(QStringLiteral("%1 items kept").arg(kept.playables.size())));
        QVERIFY(kept.index >= 0 && kept.index < files.size());
    }

    // A first launch of a folder, with a queue stored before, killed (-9)
    // within a second of a client on the bus seeing the folder's first file
    // playing (by the position the service gives then): the next start has
    // the whole folder, never the queue before or a part of the folder.
    // (Before, the folder was stored two seconds after it began to play, and
    // a kill within them left the queue before.)
    void killWithinASecondOfAFolderPlayingKeepsItWhole_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("killAtMs"); // the position of the first file
        QTest::newRow("20 files, at 0.3 s") << 20 << 300;
        QTest::newRow("20 files, at 1 s") << 20 << 1000;
        QTest::newRow("5,000 files, at 1 s") << 5000 << 1000;
    }

    void killWithinASecondOfAFolderPlayingKeepsItWhole()
    {
        QFETCH(int, count);
        QFETCH(int, killAtMs);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));
        const std::optional<QueueBeforeAFolder> made = storeQueueBeforeAFolder(dir, count);
        QVERIFY(made);
        const QString &folder = made->folder;
        const QStringList &files = made->files;
        const QString playingFirst =
            QStringLiteral("Playing ") + QUrl::fromLocalFile(files.first()).toString(QUrl::FullyEncoded);

        bustest::ServiceMonitor client(address);
        QVERIFY(client.started());
        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {folder}));
        QVERIFY2(QTest::qWaitFor([&] { return client.shown().contains(playingFirst); }, 60000),
                 qPrintable(client.shown().join(QStringLiteral(" | ")) + QString::fromUtf8(output.right(3000))));
        // The position of the first file as the service gives it.
        qint64 position = -1;
        const bool played = QTest::qWaitFor([&] {
            static const QRegularExpression number(QStringLiteral("int64 (\\d+)"));
            const QRegularExpressionMatch match = number.match(mprisProperty(address, QStringLiteral("Position")));
            position = match.hasMatch() ? match.captured(1).toLongLong() / 1000 : -1;
            return position >= killAtMs;
        }, 30000);
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY2(played, qPrintable(QStringLiteral("at %1 ms").arg(position)));
        QVERIFY2(client.shown().last() == playingFirst, qPrintable(client.shown().join(QStringLiteral(" | "))));
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);

        const PlaybackState kept = storedPlaybackState(config);
        const QStringList keptUris = urisOf(kept);
        const QString seen = QStringLiteral("killed at %1 ms: %2 items kept, from %3 at %4")
                                 .arg(position)
                                 .arg(keptUris.size())
                                 .arg(keptUris.value(0))
                                 .arg(kept.index);
        QVERIFY2(keptUris == files, qPrintable(seen));
        QVERIFY2(kept.index == 0, qPrintable(seen));
    }

    // A folder of short files (1.5 s, one format), handed over to the
    // running program or launched, plays through: a client on the bus sees
    // each next item playing straight after the one before it, never the
    // ended item paused, stopped or playing again in between. (Before, each
    // end showed the ended item "Paused", then "Stopped", and mostly
    // "Playing" again, before the next one.)
    void endOfEachItemGoesStraightToTheNext_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("MP3, handed over") << QStringLiteral("libmp3lame") << QStringLiteral("mp3") << true;
        QTest::newRow("WAV, handed over") << QStringLiteral("pcm_s16le") << QStringLiteral("wav") << true;
        QTest::newRow("Ogg Vorbis, launched") << QStringLiteral("libvorbis") << QStringLiteral("ogg") << false;
    }

    void endOfEachItemGoesStraightToTheNext()
    {
        QFETCH(QString, codec);
        QFETCH(QString, suffix);
        QFETCH(bool, handedOver);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString folder = dir.filePath(QStringLiteral("short"));
        QVERIFY(QDir().mkpath(folder));
        QStringList urls;
        for (int i = 1; i <= 6; ++i) {
            const QString file = folder + QStringLiteral("/s%1.").arg(i, 2, 10, QLatin1Char('0')) + suffix;
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=%1:duration=1.5").arg(220 * i), QStringLiteral("-c:a"), codec,
                          file});
            QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
            urls << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        }

        bustest::ServiceMonitor client(address);
        QVERIFY(client.started());
        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, handedOver ? QStringList{} : QStringList{folder}));
        if (handedOver) {
            QVERIFY2(QTest::qWaitFor([&] { return output.contains("Intent: play: Play: null."); }, 60000),
                     output.right(3000).constData());
            QVERIFY2(QTest::qWaitFor([&] { return client.following(); }, 30000), output.right(3000).constData());
            QProcess launch;
            launch.setProcessEnvironment(environment);
            launch.start(QString::fromUtf8(SONARELL_PROGRAM), {folder});
            QVERIFY(launch.waitForFinished(60000) && launch.exitCode() == 0);
        }
        const QString playingLast = QStringLiteral("Playing ") + urls.last();
        const bool reachedTheLast = QTest::qWaitFor([&] { return client.shown().contains(playingLast); }, 90000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);
        const QString seen = client.shown().join(QStringLiteral(" | "));
        QVERIFY2(reachedTheLast, qPrintable(seen + QLatin1Char('\n') + QString::fromUtf8(output.right(3000))));

        // From the first file playing to the last: each file playing, in
        // order, and nothing else.
        QStringList shown = client.shown().mid(client.shown().indexOf(QStringLiteral("Playing ") + urls.first()));
        shown = shown.mid(0, shown.indexOf(playingLast) + 1);
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        QStringList expected;
        for (const QString &url : std::as_const(urls))
            expected << QStringLiteral("Playing ") + url;
        qsizetype wrong = 0;
        for (qsizetype i = 1; i < urls.size(); ++i) {
            const qsizetype from = shown.indexOf(expected.at(i - 1));
            const qsizetype to = shown.indexOf(expected.at(i));
            if (from < 0 || to != from + 1)
                ++wrong;
        }
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1 of %2 ends not straight to the next: ")
                                                   .arg(wrong)
                                                   .arg(urls.size() - 1)
                                               + shown.join(QStringLiteral(" | "))));
    }

    // OpenUri of a path where nothing is is reported as a launch of that
    // path is ("Failed" in the log and the message), and the caller gets an
    // error that says why. (Before, the caller got InvalidArgs with an empty
    // body and nothing was reported.)
    void openUriOfAMissingPathIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file") << QStringLiteral("gone.mp3") << QStringLiteral("no such file");
        QTest::newRow("folder") << QStringLiteral("gone") << QStringLiteral("no such file or folder");
    }

    void openUriOfAMissingPathIsReported()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString path = dir.filePath(name);

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, {}));
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("Intent: play: Play: null."); }, 60000),
                 output.right(3000).constData());
        const QByteArray failed = "Intent: play: Failed: " + path.toUtf8() + ": " + reason.toUtf8();
        const QByteArray message = "intentPlayOnFailure: " + path.toUtf8();

        // A later launch of the path, handed over to the window.
        QProcess launch;
        launch.setProcessEnvironment(environment);
        launch.start(QString::fromUtf8(SONARELL_PROGRAM), {path});
        QVERIFY(launch.waitForFinished(60000) && launch.exitCode() == 0);
        QVERIFY2(QTest::qWaitFor([&] { return output.count(message) == 1; }, 30000), output.right(3000).constData());
        QCOMPARE(output.count(failed), 1);

        // OpenUri of the same path: the same lines, and an error for the
        // caller.
        QProcess call;
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                    QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                    QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"),
                    QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        QVERIFY(call.waitForFinished(30000));
        const QString error = QString::fromUtf8(call.readAllStandardError());
        QVERIFY2(call.exitCode() != 0, qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("org.freedesktop.DBus.Error.Failed: ")) && error.contains(path + QStringLiteral(": ") + reason),
                 qPrintable(error));
        QVERIFY2(QTest::qWaitFor([&] { return output.count(message) == 2; }, 30000), output.right(3000).constData());
        QCOMPARE(output.count(failed), 2);

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);
        QCOMPARE(process.exitCode(), 0);
    }

    // Playlist files as users have them, with the files they name beside
    // them, launched, handed over to the running program or opened over the
    // bus: their files are queued and stored. (Before, a list written on
    // Windows, back-slashes and CRLF, played nothing; a Latin-1 one lost
    // its accented entries; a folder in a list was "no such entry"; a list
    // naming itself by another spelling queued its files many times.)
    void playlistFilesAsUsersHaveThem_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("queue"); // below the music folder
        const QStringList albumOne{QStringLiteral("Album One/01 - One.wav"), QStringLiteral("Album One/02 - Two.wav")};
        QTest::newRow("written on Windows, launched") << "launch" << "windows.m3u" << albumOne;
        QTest::newRow("written on Windows, handed over") << "hand-over" << "windows.m3u" << albumOne;
        QTest::newRow("written on Windows, OpenUri") << "OpenUri" << "windows.m3u" << albumOne;
        QTest::newRow("Latin-1, handed over")
            << "hand-over" << "latin.m3u" << QStringList{QStringLiteral("Album Two/Caf\u00e9.wav"), albumOne.at(0)};
        QTest::newRow("a folder, OpenUri")
            << "OpenUri" << "folder.m3u" << QStringList{QStringLiteral("F20/1.wav"), QStringLiteral("F20/2.wav")};
        QTest::newRow("naming itself, launched") << "launch" << "self.m3u" << albumOne;
    }

    void playlistFilesAsUsersHaveThem()
    {
        QFETCH(QString, way);
        QFETCH(QString, list);
        QFETCH(QStringList, queue);
        BusSession session;
        QVERIFY(session.start());
        auto &[dir, environment, bus, address] = session;
        const QString config = dir.filePath(QStringLiteral("config"));

        const QString music = dir.filePath(QStringLiteral("lists"));
        for (const QString &folder : {QStringLiteral("Album One"), QStringLiteral("Album Two"), QStringLiteral("F20")})
            QVERIFY(QDir().mkpath(music + QLatin1Char('/') + folder));
        for (const QString &name : {QStringLiteral("Album One/01 - One.wav"), QStringLiteral("Album One/02 - Two.wav"),
                                    QStringLiteral("Album Two/Caf\u00e9.wav"), QStringLiteral("F20/1.wav"),
                                    QStringLiteral("F20/2.wav")})
            QVERIFY(writeSilentWav(music + QLatin1Char('/') + name, 60));
        const QByteArray self = QFile::encodeName(music + QStringLiteral("/self.m3u"));
        const QList<std::pair<QString, QByteArray>> lists{
            {QStringLiteral("windows.m3u"),
             "#EXTM3U\r\n#EXTINF:60,One\r\nAlbum One\\01 - One.wav\r\n#EXTINF:60,Two\r\nAlbum One\\02 - Two.wav\r\n"},
            {QStringLiteral("latin.m3u"), "#EXTM3U\r\nAlbum Two\\Caf\xe9.wav\r\nAlbum One\\01 - One.wav\r\n"},
            {QStringLiteral("folder.m3u"), "F20\n"},
            {QStringLiteral("self.m3u"), "Album One/01 - One.wav\n./self.m3u\n" + self + "\nfile://" + self
                                             + "\nAlbum One/02 - Two.wav\n"},
        };
        for (const auto &[name, text] : lists) {
            QFile file(music + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        }
        const QString path = music + QLatin1Char('/') + list;
        QStringList expected;
        for (const QString &name : std::as_const(queue))
            expected << music + QLatin1Char('/') + name;

        QProcess process;
        QByteArray output;
        QVERIFY(startProgram(process, output, environment, way == QLatin1String("launch") ? QStringList{path} : QStringList{}));
        if (way != QLatin1String("launch")) {
            QVERIFY2(QTest::qWaitFor([&] { return output.contains("Intent: play: Play: null."); }, 60000),
                     output.right(3000).constData());
        }
        if (way == QLatin1String("hand-over")) {
            QProcess launch;
            launch.setProcessEnvironment(environment);
            launch.start(QString::fromUtf8(SONARELL_PROGRAM), {path});
            QVERIFY(launch.waitForFinished(60000) && launch.exitCode() == 0);
        } else if (way == QLatin1String("OpenUri")) {
            QProcess call;
            call.start(QStringLiteral("gdbus"),
                       {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                        QStringLiteral("org.mpris.MediaPlayer2.sonarell"), QStringLiteral("--object-path"),
                        QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                        QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"),
                        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
            QVERIFY(call.waitForFinished(30000));
            QVERIFY2(call.exitCode() == 0, call.readAllStandardError().constData());
        }
        // The first queue stored, or the list's open reported as failed.
        QStringList stored;
        const bool settled = QTest::qWaitFor([&] {
            stored = urisOf(storedPlaybackState(config));
            return !stored.isEmpty() || output.contains("intentPlayOnFailure: ");
        }, 60000);
        QVERIFY2(settled, output.right(3000).constData());
        QVERIFY2(stored == expected, qPrintable(QStringLiteral("%1 items stored: %2\n")
                                                    .arg(stored.size())
                                                    .arg(stored.mid(0, 6).join(QStringLiteral(", ")))
                                                + QString::fromUtf8(output.right(3000))));
        QVERIFY2(!output.contains("no such entry"), output.right(3000).constData());

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        bus.terminate();
        bus.waitForFinished(10000);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(urisOf(storedPlaybackState(config)), expected);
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
