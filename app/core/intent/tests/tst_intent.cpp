// Launch requests against a real coordinator (libmpv on the null output):
// files, folders and addresses, the faults of awkward texts, a newer request
// stopping a folder, and the one-time restore a launch request replaces.

#include "app/core/intent/intent.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "window/launch_arguments.h"

#include <QCoroTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <fcntl.h>
#include <unistd.h>

using namespace mediaplayertest;
using namespace std::chrono;

Q_IMPORT_QML_PLUGIN(Sonarell_IntentPlugin)

Q_DECLARE_METATYPE(actions::IntentFailure::Kind)

namespace {

QStringList uris(const QList<Playable> &playables)
{
    QStringList list;
    for (const Playable &playable : playables)
        list.append(playable.uri);
    return list;
}

QStringList titleList(const QList<Playable> &playables)
{
    QStringList list;
    for (const Playable &playable : playables)
        list.append(playable.title);
    return list;
}

bool copy(const QString &from, const QString &to)
{
    return QFile::exists(to) || QFile::copy(from, to);
}

// An Intent over a coordinator of its own. Coordinators are disposed, never
// deleted: detached work may still refer to them.
struct Fixture
{
    MediaPlayer *player = new MediaPlayer(nullptr);
    Intent intent{*player};

    Fixture() { intent.setFolderSettleDelay(milliseconds(200)); }
    ~Fixture() { player->dispose(); }

    // The restore with nothing saved, after which requests play at once.
    void restoreNothing() { testsupport::waitFor(intent.notify(PlaybackState{})); }
};

} // namespace

class TestIntent : public QObject
{
    Q_OBJECT

    Environment m_env;
    QTemporaryDir m_dir;
    QString m_mixedFolder;
    QString m_backslashFile;
    QString m_dotlessFile;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        // A single request opens just itself, without a mix of the library.
        ConfigurationChanges changes;
        changes.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));

        m_mixedFolder = path(QStringLiteral("mixed"));
        QVERIFY(QDir().mkpath(m_mixedFolder + QStringLiteral("/sub")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), m_mixedFolder + QStringLiteral("/song.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), m_mixedFolder + QStringLiteral("/x.flac")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.wav")), m_mixedFolder + QStringLiteral("/sub/deep.wav")));
        QFile text(m_mixedFolder + QStringLiteral("/notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not audio\n");
        text.close();

        m_backslashFile = path(QStringLiteral("AC\\DC.mp3"));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), m_backslashFile));
        m_dotlessFile = path(QStringLiteral("dotless"));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), m_dotlessFile));
    }

    void classify_data()
    {
        using Kind = Intent::Request::Kind;
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("target");
        const QString file = m_env.files.value(QLatin1Char('B'));
        QTest::newRow("existing file") << file << Kind::File << file;
        QTest::newRow("quoted and padded") << QStringLiteral("  \"%1\" ").arg(file) << Kind::File << file;
        QTest::newRow("existing folder") << m_mixedFolder << Kind::Folder << m_mixedFolder;
        QTest::newRow("folder with a dot") << path(QStringLiteral("mixed/sub")) << Kind::Folder
                                           << path(QStringLiteral("mixed/sub"));
        QTest::newRow("back-slash in an existing name") << m_backslashFile << Kind::File << m_backslashFile;
        QTest::newRow("back-slash, nothing there") << QStringLiteral("/no/such\\x.mp3") << Kind::File
                                                   << QStringLiteral("/no/such/x.mp3");
        QTest::newRow("existing file without a dot") << m_dotlessFile << Kind::File << m_dotlessFile;
        QTest::newRow("missing path without a dot") << QStringLiteral("/no/such/thing") << Kind::Folder
                                                    << QStringLiteral("/no/such/thing");
        QTest::newRow("file address") << QUrl::fromLocalFile(file).toString() << Kind::File << file;
        QTest::newRow("network address") << QStringLiteral("HTTPS://example.org/a.mp3") << Kind::Network << QString();
        QTest::newRow("relative path") << QStringLiteral("music/a.mp3") << Kind::Refused << QString();
        QTest::newRow("fd") << QStringLiteral("fd://0") << Kind::Refused << QString();
        QTest::newRow("av") << QStringLiteral("av://lavfi:sine") << Kind::Refused << QString();
        QTest::newRow("memory") << QStringLiteral("memory://abc") << Kind::Refused << QString();
        QTest::newRow("file on another host") << QStringLiteral("file://elsewhere/a.mp3") << Kind::Refused << QString();
        QTest::newRow("empty") << QString() << Kind::Refused << QString();
    }

    void classify()
    {
        QFETCH(QString, text);
        QFETCH(Intent::Request::Kind, kind);
        QFETCH(QString, target);
        const Intent::Request request = Intent::classify(text);
        QCOMPARE(request.kind, kind);
        if (kind == Intent::Request::Kind::File || kind == Intent::Request::Kind::Folder)
            QCOMPARE(request.path, target);
        if (kind == Intent::Request::Kind::Refused)
            QVERIFY(!request.reason.isEmpty());
    }

    // A folder's audio files in the natural order of their names (numbers by
    // value, case aside), whatever order the file system lists them in.
    void folderFilesInNaturalOrder()
    {
        QTemporaryDir folder;
        const QStringList names{QStringLiteral("05.mp3"), QStringLiteral("b.MP3"), QStringLiteral("01.mp3"),
                                QStringLiteral("track 10.flac"), QStringLiteral("09.mp3"), QStringLiteral("c.txt"),
                                QStringLiteral("10.mp3"), QStringLiteral("Track 3.flac"), QStringLiteral("mp3"),
                                QStringLiteral("cover.jpg"), QStringLiteral("03.mp3"), QStringLiteral("track 2.flac"),
                                QStringLiteral(".hidden.ogg"), QStringLiteral("noext"), QStringLiteral("a.opus")};
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("folder.mp3"))));
        QVERIFY(QFile::link(m_env.files.value(QLatin1Char('A')), folder.filePath(QStringLiteral("link.flac"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone.mp3")), folder.filePath(QStringLiteral("dangling.mp3"))));

        QStringList expected;
        for (const char *name : {".hidden.ogg", "01.mp3", "03.mp3", "05.mp3", "09.mp3", "10.mp3", "a.opus", "b.MP3",
                                    "link.flac", "mp3", "track 2.flac", "Track 3.flac", "track 10.flac"})
            expected.append(folder.filePath(QString::fromLatin1(name)));
        QCOMPARE(Intent::folderFiles(folder.path()), expected);
        QCOMPARE(Intent::folderFiles(QStringLiteral("/no/such/folder")), QStringList());
    }

    void naturalCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("2 before 10") << "t2.mp3" << "t10.mp3" << -1;
        QTest::newRow("leading zeros") << "007" << "7" << -1; // equal value: plain order decides
        QTest::newRow("case aside") << "b.mp3" << "A.mp3" << 1;
        QTest::newRow("prefix first") << "a" << "a1" << -1;
        QTest::newRow("same") << "x 1.mp3" << "x 1.mp3" << 0;
        QTest::newRow("long numbers") << "99999999999999999999" << "100000000000000000000" << -1;
    }

    void naturalCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(Intent::naturalCompare(a, b), order);
        QCOMPARE(Intent::naturalCompare(b, a), -order);
    }

    void play_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("printed");

        const QStringList folderQueue{m_mixedFolder + QStringLiteral("/song.mp3"),
                                      m_mixedFolder + QStringLiteral("/x.flac")};
        QStringList folderTitles;
        for (const QString &uri : folderQueue)
            folderTitles.append(QFileInfo(uri).fileName());
        const QString file = m_env.files.value(QLatin1Char('C'));

        QTest::newRow("folder: audio in name order, text skipped") << m_mixedFolder << folderQueue << folderTitles
                                                                       << QString();
        QTest::newRow("file") << file << QStringList{file} << QStringList{"c.m4a"} << QString();
        QTest::newRow("file address") << QUrl::fromLocalFile(file).toString() << QStringList{file}
                                      << QStringList{"c.m4a"} << QString();
        QTest::newRow("existing file without a dot") << m_dotlessFile << QStringList{m_dotlessFile}
                                                     << QStringList{"dotless"} << QString();
        QTest::newRow("back-slash in the name") << m_backslashFile << QStringList{m_backslashFile}
                                                << QStringList{"AC\\DC.mp3"} << QString();
        QTest::newRow("missing path without a dot") << path(QStringLiteral("nothing")) << QStringList()
                                                    << QStringList() << QString();
        QTest::newRow("address ending in a slash")
            << QStringLiteral("http://127.0.0.1:9/radio/") << QStringList{"http://127.0.0.1:9/radio/"}
            << QStringList{""} << QString();
        QTest::newRow("address") << QStringLiteral("http://127.0.0.1:9/radio/stream.mp3")
                                 << QStringList{"http://127.0.0.1:9/radio/stream.mp3"} << QStringList{"stream.mp3"}
                                 << QString();
        QTest::newRow("relative path") << QStringLiteral("b.mp3") << QStringList() << QStringList()
                                       << QStringLiteral("Intent: play: Refused: b.mp3: .*");
        QTest::newRow("libmpv's own scheme") << QStringLiteral("av://lavfi:sine") << QStringList() << QStringList()
                                             << QStringLiteral("Intent: play: Refused: av://lavfi:sine: .*");
        QTest::newRow("fd") << QStringLiteral("fd://0") << QStringList() << QStringList()
                            << QStringLiteral("Intent: play: Refused: fd://0: .*");
    }

    void play()
    {
        QFETCH(QString, request);
        QFETCH(QStringList, queue);
        QFETCH(QStringList, titles);
        QFETCH(QString, printed);
        HookCounter hooks;
        int opened = 0;
        actions::intentPlayOnMediaPlayerOpen = [&opened] { ++opened; };
        Fixture fixture;
        fixture.restoreNothing();
        if (!printed.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(printed));

        testsupport::waitFor(fixture.intent.play(request));
        if (queue.isEmpty()) {
            QTest::qWait(300);
            QCOMPARE(fixture.player->state().playables.size(), 0);
            QCOMPARE(opened, 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), queue, kTimeout);
            QCOMPARE(titleList(fixture.player->state().playables), titles);
            QCOMPARE(opened, 1);
            QCOMPARE(hooks.open, 0); // the request's own hook, not the default
        }
        actions::intentPlayOnMediaPlayerOpen = [] {};
    }

    void newerRequestStopsAFolder()
    {
        HookCounter hooks;
        // A folder long enough to be still queuing when the next request comes.
        const QString folder = path(QStringLiteral("long"));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 30; ++i)
            QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), folder + QStringLiteral("/%1.flac").arg(i, 2, 10, QLatin1Char('0'))));
        Fixture fixture;
        fixture.intent.setFolderSettleDelay(milliseconds(500));
        fixture.restoreNothing();
        qsizetype largest = 0;
        connect(fixture.player, &MediaPlayer::stateChanged, this,
                [&] { largest = std::max(largest, fixture.player->state().playables.size()); });

        QCoro::Task<> folderTask = fixture.intent.play(folder);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.player->state().playables.size(), 1, kTimeout);
        const QString file = m_env.files.value(QLatin1Char('D'));
        testsupport::waitFor(fixture.intent.play(file));
        testsupport::waitFor(folderTask);
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QVERIFY2(largest < 30, qPrintable(QStringLiteral("%1 items were queued").arg(largest)));

        // The coordinator follows the player's playlist again.
        testsupport::waitFor(fixture.player->add({m_env.playable(QLatin1Char('E'))}));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables),
                                  (QStringList{file, m_env.files.value(QLatin1Char('E'))}), kTimeout);
    }

    // A request that plays nothing says why, once, and opens nothing in
    // its place.
    void failuresAreReported_data()
    {
        using Kind = actions::IntentFailure::Kind;
        QTest::addColumn<QString>("request");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("missing file") << path(QStringLiteral("gone.mp3")) << Kind::NotFound;
        QTest::newRow("missing folder") << QStringLiteral("/no/such/thing") << Kind::NotFound;
        QTest::newRow("folder without audio") << path(QStringLiteral("mixed/sub/empty")) << Kind::NoAudio;
        QTest::newRow("a device") << QStringLiteral("/dev/zero") << Kind::NotPlayable;
        QTest::newRow("relative path") << QStringLiteral("b.mp3") << Kind::NotPlayable;
        QTest::newRow("100,000 characters") << QStringLiteral("/") + QString(100000, u'a') << Kind::TooLong;
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:9/radio/stream.mp3") << Kind::OpenFailed;
        QTest::newRow("not audio") << path(QStringLiteral("text.mp3")) << Kind::OpenFailed;
    }

    void failuresAreReported()
    {
        QFETCH(QString, request);
        QFETCH(actions::IntentFailure::Kind, kind);
        QVERIFY(QDir().mkpath(path(QStringLiteral("mixed/sub/empty"))));
        QFile text(path(QStringLiteral("text.mp3")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("plain text, no audio\n").repeated(200));
        text.close();

        HookCounter hooks;
        QList<actions::IntentFailure> failures;
        actions::intentPlayOnFailure = [&failures](const actions::IntentFailure &failure) { failures << failure; };
        Fixture fixture;
        fixture.restoreNothing();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Intent: play: (Refused|Failed): ")));
        testsupport::waitFor(fixture.intent.play(request));
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kTimeout);
        QCOMPARE(failures.first().kind, kind);
        QVERIFY(!failures.first().detail.isEmpty());
        if (kind == actions::IntentFailure::Kind::TooLong)
            QVERIFY(failures.first().request.size() < 300);
        else
            QCOMPARE(failures.first().request, request);
        QTest::qWait(500);
        QCOMPARE(failures.size(), 1);
        if (kind != actions::IntentFailure::Kind::OpenFailed)
            QCOMPARE(fixture.player->state().playables.size(), 0);
        actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
    }

    // A file whose name is not UTF-8, as a launch hands it over, plays.
    void fileNamedInAnotherEncodingPlays()
    {
        HookCounter hooks;
        QList<actions::IntentFailure> failures;
        actions::intentPlayOnFailure = [&failures](const actions::IntentFailure &failure) { failures << failure; };
        const QByteArray name = QFile::encodeName(m_dir.path()) + "/caf\xe9.flac";
        QFile source(testsupport::fixture(QStringLiteral("tone.flac")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray audio = source.readAll();
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, audio.constData(), size_t(audio.size())), ssize_t(audio.size()));
        ::close(fd);
        const QString request = launchArgumentsFromBytes({name}, "/").value(0);
        QVERIFY2(request.startsWith(QLatin1String("file://")), qPrintable(request));

        Fixture fixture;
        fixture.restoreNothing();
        testsupport::waitFor(fixture.intent.play(request));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{request}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().position > microseconds(0), kTimeout);
        QCOMPARE(fixture.player->state().playables.first().title, QStringLiteral("caf\ufffd.flac"));
        QCOMPARE(failures.size(), 0);
        actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
        ::unlink(name.constData()); // the folder cannot list it
    }

    // With the mix on, a request that fails to open does not go on with
    // random library tracks, and its failure is reported even when the
    // player has moved on to the first mixed track before the error came;
    // one that played does go on. (Several tries: the order of the error
    // and the move differs from try to try.)
    void mixOnlyAfterSomethingPlayed_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("mixPlays");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QByteArray>("content"); // written to the requested file first
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:9/radio/stream.mp3") << false << 1
                                     << QByteArray();
        QTest::newRow("an empty file") << path(QStringLiteral("empty.flac")) << false << 8 << QByteArray("");
        QByteArray binary;
        for (int i = 0; i < 65536; ++i)
            binary.append(char((i * 7919 + 13) % 251));
        QTest::newRow("a binary file") << path(QStringLiteral("binary.ogg")) << false << 8 << binary;
        QTest::newRow("a file that plays") << QString() << true << 1 << QByteArray();
    }

    void mixOnlyAfterSomethingPlayed()
    {
        QFETCH(QString, request);
        QFETCH(bool, mixPlays);
        QFETCH(int, tries);
        QFETCH(QByteArray, content);
        if (request.isEmpty())
            request = m_env.files.value(QLatin1Char('A')); // 1 s
        if (!content.isNull()) {
            QFile file(request);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        HookCounter hooks;
        QList<actions::IntentFailure> failures;
        actions::intentPlayOnFailure = [&failures](const actions::IntentFailure &failure) { failures << failure; };
        ConfigurationChanges mixOn;
        mixOn.nowPlayingStartMixAfterEnding = true;
        testsupport::waitFor(Configuration::instance().set(std::move(mixOn)));
        for (int attempt = 0; attempt < tries; ++attempt) {
            failures.clear();
            Fixture fixture;
            fixture.restoreNothing();
            testsupport::waitFor(fixture.intent.play(request));
            QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().mixOffset.has_value(), kTimeout);
            QCOMPARE(*fixture.player->state().mixOffset, 1);
            QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().index >= 1, kTimeout);
            if (mixPlays) {
                QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
                QCOMPARE(failures.size(), 0);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kTimeout);
                QCOMPARE(failures.first().kind, actions::IntentFailure::Kind::OpenFailed);
                QCOMPARE(failures.first().request, request);
                QTest::qWait(1000);
                QVERIFY2(!fixture.player->state().playing, qPrintable(QStringLiteral("try %1").arg(attempt + 1)));
                QCOMPARE(fixture.player->state().index, 1);
                QCOMPARE(failures.size(), 1);
            }
        }
        ConfigurationChanges mixOff;
        mixOff.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(mixOff)));
        actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
    }

    void notifyWithoutRequestRestoresPaused()
    {
        HookCounter hooks;
        int restoredHook = 0;
        actions::intentNotifyOnPlaybackStateRestore = [&restoredHook] { ++restoredHook; };
        Fixture fixture;
        fixture.intent.takeArguments({});
        QVERIFY(!fixture.intent.pendingRequest());
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = 1;
        saved.volume = 55;

        QTest::ignoreMessage(QtInfoMsg, "Intent: play: Current: null");
        QTest::ignoreMessage(QtInfoMsg, "Intent: play: Resource: null");
        QTest::ignoreMessage(QtInfoMsg, "Intent: play: Play: null.");
        testsupport::waitFor(fixture.intent.notify(saved));
        QVERIFY(fixture.intent.restored());
        QTRY_COMPARE_WITH_TIMEOUT(titles(fixture.player->state().playables), QStringLiteral("ABC"), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.player->state().index, 1, kTimeout);
        QCOMPARE(fixture.player->state().volume, 55.0);
        QTRY_COMPARE_WITH_TIMEOUT(restoredHook, 1, kTimeout);
        QTest::qWait(300);
        QVERIFY(!fixture.player->state().playing);
        actions::intentNotifyOnPlaybackStateRestore = [] {};
    }

    void notifyWithRequestAppliesSettingsAndPlaysIt()
    {
        HookCounter hooks;
        int restoredHook = 0;
        actions::intentNotifyOnPlaybackStateRestore = [&restoredHook] { ++restoredHook; };
        Fixture fixture;
        const QString file = m_env.files.value(QLatin1Char('D'));
        fixture.intent.takeArguments({file, QStringLiteral("/ignored.mp3")});
        QCOMPARE(fixture.intent.pendingRequest(), std::optional<QString>(file));
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = 2;
        saved.volume = 45;

        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Intent: play: Play: %1.").arg(file)));
        testsupport::waitFor(fixture.intent.notify(saved));
        QCOMPARE(fixture.intent.currentRequest(), std::optional<QString>(file));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
        QCOMPARE(fixture.player->state().volume, 45.0);
        QCOMPARE(restoredHook, 0);

        // A second notify for the same request does nothing.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Intent: play: Skip: %1.").arg(file)));
        testsupport::waitFor(fixture.intent.notify(saved));
        QCOMPARE(uris(fixture.player->state().playables), QStringList{file});
        actions::intentNotifyOnPlaybackStateRestore = [] {};
    }

    void handOverBeforeNotifyWins()
    {
        HookCounter hooks;
        int restoredHook = 0;
        actions::intentNotifyOnPlaybackStateRestore = [&restoredHook] { ++restoredHook; };
        Fixture fixture;
        fixture.intent.takeArguments({});
        const QString file = m_env.files.value(QLatin1Char('E'));
        // A later launch's request arrives while the root view is not up yet.
        testsupport::waitFor(fixture.intent.play(file));
        QCOMPARE(fixture.intent.pendingRequest(), std::optional<QString>(file));
        QCOMPARE(fixture.player->state().playables.size(), 0);

        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.volume = 65;
        testsupport::waitFor(fixture.intent.notify(saved));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
        QCOMPARE(fixture.player->state().volume, 65.0);
        QCOMPARE(restoredHook, 0);
        actions::intentNotifyOnPlaybackStateRestore = [] {};
    }

    // A request handed over while the saved queue is being restored still
    // wins over it.
    void handOverDuringTheRestoreWins()
    {
        HookCounter hooks;
        Fixture fixture;
        fixture.intent.takeArguments({});
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = 2;
        QCoro::Task<> notifying = fixture.intent.notify(saved);
        QVERIFY(fixture.intent.restored()); // the restore has begun
        const QString file = m_env.files.value(QLatin1Char('B'));
        testsupport::waitFor(fixture.intent.play(file));
        testsupport::waitFor(notifying);
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
        QTest::qWait(300);
        QCOMPARE(uris(fixture.player->state().playables), QStringList{file});
    }

    // QML calls Intent.play; nothing is thrown into QML. Before the restore
    // of the process's instance the request waits as the pending one.
    void qmlPlay()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Sonarell.Intent\n"
                          "QtObject { function open(text) { Intent.play(text) } }\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        const QString file = m_env.files.value(QLatin1Char('A'));
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Intent: play: Pending: %1.").arg(file)));
        QMetaObject::invokeMethod(object.get(), "open", Q_ARG(QVariant, file));
        QCOMPARE(Intent::instance().pendingRequest(), std::optional<QString>(file));
        QVERIFY(!Intent::instance().restored());
    }

    void relativeArgumentIsMadeAbsolute()
    {
        Fixture fixture;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_env.music));
        fixture.intent.takeArguments({QStringLiteral("b.mp3")});
        QDir::setCurrent(before);
        QCOMPARE(fixture.intent.pendingRequest(), std::optional<QString>(m_env.files.value(QLatin1Char('B'))));
    }
};

QTEST_GUILESS_MAIN(TestIntent)
#include "tst_intent.moc"
