// Launch requests against a real coordinator (libmpv on the null output):
// files, folders and addresses, the faults of awkward texts, a newer request
// stopping a folder, and the one-time restore a launch request replaces.

#include "app/core/intent/intent.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/tests/media_player_test_support.h"

#include <QCoroTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <dirent.h>

using namespace mediaplayertest;
using namespace std::chrono;

Q_IMPORT_QML_PLUGIN(Sonarell_IntentPlugin)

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

// The names in a folder in the order the file system lists them.
QStringList listingOrder(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(dir);
    return names;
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

    void folderFilesKeepTheListingOrder()
    {
        QTemporaryDir folder;
        const QStringList names{QStringLiteral("b.MP3"), QStringLiteral("a.opus"), QStringLiteral("c.txt"),
                                QStringLiteral("mp3"), QStringLiteral("cover.jpg"), QStringLiteral("z.Flac"),
                                QStringLiteral(".hidden.ogg"), QStringLiteral("noext")};
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("folder.mp3"))));
        QVERIFY(QFile::link(m_env.files.value(QLatin1Char('A')), folder.filePath(QStringLiteral("link.flac"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone.mp3")), folder.filePath(QStringLiteral("dangling.mp3"))));

        QStringList expected;
        const QStringList audio{QStringLiteral("b.MP3"), QStringLiteral("a.opus"), QStringLiteral("mp3"),
                                QStringLiteral("z.Flac"), QStringLiteral(".hidden.ogg"), QStringLiteral("link.flac")};
        for (const QString &name : listingOrder(folder.path())) {
            if (audio.contains(name))
                expected.append(folder.filePath(name));
        }
        QCOMPARE(expected.size(), audio.size());
        QCOMPARE(Intent::folderFiles(folder.path()), expected);
        QCOMPARE(Intent::folderFiles(QStringLiteral("/no/such/folder")), QStringList());
    }

    void play_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("printed");

        QStringList folderQueue;
        for (const QString &name : listingOrder(m_mixedFolder)) {
            if (name == QLatin1String("song.mp3") || name == QLatin1String("x.flac"))
                folderQueue.append(m_mixedFolder + u'/' + name);
        }
        QStringList folderTitles;
        for (const QString &uri : folderQueue)
            folderTitles.append(QFileInfo(uri).fileName());
        const QString file = m_env.files.value(QLatin1Char('C'));

        QTest::newRow("folder: audio in listing order, text skipped") << m_mixedFolder << folderQueue << folderTitles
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
