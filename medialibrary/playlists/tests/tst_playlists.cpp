/*
 * Exercises the Playlists store against a real SQLite file in a temporary folder, while an
 * in-memory fake supplies the track look-ups and counts the change notifications. init() gives
 * each test a fresh folder and fake, and the store is built on the first store() call, so a test
 * can first prepare or damage the file. Store operations are coroutines that waitFor runs to their
 * end. Many tests then close the store and look at the rows through a raw SQLite connection.
 * Calling store() after closeStore() builds a new instance on the same file, which plays the part
 * of a restart.
 */
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/utils/hash_encoder.h"

#include "medialibrary/tests/open_counter.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace medialibrary;

namespace {

// Album, album artist and timestamp are fixed, so two tracks made with equal titles, artists and
// years differ in their address alone. The tests about files that share one hash depend on that.
// The default artist is why expected entry titles end in "Kestrel".
Track makeTrack(const QString &uri, const QString &title, const QStringList &artists = {QStringLiteral("Kestrel")},
                qint64 year = 2001)
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.album = QStringLiteral("Album");
    fields.albumArtist = QStringLiteral("Band");
    fields.year = year;
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    fields.artists = artists;
    return Track(std::move(fields));
}

// Stands in for the library database: hashes are stored from the whole
// track, while tracks read back carry their names cut to 256 characters.
class FakeLibrary
{
public:
    // The hash is taken before the title is cut, so hashing a track read back may give another
    // value than the stored one. Adding an address again points it to the new hash but leaves the
    // old hash with its track, so both hashes still resolve. When two addresses share a hash, the
    // track added last is the one a look-up by hash returns.
    void add(const Track &track)
    {
        const QString hash = HashEncoder::trackToHash(track);
        m_hashByUri.insert(track.uri(), hash);
        Track::Fields fields = track.fields();
        fields.title = limit(fields.title);
        m_trackByHash.insert(hash, Track(std::move(fields)));
    }
    // Removes the address and the track behind its hash. Another address with the same hash would
    // keep its hash but find no track any more. The store is not told; it meets the gap at its
    // next look-up.
    void forget(const QString &uri)
    {
        const QString hash = m_hashByUri.take(uri);
        m_trackByHash.remove(hash);
    }
    QString hashOf(const QString &uri) const { return m_hashByUri.value(uri); }

    // The next look-ups of a track by hash take this long.
    int slowTrackLookups = 0;
    // Set when a delayed look-up begins and not cleared again, so a test can wait until a read is
    // truly under way.
    bool slowLookupStarted = false;
    // Counts calls of the notifier; tests compare differences to show how many change signals one
    // operation sends.
    int notifications = 0;

    // The argument is taken by value so that the coroutine frame owns it across suspensions. The
    // captured pointer lives in the lambda object instead, so the holder of the callable must keep
    // it until the coroutine has finished, and this object must outlive both.
    Playlists::HashByUri hashLookup()
    {
        return [this](QString uri) -> QCoro::Task<std::optional<QString>> {
            const auto it = m_hashByUri.constFind(uri);
            co_return it == m_hashByUri.cend() ? std::nullopt : std::optional<QString>(*it);
        };
    }
    Playlists::TrackByHash trackLookup()
    {
        return [this](QString hash) -> QCoro::Task<std::optional<Track>> {
            // The counter goes down before the sleep, so with a value of 1 the first look-up waits
            // and one that starts meanwhile runs at full speed. That is what lets a later
            // operation overtake an earlier one.
            if (slowTrackLookups > 0) {
                --slowTrackLookups;
                slowLookupStarted = true;
                co_await QCoro::sleepFor(std::chrono::milliseconds(300));
            }
            // Looked up after the wait, so the answer reflects the library as it is when the
            // look-up ends, not when it began.
            const auto it = m_trackByHash.constFind(hash);
            co_return it == m_trackByHash.cend() ? std::nullopt : std::optional<Track>(*it);
        };
    }
    Playlists::NotifyCallback notifier()
    {
        return [this]() -> QCoro::Task<> {
            ++notifications;
            co_return;
        };
    }

private:
    QHash<QString, QString> m_hashByUri;
    QHash<QString, Track> m_trackByHash;
};

// Direct access to the database file, to look at and prepare rows.
class RawDb
{
public:
    // SQLite creates a file that does not exist yet, and tests use this to lay down a database
    // before the store first opens it. A failed open ends the whole test run through qFatal.
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawDb() { sqlite3_close(m_db); }
    // One call may hold several statements separated by semicolons, which the schema set-ups below
    // rely on. SQLite allocates the error text, so it is copied into a QString before being freed.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("%s: %s", qPrintable(sql), qPrintable(text));
        }
    }
    // Every row of the query, columns joined with "|".
    QStringList rows(const QString &sql)
    {
        // If the statement cannot be prepared, the pointer stays null, the loop is skipped and
        // finalizing null does nothing, so the caller gets an empty list.
        QStringList result;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
            result << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Keeps the order of the entries, so comparing the list checks both content and position.
QStringList titles(const QList<PlaylistEntry> &entries)
{
    QStringList result;
    for (const PlaylistEntry &entry : entries)
        result << entry.title;
    return result;
}

} // namespace

// QTest runs the private slots as tests, with init() before and cleanup() after each data row. A
// slot ending in _data fills the table for the test of the same name. Nothing carries over between
// tests, because folder, fake and store are all replaced.
class TestPlaylists : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the store goes first, then the fake its callbacks
    // point to, then the folder holding its file. Keep this order when adding members.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeLibrary> m_library;
    std::unique_ptr<Playlists> m_store;

    // The file name must match the one the store uses inside the folder it is given, since tests
    // prepare and inspect the database through this path.
    QString dbPath() const { return m_dir->filePath(QStringLiteral("Playlists.DB")); }
    // Creates the store on demand. After closeStore() the next call starts an instance that has
    // read nothing yet but uses the same file and the same fake library.
    Playlists &store()
    {
        if (!m_store)
            m_store = std::make_unique<Playlists>(m_dir->path(), m_library->notifier(), m_library->hashLookup(),
                                                  m_library->trackLookup());
        return *m_store;
    }
    // The close is awaited before the instance is destroyed, so that a RawDb opened next looks at
    // a finished file. With no store it does nothing, which lets cleanup() call it after tests
    // that closed the store themselves.
    void closeStore()
    {
        if (m_store)
            testsupport::waitFor(m_store->close());
        m_store.reset();
    }

private slots:
    // The store is deliberately not built here, since several tests must write the database file
    // before the store sees it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_library = std::make_unique<FakeLibrary>();
    }
    // The store goes first because its callbacks use the fake and its connection uses the folder.
    // Destroying the QTemporaryDir removes the folder, which an open file can prevent on some
    // platforms.
    void cleanup()
    {
        closeStore();
        m_library.reset();
        m_dir.reset();
    }

    // An id of -1 marks a built-in playlist that has not been read from the file yet. The name is
    // already usable, so a caller can show it without waiting.
    void placeholdersBeforeFirstRead()
    {
        QCOMPARE(store().likedPlaylist().id, -1);
        QCOMPARE(store().likedPlaylist().name, QStringLiteral("Liked"));
        QCOMPARE(store().historyPlaylist().id, -1);
        QCOMPARE(store().historyPlaylist().name, QStringLiteral("History"));
        QVERIFY(!QFile::exists(dbPath())); // nothing is opened before the first statement
    }

    // The file is opened once; every later operation reuses the connection.
    void operationsReuseTheOpenFile()
    {
        testsupport::waitFor(store().refresh());
        // The counter starts after the first refresh, which is the one allowed to open the file.
        // The 50 refreshes, the create and the last refresh must then add no open at all.
        medialibrary::testing::OpenCounter opens(dbPath());
        for (int i = 0; i < 50; ++i)
            testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("Road")));
        testsupport::waitFor(store().refresh());
        QCOMPARE(store().playlists().size(), 3);
        QCOMPARE(opens.take(), 0);
    }

    // Covers what the first read leaves behind, both in memory and in the file. Other tests write
    // to ids 1 and 2 directly, so they depend on "Liked" being inserted before "History".
    void freshDatabaseHoldsLikedThenHistory()
    {
        testsupport::waitFor(store().refresh());
        QCOMPARE(store().playlists().size(), 2);
        QCOMPARE(store().playlists().at(0).name, QStringLiteral("Liked"));
        QCOMPARE(store().playlists().at(1).name, QStringLiteral("History"));
        QCOMPARE(store().likedPlaylist(), store().playlists().at(0));
        QCOMPARE(store().historyPlaylist(), store().playlists().at(1));
        // Creating both built-in playlists and reading them back counts as one change for
        // listeners, not one for each insert.
        QCOMPARE(m_library->notifications, 1);
        closeStore();

        RawDb raw(dbPath());
        // Version 2 is the form the store writes. The tests further down cover version 1, which is
        // upgraded, and version 3, which is refused.
        QCOMPARE(raw.rows(QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("2")});
        QCOMPARE(raw.rows(QStringLiteral("SELECT id, name FROM playlists ORDER BY id")),
                 (QStringList{QStringLiteral("1|Liked"), QStringLiteral("2|History")}));
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries")), QStringList{QStringLiteral("0")});
        // SQLite keeps no SQL text for the indexes it makes itself for primary keys, so the filter
        // leaves just those created by explicit statements.
        QCOMPARE(raw.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                         "ORDER BY name")),
                 (QStringList{QStringLiteral("index_playlist_entries_table_id_uri"),
                              QStringLiteral("index_playlists_table_id")}));

        // A second start creates nothing more.
        testsupport::waitFor(store().refresh());
        QCOMPARE(store().playlists().size(), 2);
    }

    // QCoro tasks start running when called, so the second refresh begins before anyone has waited
    // for the first. If each checked for the built-in playlists on its own, both could find none
    // and insert them, giving four rows. The count in the file would show that even if the list in
    // memory did not.
    void overlappingFirstReadsCreateBuiltInsOnce()
    {
        auto first = store().refresh();
        auto second = store().refresh();
        testsupport::waitFor(std::move(first));
        testsupport::waitFor(std::move(second));
        QCOMPARE(store().playlists().size(), 2);
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlists")), QStringList{QStringLiteral("2")});
    }

    // Deleting "History" after a complete start gives the state of a program that stopped between
    // the two inserts. The next start must add only the missing playlist; checking merely whether
    // the table is empty would leave "History" out.
    void firstStartInterruptedAfterLiked()
    {
        testsupport::waitFor(store().refresh());
        closeStore();
        {
            RawDb raw(dbPath());
            raw.exec(QStringLiteral("DELETE FROM playlists WHERE name = 'History'"));
        }
        testsupport::waitFor(store().refresh());
        QCOMPARE(store().playlists().size(), 2);
        QCOMPARE(store().likedPlaylist().name, QStringLiteral("Liked"));
        QCOMPARE(store().historyPlaylist().name, QStringLiteral("History"));
    }

    void createRenameDelete()
    {
        testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("Road trip")));
        QCOMPARE(store().playlists().size(), 3);
        // User playlists follow the two built-in ones, so the first one created is at index 2.
        // This copy keeps its old name after the rename below, yet still works for adding entries.
        const Playlist trip = store().playlists().at(2);
        QCOMPARE(trip.name, QStringLiteral("Road trip"));
        // The file holds whole seconds, so the playlist in memory must carry no milliseconds
        // either.
        QCOMPARE(trip.timestamp.time().msec(), 0);

        testsupport::waitFor(store().rename(trip, QStringLiteral("Long drive")));
        QCOMPARE(store().playlists().at(2).name, QStringLiteral("Long drive"));

        const Track track = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("A"));
        m_library->add(track);
        testsupport::waitFor(store().createEntry(trip, {.track = track}));
        testsupport::waitFor(store().createEntry(trip, {.uri = QStringLiteral("https://radio.example/x"),
                                                  .title = QStringLiteral("Radio")}));
        QCOMPARE(testsupport::waitFor(store().playlistEntries(trip)).size(), 2);

        // Deleting a playlist must take its entries along. The track entry and the radio entry
        // were both stored under its id, and the count below must find neither.
        testsupport::waitFor(store().deletePlaylist(store().playlists().at(2)));
        QCOMPARE(store().playlists().size(), 2);
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries WHERE id = %1").arg(trip.id)),
                 QStringList{QStringLiteral("0")});
    }

    // The bullet separator belongs between two non-empty parts only. A missing title or artist
    // list must leave the other part without a dangling separator, and two missing parts give an
    // empty string.
    void entryTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "T" << QStringList{"A", "B"} << QStringLiteral("T \u2022 A, B");
        QTest::newRow("no title") << "" << QStringList{"A", "B"} << "A, B";
        QTest::newRow("no artists") << "T" << QStringList{} << "T";
        QTest::newRow("neither") << "" << QStringList{} << "";
    }
    void entryTitle()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, expected);
        QCOMPARE(playlistEntryTitle(makeTrack(QStringLiteral("/x.mp3"), title, artists)), expected);
    }

    // Adding A, B and then A again must give A, B, not A, B, A. Stored timestamps count whole
    // seconds and these additions can fall within the same one, so the order cannot rest on the
    // timestamp alone.
    void addingAgainKeepsOneEntryAtTop()
    {
        testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("Mine")));
        const Playlist mine = store().playlists().at(2);
        const Track a = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("A"));
        const Track b = makeTrack(QStringLiteral("/m/b.flac"), QStringLiteral("B"));
        m_library->add(a);
        m_library->add(b);
        testsupport::waitFor(store().createEntry(mine, {.track = a}));
        testsupport::waitFor(store().createEntry(mine, {.track = b}));
        testsupport::waitFor(store().createEntry(mine, {.track = a}));
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(mine));
        QCOMPARE(titles(entries), (QStringList{QStringLiteral("A \u2022 Kestrel"), QStringLiteral("B \u2022 Kestrel")}));
        QCOMPARE(entries.at(0).uri, std::optional<QString>(a.uri()));
        QCOMPARE(*entries.at(0).hash, m_library->hashOf(a.uri()));
        QCOMPARE(entries.at(0).id, mine.id);
    }

    // Many tracks added at once, to a user playlist and to "Liked": one
    // write, one re-read (one notification), the last one on top, liked
    // addresses known; a source that names nothing adds none of them.
    void manyEntriesInOneWrite_data()
    {
        QTest::addColumn<bool>("toLiked");
        QTest::newRow("user playlist") << false;
        QTest::newRow("Liked") << true;
    }
    void manyEntriesInOneWrite()
    {
        QFETCH(bool, toLiked);
        testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("Mine")));
        // Index 2 is "Mine", the playlist created just above. For "Liked" the same additions must
        // also change what liked() answers.
        const Playlist target = toLiked ? store().likedPlaylist() : store().playlists().at(2);
        QList<Playlists::EntrySource> sources;
        for (int i = 0; i < 2000; ++i) {
            const Track track = makeTrack(QStringLiteral("/m/%1.flac").arg(i), QStringLiteral("T%1").arg(i));
            m_library->add(track);
            sources.append({.track = track});
        }
        // Ten good sources are followed by an address that the library does not know and that has
        // no title. The failure comes from the last item, so the empty playlist afterwards shows
        // that the ten before it were not stored either.
        QList<Playlists::EntrySource> broken = sources.mid(0, 10);
        broken.append({.uri = QStringLiteral("/nowhere.flac")});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(store().createEntries(target, broken)));
        QVERIFY(testsupport::waitFor(store().playlistEntries(target)).isEmpty());

        // Read after the failed attempt, so the difference counts the successful write alone.
        const int before = m_library->notifications;
        testsupport::waitFor(store().createEntries(target, sources));
        QCOMPARE(m_library->notifications - before, 1);
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(target));
        QCOMPARE(entries.size(), 2000);
        // The sources are applied in list order with the newest on top, so the list comes back
        // reversed: source 1999 is first and source 0 is last.
        QCOMPARE(entries.first().title, QStringLiteral("T1999 \u2022 Kestrel"));
        QCOMPARE(entries.last().title, QStringLiteral("T0 \u2022 Kestrel"));
        // liked() answers at once from what the store holds in memory, so the addresses must be
        // known by the time createEntries has finished.
        QCOMPARE(store().liked(QStringLiteral("/m/1234.flac")), toLiked);
    }

    // Two files whose tags are the same (so one track hash) are two entries,
    // each naming its own file, whether added one by one or together; an
    // entry stored by its hash alone (as before entries kept their address)
    // still loads, and adding its track again leaves one entry.
    void twoFilesOfOneHashAreTwoEntries()
    {
        testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("Mine")));
        const Playlist mine = store().playlists().at(2);
        const Track a = makeTrack(QStringLiteral("/m/one/song.flac"), QStringLiteral("Song"));
        const Track b = makeTrack(QStringLiteral("/m/two/song.flac"), QStringLiteral("Song"));
        const Track c = makeTrack(QStringLiteral("/m/three/song.flac"), QStringLiteral("Song"));
        m_library->add(a);
        m_library->add(b);
        m_library->add(c);
        QCOMPARE(m_library->hashOf(a.uri()), m_library->hashOf(b.uri()));
        testsupport::waitFor(store().createEntry(mine, {.track = a}));
        testsupport::waitFor(store().createEntries(mine, {{.track = b}, {.track = c}}));
        QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(mine));
        QCOMPARE(entries.size(), 3);
        QStringList uris;
        for (const PlaylistEntry &entry : entries)
            uris << entry.uri.value_or(QString());
        // The fake returns the track added last for the shared hash, which is c. Taking addresses
        // from the looked-up track would give c three times, so this order proves that each entry
        // keeps its own.
        QCOMPARE(uris, (QStringList{c.uri(), b.uri(), a.uri()}));
        QCOMPARE(store().liked(b.uri()), false);
        // Liking b must not make a liked although their hashes are equal, so the answer has to
        // depend on the address and not on the hash alone.
        testsupport::waitFor(store().like(b.uri()));
        QVERIFY(store().liked(b.uri()));
        QVERIFY(!store().liked(a.uri()));
        testsupport::waitFor(store().unlike(b.uri()));
        QVERIFY(!store().liked(b.uri()));

        // A row of the earlier form: the hash alone.
        closeStore();
        {
            // The values are id, address, hash, title and timestamp, with the address left empty.
            // The inner scope closes this connection before the store opens the file again.
            RawDb raw(dbPath());
            raw.exec(QStringLiteral("DELETE FROM playlist_entries; INSERT INTO playlist_entries VALUES (%1, '', '%2', "
                                    "'Song', 1600000000)")
                         .arg(mine.id)
                         .arg(m_library->hashOf(a.uri())));
        }
        entries = testsupport::waitFor(store().playlistEntries(mine));
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().hash);
        // The old row and the new one differ in their address, so a key over id, address and hash
        // would accept both. The store has to recognise the hash-only row as the same track and
        // replace it.
        testsupport::waitFor(store().createEntry(mine, {.track = a}));
        entries = testsupport::waitFor(store().playlistEntries(mine));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().uri, std::optional<QString>(a.uri()));
    }

    // When the library knows the address, the entry gets the track's hash and a title built from
    // the track, and the title passed by the caller is dropped.
    void knownAddressBecomesHashEntry()
    {
        testsupport::waitFor(store().refresh());
        const Track a = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("A"));
        m_library->add(a);
        const Playlist history = store().historyPlaylist();
        testsupport::waitFor(store().createEntry(history, {.uri = a.uri(), .title = QStringLiteral("ignored")}));
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(history));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).title, QStringLiteral("A \u2022 Kestrel"));
        QCOMPARE(entries.at(0).hash, std::optional<QString>(m_library->hashOf(a.uri())));
    }

    void trackUnknownToDatabaseIsKeptByAddress()
    {
        // A track the library database holds no hash for: stored by its
        // address, never as a row naming nothing.
        testsupport::waitFor(store().refresh());
        // The fake is not given this track, so the hash look-up returns nullopt. The title still
        // comes from the track that was passed in, and reading the entry back needs no look-up by
        // hash.
        const Track loose = makeTrack(QStringLiteral("/elsewhere/x.ogg"), QStringLiteral("X"));
        testsupport::waitFor(store().addToHistory({.track = loose}));
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(store().historyPlaylist()));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).uri, std::optional<QString>(loose.uri()));
        QVERIFY(!entries.at(0).hash);
        QCOMPARE(entries.at(0).title, QStringLiteral("X \u2022 Kestrel"));
    }

    // An address unknown to the library needs a title as well, and a title alone names nothing to
    // play. These rows cover each way of missing one or both.
    void missingArgumentsStoreNothing_data()
    {
        QTest::addColumn<bool>("withUri");
        QTest::addColumn<bool>("withTitle");
        QTest::newRow("nothing") << false << false;
        QTest::newRow("uri only") << true << false;
        QTest::newRow("title only") << false << true;
    }
    void missingArgumentsStoreNothing()
    {
        QFETCH(bool, withUri);
        QFETCH(bool, withTitle);
        testsupport::waitFor(store().refresh());
        Playlists::EntrySource source;
        if (withUri)
            source.uri = QStringLiteral("https://radio.example/a");
        if (withTitle)
            source.title = QStringLiteral("A");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testsupport::waitFor(store().createEntry(store().likedPlaylist(), source)));
        // The history check runs for the two rows without an address.
        if (!withUri)
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(store().addToHistory(source)));
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries")), QStringList{QStringLiteral("0")});
    }

    void historyKeepsTheNewestHundred()
    {
        testsupport::waitFor(store().refresh());
        // Stations 0 to 100 make 101 additions, one over the limit of 100. Station 0 falls out,
        // leaving 100 on top and 1 at the bottom.
        for (int i = 0; i < 101; ++i) {
            testsupport::waitFor(store().addToHistory({.uri = QStringLiteral("https://radio.example/%1").arg(i),
                                                 .title = QStringLiteral("Station %1").arg(i)}));
        }
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(store().historyPlaylist()));
        QCOMPARE(entries.size(), Playlists::historyLimit);
        QCOMPARE(entries.first().title, QStringLiteral("Station 100"));
        QCOMPARE(entries.last().title, QStringLiteral("Station 1"));

        // Adding an old one again moves it to the top and drops nothing else.
        testsupport::waitFor(store().addToHistory({.uri = QStringLiteral("https://radio.example/50"),
                                             .title = QStringLiteral("Station 50")}));
        // Station 50 was already among the 100 entries. If its old entry stayed, there would be
        // 101 and the trim would drop Station 1, so Station 1 still being last shows that the old
        // entry was replaced.
        const QList<PlaylistEntry> again = testsupport::waitFor(store().playlistEntries(store().historyPlaylist()));
        QCOMPARE(again.size(), Playlists::historyLimit);
        QCOMPARE(again.first().title, QStringLiteral("Station 50"));
        QCOMPARE(again.last().title, QStringLiteral("Station 1"));
    }

    // Works on the database layer directly, with the store closed first. The 105 rows have rising
    // timestamps, so trimming to 100 must remove u0 to u4 and leave u104 first and u5 last. Id 2
    // is "History" in a fresh file.
    void historyTrimStatementKeepsNewestByTimestamp()
    {
        testsupport::waitFor(store().refresh());
        closeStore();
        {
            RawDb raw(dbPath());
            for (int i = 0; i < 105; ++i)
                raw.exec(QStringLiteral("INSERT INTO playlist_entries VALUES (2, 'u%1', '', 't%1', %2)")
                             .arg(i)
                             .arg(1'600'000'000 + i));
        }
        playlists::Database database(m_dir->path());
        testsupport::waitFor(database.deleteOldHistoryPlaylistEntries(Playlist(2, QStringLiteral("History"), {})));
        const QList<PlaylistEntry> rows =
            testsupport::waitFor(database.selectPlaylistEntries(Playlist(2, QStringLiteral("History"), {})));
        testsupport::waitFor(database.close());
        QCOMPARE(rows.size(), 100);
        QCOMPARE(rows.first().uri, std::optional<QString>(QStringLiteral("u104")));
        QCOMPARE(rows.last().uri, std::optional<QString>(QStringLiteral("u5")));
        QCOMPARE(rows.first().timestamp, QDateTime::fromSecsSinceEpoch(1'600'000'104));
    }

    // Each hash gets its own placeholder after the one for the playlist id, so a count of 3 needs
    // four bound values, with the id first.
    void orphanStatement()
    {
        QCOMPARE(playlists::Database::deleteOrphanedStatement(3),
                 QStringLiteral("DELETE FROM playlist_entries WHERE id = ? AND hash IN (?, ?, ?)"));
    }

    void entryWhoseTrackLeftIsHiddenAndPurgedFromHistory()
    {
        testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("Mine")));
        const Playlist mine = store().playlists().at(2);
        const Track gone = makeTrack(QStringLiteral("/m/gone.flac"), QStringLiteral("Gone"));
        const Track stays = makeTrack(QStringLiteral("/m/stays.flac"), QStringLiteral("Stays"));
        m_library->add(gone);
        m_library->add(stays);
        testsupport::waitFor(store().createEntry(mine, {.track = gone}));
        testsupport::waitFor(store().addToHistory({.track = gone}));
        // From here the look-up by hash finds no track. Both playlists still have the row in the
        // file, so the empty lists below come from hiding the entry while reading.
        m_library->forget(gone.uri());

        QVERIFY(testsupport::waitFor(store().playlistEntries(mine)).isEmpty());
        QVERIFY(testsupport::waitFor(store().playlistEntries(store().historyPlaylist())).isEmpty());

        // The file is examined after one more addition to the history. By then the dead row must
        // be gone from id 2, while id 3, the playlist created after the two built-in ones, still
        // has its row.
        testsupport::waitFor(store().addToHistory({.track = stays}));
        closeStore();
        RawDb raw(dbPath());
        // History dropped the row, the other playlist keeps it stored.
        QCOMPARE(raw.rows(QStringLiteral("SELECT title FROM playlist_entries WHERE id = 2")),
                 QStringList{QStringLiteral("Stays \u2022 Kestrel")});
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries WHERE id = 3")),
                 QStringList{QStringLiteral("1")});
    }

    void likeAndUnlike()
    {
        testsupport::waitFor(store().refresh());
        // A title far beyond the stored length: the track read back differs
        // from the one the hash was made from.
        const Track track = makeTrack(QStringLiteral("/m/long.flac"), QString(300, QLatin1Char('t')));
        // The title has 300 characters and the track read back has 256, so a hash computed from
        // the read-back track would not match the stored one. The store must use the stored hash
        // or the address to know that the track is liked.
        m_library->add(track);
        QVERIFY(!store().liked(track.uri()));
        testsupport::waitFor(store().like(track.uri()));
        QVERIFY(store().liked(track.uri()));

        const QString radio = QStringLiteral("https://radio.example/stream");
        // like() takes only an address, and for one the library does not know there is no title to
        // store, so it throws. Passing a title through createEntry makes the same address liked.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(store().like(radio)));
        QVERIFY(!store().liked(radio));
        testsupport::waitFor(store().createEntry(store().likedPlaylist(), {.uri = radio, .title = QStringLiteral("Radio")}));
        QVERIFY(store().liked(radio));

        // Removes the entry of one track while the radio entry, stored by address alone, must
        // stay. Removing the radio then covers the other kind of entry.
        testsupport::waitFor(store().unlike(track.uri()));
        QVERIFY(!store().liked(track.uri()));
        QVERIFY(store().liked(radio));
        testsupport::waitFor(store().unlike(radio));
        QVERIFY(!store().liked(radio));
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries")), QStringList{QStringLiteral("0")});
    }

    void likedIsFalseOnceTheTrackLeft()
    {
        testsupport::waitFor(store().refresh());
        const Track track = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("A"));
        m_library->add(track);
        testsupport::waitFor(store().like(track.uri()));
        QVERIFY(store().liked(track.uri()));
        m_library->forget(track.uri());
        // forget() does not notify the store, so the test asks for a new read of the playlists
        // before checking the answer.
        testsupport::waitFor(store().populate());
        QVERIFY(!store().liked(track.uri()));
    }

    // Two reads overlap, and the one that started first ends last with outdated rows. Its result
    // must be thrown away, or an unliked track would show as liked again.
    void staleReadNeverWinsOverFreshOne()
    {
        testsupport::waitFor(store().refresh());
        const Track track = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("A"));
        m_library->add(track);
        testsupport::waitFor(store().like(track.uri()));
        QVERIFY(store().liked(track.uri()));

        // A slow re-read has read the Liked rows while the track is liked ...
        m_library->slowTrackLookups = 1;
        auto slow = store().populate();
        // Runs the event loop until the slow read has reached its look-up. Without this wait, the
        // unlike could finish before the read had taken its rows, and the test would prove
        // nothing.
        QTRY_VERIFY(m_library->slowLookupStarted);
        // ... and a quick unlike finishes before it.
        testsupport::waitFor(store().unlike(track.uri()));
        QVERIFY(!store().liked(track.uri()));
        // The check that matters comes after this wait, when the slow read has had its chance to
        // overwrite the newer state.
        testsupport::waitFor(std::move(slow));
        QVERIFY(!store().liked(track.uri()));
    }

    void replaceHashWorksPerPlaylist()
    {
        testsupport::waitFor(store().refresh());
        testsupport::waitFor(store().create(QStringLiteral("One")));
        testsupport::waitFor(store().create(QStringLiteral("Two")));
        const Playlist one = store().playlists().at(2);
        const Playlist two = store().playlists().at(3);
        // One file, its tags edited: the same address, a new hash.
        const Track before = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("Before"));
        const Track after = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("After"));
        m_library->add(before);
        const QString oldHash = m_library->hashOf(before.uri());
        testsupport::waitFor(store().createEntry(one, {.track = before}));
        testsupport::waitFor(store().createEntry(two, {.track = before}));
        // The address now gives the new hash, while the fake still resolves the old one. Entries
        // stored under either hash can therefore be looked up.
        m_library->add(after);
        const QString newHash = m_library->hashOf(after.uri());
        QVERIFY(oldHash != newHash);
        // "Two" now holds the new hash before the replacement starts. Moving an old row onto it
        // there could collide, while "One" has nothing to collide with, so the two playlists need
        // different treatment.
        testsupport::waitFor(store().createEntry(two, {.track = after}));

        const int notified = m_library->notifications;
        // Replacing a hash with itself must keep the entry. Code that writes the new row and then
        // deletes the old one would lose it here. One notification is still expected.
        testsupport::waitFor(store().replaceHash(oldHash, oldHash));
        QCOMPARE(m_library->notifications, notified + 1);
        QCOMPARE(testsupport::waitFor(store().playlistEntries(one)).size(), 1);

        testsupport::waitFor(store().replaceHash(oldHash, newHash));
        const QList<PlaylistEntry> inOne = testsupport::waitFor(store().playlistEntries(one));
        const QList<PlaylistEntry> inTwo = testsupport::waitFor(store().playlistEntries(two));
        // "One" never held the new hash: its entry moves over instead of
        // disappearing.
        QCOMPARE(inOne.size(), 1);
        QCOMPARE(inOne.at(0).hash, std::optional<QString>(newHash));
        QCOMPARE(inTwo.size(), 1);
        QCOMPARE(inTwo.at(0).hash, std::optional<QString>(newHash));
    }

    // Such a row can only be put in from outside, as the store refuses to write it. The store is
    // still open, so the insert goes through a second connection to the same file.
    void rowWithNeitherAddressNorHashIsAnError()
    {
        testsupport::waitFor(store().refresh());
        {
            RawDb raw(dbPath());
            raw.exec(QStringLiteral("INSERT INTO playlist_entries VALUES (2, '', '', 'broken', 1600000000)"));
        }
        // Caught by hand instead of with the macro so that the message can be compared as well as
        // the type.
        try {
            testsupport::waitFor(store().playlistEntries(store().historyPlaylist()));
            QFAIL("no error");
        } catch (const std::logic_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid playlist entry."));
        }
        // The database layer itself refuses to write such a row.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testsupport::waitFor(playlists::Database(m_dir->path())
                                                    .createPlaylistEntry(store().likedPlaylist(), std::nullopt,
                                                                         QString(), QStringLiteral("x"))));
    }

    void upgradeFromFirstVersion()
    {
        // Two copies of one track under two addresses had two first-form
        // hashes; the second form is the same for both.
        const Track copyA = makeTrack(QStringLiteral("/m/a.flac"), QStringLiteral("Same"));
        const Track copyB = makeTrack(QStringLiteral("/n/a.flac"), QStringLiteral("Same"));
        const Track other = makeTrack(QStringLiteral("/m/b.flac"), QStringLiteral("Other"));
        // The first form of the hash is the track's JSON text, which includes the address, so the
        // two copies have different values here. The upgrade must turn this text into the second
        // form.
        const QString v1A = copyA.toJson();
        const QString v1B = copyB.toJson();
        const QString v1Other = other.toJson();
        {
            RawDb raw(dbPath());
            raw.exec(QStringLiteral(
                "CREATE TABLE playlists (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                "timestamp INTEGER NOT NULL);"
                "CREATE TABLE playlist_entries (id INTEGER NOT NULL, uri TEXT NOT NULL, hash TEXT NOT NULL, "
                "title TEXT NOT NULL, timestamp INTEGER NOT NULL, PRIMARY KEY(id, uri, hash));"
                "CREATE INDEX index_playlists_table_id ON playlists (id);"
                "CREATE INDEX index_playlist_entries_table_id_uri ON playlist_entries (id, uri, hash);"
                "INSERT INTO playlists (name, timestamp) VALUES ('Liked', 1600000000), ('History', 1600000000);"
                "PRAGMA user_version = 1;"));
            // Doubles single quotes so that the JSON can stand inside an SQL string literal. The
            // parameter is a copy because replace() changes the string in place.
            const auto quote = [](QString text) { return text.replace(QLatin1Char('\''), QStringLiteral("''")); };
            // The three values go in with one arg() call, which fills all places in a single pass.
            // Chained calls could replace a percent sign followed by a digit inside the JSON
            // inserted before.
            raw.exec(QStringLiteral("INSERT INTO playlist_entries VALUES (1, '', '%1', 'a', 1600000001);"
                                    "INSERT INTO playlist_entries VALUES (1, '', '%2', 'b', 1600000002);"
                                    "INSERT INTO playlist_entries VALUES (1, '', '%3', 'o', 1600000003);"
                                    "INSERT INTO playlist_entries VALUES (1, 'https://r.example/', '', 'r', 1600000004);"
                                    "INSERT INTO playlist_entries VALUES (1, '', 'not json', 'n', 1600000005);")
                         .arg(quote(v1A), quote(v1B), quote(v1Other)));
        }
        testsupport::waitFor(store().refresh());
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("2")});
        const QStringList rows = raw.rows(QStringLiteral("SELECT uri, hash FROM playlist_entries ORDER BY timestamp"));
        // Five rows become four. The rows 'a' and 'b' convert to the same hash and must merge, or
        // the key would clash. The address row has no hash to convert, and the text that is not
        // JSON stays as it was instead of failing the upgrade.
        const QStringList expected{
            QStringLiteral("|") + HashEncoder::trackToHash(copyA),
            QStringLiteral("|") + HashEncoder::trackToHash(other),
            QStringLiteral("https://r.example/|"),
            QStringLiteral("|not json"),
        };
        QCOMPARE(rows, expected);
    }

    // A playlists file that cannot be used is kept aside as it was, the
    // playlists start anew with the built-in ones (and work), the store says
    // where the old file went, and the next start finds a sound file.
    void unusableFileIsKeptAside_data() { testsupport::addDatabaseDamageRows(); }
    void unusableFileIsKeptAside()
    {
        QFETCH(QString, damage);
        // This kind of damage needs a real database to start from, so one with content is created
        // and closed first. The other kinds are made by the helper alone.
        if (damage == QLatin1String("pages")) {
            testsupport::waitFor(store().refresh());
            testsupport::waitFor(store().create(QStringLiteral("Road")));
            closeStore();
        }
        const QByteArray original = testsupport::damageDatabaseFile(dbPath(), damage);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // here by itself.
        if (QTest::currentTestFailed())
            return;

        testsupport::waitFor(store().refresh());
        QCOMPARE(store().playlists().size(), 2);
        QVERIFY(store().likedPlaylist().id >= 0);
        QVERIFY(store().historyPlaylist().id >= 0);
        testsupport::waitFor(store().create(QStringLiteral("After")));
        QCOMPARE(store().playlists().size(), 3);
        // The old file stays beside the new one under its own name plus a suffix, and the store
        // reports the full path.
        const QString aside = store().databaseSetAside();
        QVERIFY(aside.startsWith(dbPath() + QStringLiteral(".damaged-")));
        // In this case a folder stood at the database path and was moved as a whole, so its
        // content is checked by looking for the folder inside it. The other cases compare the kept
        // file byte by byte.
        if (damage == QLatin1String("folder")) {
            QVERIFY(QFileInfo(aside + QStringLiteral("/inside")).isDir());
        } else {
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), original);
        }
        closeStore();

        // The report belongs to the instance that moved the file. A new instance has nothing to
        // report, neither before nor after its first read, and finds the two built-in playlists
        // plus "After".
        QVERIFY(store().databaseSetAside().isEmpty());
        testsupport::waitFor(store().refresh());
        QVERIFY(store().databaseSetAside().isEmpty());
        QCOMPARE(store().playlists().size(), 3);
    }

    // A track played or liked before the store has read its playlists (at
    // the first start, or right after a damaged file was set aside) waits
    // for the built-in playlists and lands in them; nothing is stored under
    // the placeholder's id.
    void additionBeforeTheFirstReadLandsInItsBuiltIn_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("history");
        QTest::newRow("history, fresh file") << "" << true;
        QTest::newRow("history, file set aside") << "garbage" << true;
        QTest::newRow("liked, fresh file") << "" << false;
        QTest::newRow("liked, file set aside") << "garbage" << false;
    }
    void additionBeforeTheFirstReadLandsInItsBuiltIn()
    {
        QFETCH(QString, damage);
        QFETCH(bool, history);
        if (!damage.isEmpty()) {
            // The text is 31 bytes long and repeated 100 times, so 3100 bytes stand where SQLite
            // expects its header. An empty file would not do, as SQLite takes it for a new
            // database. The QFile closes at the end of the scope, before the store opens the path.
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("this is no database, only text\n").repeated(100));
        }
        const Track track = makeTrack(QStringLiteral("/m/first.flac"), QStringLiteral("First"));
        m_library->add(track);
        const QString radio = QStringLiteral("https://radio.example/first");
        // No refresh comes first, on purpose. The second history addition finds the playlists
        // already read, so both the waiting path and the ordinary one are covered.
        if (history) {
            testsupport::waitFor(store().addToHistory({.track = track}));
            testsupport::waitFor(store().addToHistory({.uri = radio, .title = QStringLiteral("Radio")}));
        } else {
            testsupport::waitFor(store().like(track.uri()));
            QVERIFY(store().liked(track.uri()));
        }
        // A path is reported exactly when the test damaged the file, so both sides are empty or
        // both are not.
        QCOMPARE(store().databaseSetAside().isEmpty(), damage.isEmpty());
        QCOMPARE(store().playlists().size(), 2);
        const Playlist target = history ? store().historyPlaylist() : store().likedPlaylist();
        QVERIFY(target.id >= 0);
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(target));
        // The radio was added after the track, so it is on top. That gives two expected rows for
        // the history and one for "Liked", and the row count at the end uses the same number.
        QStringList expected{QStringLiteral("First \u2022 Kestrel")};
        if (history)
            expected.prepend(QStringLiteral("Radio"));
        QCOMPARE(titles(entries), expected);
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries WHERE id < 0")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries WHERE id = %1").arg(target.id)),
                 QStringList{QString::number(expected.size())});
    }

    // An entry for a placeholder playlist (one never stored) is refused.
    void placeholderTakesNoEntry()
    {
        // This copy is taken before any read and keeps its id of -1. createEntry uses the playlist
        // it is given, unlike addToHistory, which finds the stored playlist itself.
        const Playlist placeholder = store().historyPlaylist();
        QCOMPARE(placeholder.id, -1);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testsupport::waitFor(store().createEntry(
                                     placeholder, {.uri = QStringLiteral("https://radio.example/x"),
                                                   .title = QStringLiteral("X")})));
        closeStore();
        // The refusal may come before the file is opened, so the file need not exist. Opening it
        // with RawDb regardless would create an empty database without the table the query needs.
        if (QFile::exists(dbPath())) {
            RawDb raw(dbPath());
            QCOMPARE(raw.rows(QStringLiteral("SELECT COUNT(*) FROM playlist_entries")),
                     QStringList{QStringLiteral("0")});
        }
    }

    // A version above 2 must fail with an exception and not be treated as damage. The version is
    // still 3 afterwards, so the store neither rewrote the file nor started a new one in its
    // place.
    void newerFileIsRefused()
    {
        {
            RawDb raw(dbPath());
            raw.exec(QStringLiteral("CREATE TABLE t (x); PRAGMA user_version = 3;"));
        }
        QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::waitFor(store().refresh()));
        closeStore();
        RawDb raw(dbPath());
        QCOMPARE(raw.rows(QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("3")});
    }
};

// Runs the tests with a QCoreApplication, which provides the event loop the coroutines need
// without a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestPlaylists)
#include "tst_playlists.moc"
