/*
 * Tests the library's SQLite database through its public calls, checking both what it returns and
 * what it leaves on disk. Each test gets a new temporary folder and Database; tracks are built
 * from small T records, stored, and read back with the select calls, whose tasks
 * testsupport::waitFor runs to their end. RawFile opens the same file on a separate connection to
 * prepare older or broken files and to inspect rows and schema. The Database opens its file at the
 * first operation, so a fixture has to be written before that.
 */
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/impl/filesystem/track_list_reader.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "medialibrary/tests/open_counter.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace medialibrary;

namespace {

// A plain SQLite connection of the test's own, to build fixtures and to look
// at what the library wrote.
class RawFile
{
public:
    explicit RawFile(const QString &path)
    {
        // A failed open ends the test program through qFatal, so the other methods can count on an
        // open connection. The path :memory: gives a private database without a file.
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawFile() { sqlite3_close(m_db); }
    void exec(const QString &sql)
    {
        char *error = nullptr;
        // sqlite3_exec runs each statement in the text in turn, so a whole SQL script can be
        // passed at once. The message belongs to SQLite and is copied before sqlite3_free.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("%s: %s", qPrintable(sql), qPrintable(message));
        }
    }
    // Every row as its columns joined with '|' (NULL as "NULL").
    QStringList rows(const QString &sql)
    {
        QStringList result;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite returns a null pointer for an SQL NULL, which is how it is told from an
                // empty text. The buffer lasts only until the next step, so it is copied at once.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                columns.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            result.append(columns.join(QLatin1Char('|')));
        }
        // sqlite3_close refuses a connection that still has open statements, so the statement has
        // to go before the destructor runs.
        sqlite3_finalize(statement);
        return result;
    }
    QString value(const QString &sql)
    {
        // Gives the first row, its columns joined as in rows(), and a null string when there is no
        // row. Later rows are ignored.
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }

private:
    sqlite3 *m_db = nullptr;
};

// The parts of a track that tests vary, as an aggregate so that a test names just the fields it
// needs, such as {.uri = "/a.mp3", .title = "A"}. Designated initialisers must follow the order of
// declaration and some tests fill T by position, so reordering the fields breaks callers. Fields
// left out take the defaults below; such tracks share one time stamp unless seconds is given.
struct T
{
    QString uri;
    QString title;
    QString album;
    QString albumArtist;
    qint64 year = 0;
    QStringList artists;
    QStringList genres;
    qint64 disc = 1;
    qint64 number = 1;
    qint64 seconds = 1600000000;
};

// Builds the Track to store. The fields set from constants let trackRowsReadBack check columns
// that T does not cover. The id stays empty, and the tracks table has no column for it, so a
// stored track can equal the one read back.
Track track(const T &t)
{
    Track::Fields f;
    f.uri = t.uri;
    f.title = t.title;
    f.album = t.album;
    f.albumArtist = t.albumArtist;
    f.year = t.year;
    f.artists = t.artists;
    f.genres = t.genres;
    f.discNumber = t.disc;
    f.trackNumber = t.number;
    f.timestamp = QDateTime::fromSecsSinceEpoch(t.seconds);
    f.albumLength = 10;
    f.lyrics = QStringLiteral("words");
    f.duration = 1000;
    f.bitrate = 320;
    return Track(f);
}

QStringList uris(const QList<Track> &tracks)
{
    QStringList result;
    for (const Track &t : tracks)
        result.append(t.uri());
    return result;
}

// Writes each album as album/albumArtist/year. The slash is not escaped: album Wings by Band/Two
// in 2001 gives Wings/Band/Two/2001.
QStringList albumTexts(const QList<Album> &albums)
{
    QStringList result;
    for (const Album &a : albums)
        result.append(a.album() + QLatin1Char('/') + a.albumArtist() + QLatin1Char('/') + QString::number(a.year()));
    return result;
}

template<typename Item, typename Name>
QStringList names(const QList<Item> &items, Name name)
{
    QStringList result;
    for (const Item &item : items)
        result.append(name(item));
    return result;
}

// The CREATE INDEX statements of a current file in creation order, compared as text with
// sqlite_master, so a change of spelling in the library's schema has to be made here too. A file
// upgraded from version 2 reaches the same list: the album index comes last because the upgrade
// adds it after the five that survive.
const QStringList expectedIndexes = {
    "CREATE INDEX index_artists_table_artist ON artists (artist)",
    "CREATE INDEX index_artists_table_artist_lower ON artists (LOWER(artist))",
    "CREATE INDEX index_genres_table_genre ON genres (genre)",
    "CREATE INDEX index_genres_table_genre_lower ON genres (LOWER(genre))",
    "CREATE INDEX index_tracks_table_hash ON tracks (hash)",
    "CREATE INDEX index_tracks_table_album ON tracks (album, album_artist, year, timestamp)",
};

// A file as version 2 left it: its tables, its thirteen indexes.
const QStringList versionTwoSchema = {
    "CREATE TABLE tracks (uri TEXT NOT NULL, title TEXT NOT NULL, album TEXT NOT NULL DEFAULT '', "
    "album_artist TEXT NOT NULL DEFAULT '', disc_number INTEGER NOT NULL DEFAULT 0, "
    "track_number INTEGER NOT NULL DEFAULT 0, album_length INTEGER NOT NULL DEFAULT 0, "
    "year INTEGER NOT NULL DEFAULT 0, lyrics TEXT NOT NULL DEFAULT '', duration INTEGER NOT NULL DEFAULT 0, "
    "bitrate INTEGER NOT NULL DEFAULT 0, timestamp INTEGER NOT NULL, hash TEXT NULL DEFAULT NULL, "
    "PRIMARY KEY (\"uri\"))",
    "CREATE TABLE artists (uri TEXT NOT NULL REFERENCES tracks (uri), artist TEXT NOT NULL, "
    "PRIMARY KEY (\"uri\", \"artist\"))",
    "CREATE TABLE genres (uri TEXT NOT NULL REFERENCES tracks (uri), genre TEXT NOT NULL, "
    "PRIMARY KEY (\"uri\", \"genre\"))",
    "CREATE INDEX index_artists_table_uri_artist ON artists (uri, artist)",
    "CREATE INDEX index_artists_table_uri ON artists (uri)",
    "CREATE INDEX index_artists_table_artist ON artists (artist)",
    "CREATE INDEX index_artists_table_artist_lower ON artists (LOWER(artist))",
    "CREATE INDEX index_genres_table_uri_genre ON genres (uri, genre)",
    "CREATE INDEX index_genres_table_uri ON genres (uri)",
    "CREATE INDEX index_genres_table_genre ON genres (genre)",
    "CREATE INDEX index_genres_table_genre_lower ON genres (LOWER(genre))",
    "CREATE INDEX index_tracks_table_uri ON tracks (uri)",
    "CREATE INDEX index_tracks_table_title ON tracks (title)",
    "CREATE INDEX index_tracks_table_year ON tracks (year)",
    "CREATE INDEX index_tracks_table_timestamp ON tracks (timestamp)",
    "CREATE INDEX index_tracks_table_hash ON tracks (hash)",
};

QString readFile(const QString &path)
{
    QFile file(path);
    // A missing fixture ends the program here, where an empty text would pass as a script that
    // builds nothing.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// The catalogue of a file, to compare before and after.
QStringList catalogue(const QString &path)
{
    RawFile raw(path);
    // Sorting by name makes the list independent of creation order. The user_version is appended
    // as the last entry, so a changed version shows up as a difference as well.
    return raw.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name")
        << raw.value("PRAGMA user_version");
}

} // namespace

// Holds the state that init and cleanup renew around each test function, and around each data row
// of the tests that have a _data function. Tests may close or replace m_db, but must leave a
// pointer that cleanup can close and delete.
class TestLibraryDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    Database *m_db = nullptr;

    // Where Database puts its file inside the folder it is given. Tests write fixtures to this
    // path, so it must match the name the library uses.
    QString dbPath() const { return m_dir->filePath(QStringLiteral("MediaLibrary.DB")); }

    void insert(const QList<T> &list)
    {
        QList<Track> tracks;
        for (const T &t : list)
            tracks.append(track(t));
        testsupport::waitFor(m_db->insertTracks(tracks));
    }

    // Runs task and returns the message of what it threw (empty if nothing).
    template<typename Task>
    static QString failureOf(Task task)
    {
        // waitFor passes on what the task threw, so catching around it covers a failure at any
        // point of the run. Something not derived from std::exception is not caught here.
        try {
            testsupport::waitFor(std::move(task));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

private slots:
    void init()
    {
        // The Database is only constructed here; the file does not exist until the first
        // operation, as newFileGetsTheSchema checks. That gap is where tests place a file of their
        // own.
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_db = new Database(m_dir->path());
    }
    void cleanup()
    {
        // m_db is still null if init stopped at its QVERIFY. Closing is awaited before the delete,
        // so the object is not destroyed with its connections open. Several tests have already
        // closed m_db by then, so close must accept a second call. The folder goes last, once the
        // files in it are closed.
        if (m_db)
            testsupport::waitFor(m_db->close());
        delete m_db;
        m_db = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    // --- schema and migration ------------------------------------------

    void newFileGetsTheSchema()
    {
        QVERIFY(!QFile::exists(dbPath()));
        QCOMPARE(testsupport::waitFor(m_db->contains("/nothing.mp3")), false);
        RawFile raw(dbPath());
        QCOMPARE(raw.value("PRAGMA user_version"), QStringLiteral("3"));
        // WAL mode is recorded in the file itself, so this separate connection sees what the
        // library chose.
        QCOMPARE(raw.value("PRAGMA journal_mode"), QStringLiteral("wal"));
        QCOMPARE(raw.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
                 QStringList({"tracks", "artists", "genres"}));
        // Indexes that SQLite makes by itself for primary keys have no SQL text; the IS NOT NULL
        // test leaves them out. Ordering by rowid gives the order of creation.
        QCOMPARE(raw.rows("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
                 expectedIndexes);
        // Each column is spelled as name, type, not-null flag, default and place in the primary
        // key. A column declared without a default gives none, while DEFAULT NULL gives the text
        // NULL, hence hash:TEXT:0:NULL:0 beside title:TEXT:1:none:0.
        QCOMPARE(raw.rows("SELECT name || ':' || type || ':' || \"notnull\" || ':' || IFNULL(dflt_value, 'none') || ':' || pk "
                          "FROM pragma_table_info('tracks')"),
                 QStringList({"uri:TEXT:1:none:1", "title:TEXT:1:none:0", "album:TEXT:1:'':0",
                              "album_artist:TEXT:1:'':0", "disc_number:INTEGER:1:0:0", "track_number:INTEGER:1:0:0",
                              "album_length:INTEGER:1:0:0", "year:INTEGER:1:0:0", "lyrics:TEXT:1:'':0",
                              "duration:INTEGER:1:0:0", "bitrate:INTEGER:1:0:0", "timestamp:INTEGER:1:none:0",
                              "hash:TEXT:0:NULL:0"}));
        QCOMPARE(raw.rows("SELECT \"table\" || '.' || \"to\" FROM pragma_foreign_key_list('artists')"),
                 QStringList({"tracks.uri"}));
        // The number is the place in the primary key: the pair (uri, genre) allows a genre once
        // for a track.
        QCOMPARE(raw.rows("SELECT name || ':' || pk FROM pragma_table_info('genres')"),
                 QStringList({"uri:1", "genre:2"}));
    }

    // The file is opened once (a writer and its readers); every later
    // operation reuses those connections.
    void operationsReuseTheOpenFile()
    {
        // Opens the file before counting starts; otherwise the opens of the first operation would
        // be counted as well.
        QCOMPARE(testsupport::waitFor(m_db->contains("/nothing.mp3")), false);
        testing::OpenCounter opens(dbPath());
        insert({{.uri = "/a.mp3", .title = "A", .artists = {"Wren"}, .genres = {"Folk"}}});
        for (int i = 0; i < 200; ++i)
            QCOMPARE(testsupport::waitFor(m_db->contains(QStringLiteral("/a.mp3"))), true);
        QCOMPARE(testsupport::waitFor(m_db->selectTracks(true, true, false, false)).size(), 1);
        QCOMPARE(testsupport::waitFor(m_db->selectArtists(true, true, false)).size(), 1);
        testsupport::waitFor(m_db->deleteTrack(track({.uri = "/a.mp3", .title = "A"})));
        // The watch is on the main database file alone, so opens of the WAL file beside it do not
        // count.
        QCOMPARE(opens.take(), 0);
    }

    void secondOpenChangesNothing()
    {
        insert({{.uri = "/a.mp3", .title = "A", .artists = {"Wren"}}});
        testsupport::waitFor(m_db->close());
        const QStringList before = catalogue(dbPath());
        // The track is read through this second Database before the catalogues are compared, so
        // the file has really been opened again and a migration would have had its chance to run.
        Database again(m_dir->path());
        QCOMPARE(uris(testsupport::waitFor(again.selectTracks(true, true, false, false))), QStringList({"/a.mp3"}));
        testsupport::waitFor(again.close());
        QCOMPARE(catalogue(dbPath()), before);
    }

    void versionOneIsConsolidatedAndRehashed_data()
    {
        // The second row covers an upgrade that meets one of its own indexes already in the file,
        // where a plain CREATE INDEX would fail.
        QTest::addColumn<bool>("lowerIndexExists");
        QTest::newRow("plain") << false;
        QTest::newRow("lower index already there") << true;
    }
    void versionOneIsConsolidatedAndRehashed()
    {
        QFETCH(bool, lowerIndexExists);
        {
            // The inner scope closes the raw connection before the library opens the file and
            // starts to migrate it.
            RawFile raw(dbPath());
            raw.exec(readFile(QStringLiteral(MEDIALIBRARY_TEST_DATA "/library_v1.sql")));
            if (lowerIndexExists)
                raw.exec("CREATE INDEX index_artists_table_artist_lower ON artists (LOWER(artist))");
        }
        // The test fails if this warning does not appear. It comes from the row of b.mp3, whose
        // hash is no track JSON: hashV1ToHashV2 logs the error and returns nothing, and the
        // migration keeps the old text, as the hash check below shows.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^HashEncoder.hashV1ToHashV2: "));
        QVERIFY(testsupport::waitFor(m_db->contains("a.mp3")));
        RawFile raw(dbPath());
        QCOMPARE(raw.value("PRAGMA user_version"), QStringLiteral("3"));
        QCOMPARE(raw.rows("SELECT uri, artist FROM artists ORDER BY rowid"),
                 QStringList({"a.mp3|Kestrel Road", "b.mp3|Kestrel Road"}));
        QCOMPARE(raw.rows("SELECT uri, genre FROM genres ORDER BY rowid"),
                 QStringList({"a.mp3|Rock", "b.mp3|Rock", "c.mp3|jazz"}));
        QCOMPARE(raw.rows("SELECT uri, hash FROM tracks ORDER BY uri"),
                 QStringList({"a.mp3|{\"id\":\"\",\"uri\":\"\",\"title\":\"kestrel road\",\"album\":\"wings\","
                              "\"albumArtist\":\"band\",\"discNumber\":0,\"trackNumber\":0,\"albumLength\":0,"
                              "\"year\":1999,\"lyrics\":\"\",\"duration\":0,\"bitrate\":0,"
                              "\"timestamp\":\"1970-01-01T00:00:00.000\",\"artists\":[\"kestrel road\"],"
                              "\"genres\":[\"rock\"]}",
                              "b.mp3|not a track", "c.mp3|NULL"}));
        // Sorted by name here, as an index that existed before the upgrade changes the creation
        // order. Sorting the expected statements as text gives the same order, since they share
        // the prefix CREATE INDEX and the name follows it directly.
        QCOMPARE(raw.rows("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
                 [] { QStringList s = expectedIndexes; s.sort(); return s; }());
        // The upgraded file is used like any other.
        const auto a = testsupport::waitFor(m_db->selectTrackByHash(testsupport::waitFor(m_db->selectHashByUri("a.mp3")).value()));
        QVERIFY(a.has_value());
        QCOMPARE(a->artists(), QStringList({"Kestrel Road"}));
    }

    // A file of version 2 loses the indexes no query reads, keeps its rows,
    // and reads back as before.
    void versionTwoDropsTheUnreadIndexes()
    {
        {
            RawFile raw(dbPath());
            for (const QString &statement : versionTwoSchema)
                raw.exec(statement);
            // /b.mp3 is stored before /a.mp3, so a result in storage order differs from one sorted
            // by title. The hashes are short markers, not JSON; that ha is still found after the
            // upgrade shows that version 2 hashes are left alone.
            raw.exec("INSERT INTO tracks (uri, title, album, year, timestamp, hash) VALUES "
                     "('/b.mp3', 'Bee', 'Hive', 2001, 100, 'hb'), ('/a.mp3', 'Ant', 'Hive', 2001, 200, 'ha')");
            raw.exec("INSERT INTO artists (uri, artist) VALUES ('/a.mp3', 'Wren'), ('/a.mp3', 'Kite'), "
                     "('/b.mp3', 'Wren')");
            raw.exec("INSERT INTO genres (uri, genre) VALUES ('/a.mp3', 'Folk'), ('/b.mp3', 'Rock')");
            raw.exec("PRAGMA user_version = 2");
        }
        QVERIFY(testsupport::waitFor(m_db->contains("/a.mp3")));
        {
            RawFile raw(dbPath());
            QCOMPARE(raw.value("PRAGMA user_version"), QStringLiteral("3"));
            QCOMPARE(raw.rows("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
                     expectedIndexes);
            QCOMPARE(raw.rows("SELECT uri, artist FROM artists ORDER BY rowid"),
                     QStringList({"/a.mp3|Wren", "/a.mp3|Kite", "/b.mp3|Wren"}));
        }
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracks(true, true, false, false))),
                 QStringList({"/a.mp3", "/b.mp3"}));
        const auto ant = testsupport::waitFor(m_db->selectTrackByHash(QStringLiteral("ha")));
        QVERIFY(ant.has_value());
        // Wren before Kite is the order in which the rows were inserted, not the alphabet: a
        // track's names come back in storage order.
        QCOMPARE(ant->artists(), QStringList({"Wren", "Kite"}));
        QCOMPARE(ant->genres(), QStringList({"Folk"}));
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracksFromArtist(Artist(QStringLiteral("Wren"), {})))),
                 QStringList({"/a.mp3", "/b.mp3"}));
        // Written again after the upgrade: the names follow the new write.
        insert({{.uri = "/a.mp3", .title = "Ant", .artists = {"Kite"}, .genres = {"Folk"}}});
        // Writing the track again replaced the hash ha with the JSON form, so the hash is looked
        // up by address first. Kite alone must remain, which shows that the old artist rows were
        // removed.
        QCOMPARE(testsupport::waitFor(m_db->selectTrackByHash(
                                          testsupport::waitFor(m_db->selectHashByUri("/a.mp3")).value()))
                     ->artists(),
                 QStringList({"Kite"}));
    }

    void unusableFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        // Version 4 is one above the current 3. Its empty error column means that some failure is
        // enough, with no check of the wording.
        QTest::newRow("newer version") << "CREATE TABLE tracks (uri TEXT); PRAGMA user_version = 4;" << "";
        QTest::newRow("negative version") << "CREATE TABLE tracks (uri TEXT); PRAGMA user_version = -1;"
                                          << "Unknown migration from -1";
    }
    void unusableFilesAreRefusedUntouched()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        // The temporary RawFile is destroyed at the end of this statement, so the file is closed
        // again before the library gets to it.
        RawFile(dbPath()).exec(setup);
        const QStringList before = catalogue(dbPath());
        const QString failure = failureOf(m_db->contains("/a.mp3"));
        QVERIFY2(!failure.isEmpty(), "the file was accepted");
        if (!error.isEmpty())
            QVERIFY2(failure.contains(error), qPrintable(failure));
        // A refusal must come before any change: the schema and user_version have to be those read
        // before the attempt.
        QCOMPARE(catalogue(dbPath()), before);
    }

    // A damaged file is kept aside byte for byte, and the library goes on
    // with a new, empty file (its first scan fills it again); the next open
    // finds that file sound.
    void damagedFileIsKeptAside_data() { testsupport::addDatabaseDamageRows(); }
    void damagedFileIsKeptAside()
    {
        QFETCH(QString, damage);
        // This damage needs a file with content, so 300 tracks are stored and the database is
        // closed before its file is altered. A new Database replaces the closed one, since the
        // test needs one that has not opened the file yet.
        if (damage == QLatin1String("pages")) {
            QList<Track> tracks;
            for (int i = 0; i < 300; ++i)
                tracks << track(T{QStringLiteral("/music/%1.mp3").arg(i), QStringLiteral("Title %1").arg(i),
                                  QStringLiteral("Album"), {}, 0, {QStringLiteral("Kite")}});
            testsupport::waitFor(m_db->insertTracks(tracks));
            testsupport::waitFor(m_db->close());
            delete m_db;
            m_db = new Database(m_dir->path());
        }
        const QByteArray original = testsupport::damageDatabaseFile(dbPath(), damage);
        // A QTest check that fails inside a helper returns from that helper alone, so the failure
        // has to be asked for here.
        if (QTest::currentTestFailed())
            return;

        // The first operation meets the damage and still succeeds, reporting an empty library. It
        // must not leave a read registered, or later inserts would wait for it.
        QVERIFY(!testsupport::waitFor(m_db->hasTracks()));
        QCOMPARE(m_db->runningSelects(), 0);
        const QString aside = m_db->setAside();
        QVERIFY2(aside.startsWith(dbPath() + QStringLiteral(".damaged-")), qPrintable(aside));
        if (damage == QLatin1String("folder")) {
            QVERIFY(QFileInfo(aside + QStringLiteral("/inside")).isDir());
        } else {
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), original);
        }
        testsupport::waitFor(m_db->insertTrack(track(T{QStringLiteral("/a.mp3"), QStringLiteral("A")})));
        QVERIFY(testsupport::waitFor(m_db->contains(QStringLiteral("/a.mp3"))));
        testsupport::waitFor(m_db->close());

        // m_db is closed but not deleted, and a second object opens the replacement file. Its
        // empty setAside tells that nothing was moved this time, and hasTracks finds the track
        // written above.
        Database again(m_dir->path());
        QVERIFY(testsupport::waitFor(again.hasTracks()));
        QVERIFY(again.setAside().isEmpty());
        testsupport::waitFor(again.close());
    }

    void missingFolderIsAnError()
    {
        // Constructing a Database for a folder that does not exist succeeds; the first operation
        // is what fails. The folder is not created on the way, and closing after the failed open
        // must work too.
        Database db(m_dir->filePath("no/such/folder"));
        QVERIFY(!failureOf(db.contains("/a.mp3")).isEmpty());
        QVERIFY(!QFile::exists(m_dir->filePath("no/such/folder")));
        testsupport::waitFor(db.close());
    }

    // --- writes ----------------------------------------------------------

    void insertReplacesTrack()
    {
        insert({{.uri = "/a.mp3", .title = "Old", .artists = {"Kestrel", "Wren"}, .genres = {"Rock"}}});
        const QString oldHash = testsupport::waitFor(m_db->selectHashByUri("/a.mp3")).value();
        // Drops the genres and changes the artist, so rows of the old version left behind in
        // either table would show. The hash changes because the title and names are part of it.
        const Track replacement = track({.uri = "/a.mp3", .title = "New", .artists = {"Finch"}, .genres = {}});
        testsupport::waitFor(m_db->insertTrack(replacement));
        RawFile raw(dbPath());
        QCOMPARE(raw.rows("SELECT uri, title FROM tracks"), QStringList({"/a.mp3|New"}));
        QCOMPARE(raw.rows("SELECT artist FROM artists"), QStringList({"Finch"}));
        QCOMPARE(raw.rows("SELECT genre FROM genres"), QStringList());
        const QString newHash = testsupport::waitFor(m_db->selectHashByUri("/a.mp3")).value();
        QVERIFY(newHash != oldHash);
        QCOMPARE(newHash, HashEncoder::trackToHash(replacement));
    }

    void textsAreCutTo256_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("stored");
        QTest::newRow("255") << 255 << 255;
        QTest::newRow("256") << 256 << 256;
        QTest::newRow("257") << 257 << 256;
        QTest::newRow("300") << 300 << 256;
    }
    void textsAreCutTo256()
    {
        QFETCH(int, length);
        QFETCH(int, stored);
        const QString text(length, QLatin1Char('k'));
        // The other names are one letter longer than the title, so length 255 tests them at
        // exactly 256 and length 256 at 257. The differing last letters keep the four texts
        // distinct.
        Track::Fields f = track({.uri = "/a.mp3", .title = text, .album = text + "a", .albumArtist = text + "b",
                                 .artists = {text + "c"}, .genres = {text + "d"}})
                              .fields();
        // Lyrics are not cut at 256; these 1000 units have to come back whole.
        f.lyrics = QString(1000, QLatin1Char('l'));
        const Track original(f);
        testsupport::waitFor(m_db->insertTrack(original));
        const Track back = testsupport::waitFor(m_db->selectTracks(true, true, false, false)).first();
        QCOMPARE(back.title().size(), stored);
        QCOMPARE(back.album().size(), qMin(length + 1, 256));
        QCOMPARE(back.albumArtist().size(), qMin(length + 1, 256));
        QCOMPARE(back.artists().first().size(), qMin(length + 1, 256));
        QCOMPARE(back.genres().first().size(), qMin(length + 1, 256));
        QCOMPARE(back.lyrics().size(), 1000);
        // The identity is that of the track as given.
        QCOMPARE(testsupport::waitFor(m_db->selectHashByUri("/a.mp3")).value(), HashEncoder::trackToHash(original));
    }

    void namesKeepTheFirstSpelling()
    {
        // Stored in two calls, so the spelling Kestrel has to be found in the file and not just
        // within a batch. Finch, FINCH and finch pass uniqueNames as different texts, since it
        // compares case exactly; the database is what reduces them to the first.
        insert({{.uri = "/a.mp3", .title = "A", .artists = {"Kestrel"}, .genres = {"Rock"}}});
        insert({{.uri = "/b.mp3", .title = "B", .artists = {"KESTREL", "Wren"}, .genres = {"rock"}},
                {.uri = "/c.mp3", .title = "C", .artists = {"Finch", "FINCH", "finch"}}});
        RawFile raw(dbPath());
        QCOMPARE(raw.rows("SELECT uri, artist FROM artists ORDER BY rowid"),
                 QStringList({"/a.mp3|Kestrel", "/b.mp3|Kestrel", "/b.mp3|Wren", "/c.mp3|Finch"}));
        QCOMPARE(raw.rows("SELECT uri, genre FROM genres ORDER BY rowid"), QStringList({"/a.mp3|Rock", "/b.mp3|Rock"}));
    }

    void timestampsKeepWholeSeconds()
    {
        Track::Fields f = track({.uri = "/a.mp3", .title = "A"}).fields();
        // The column holds whole seconds: 1600000000789 ms is stored as 1600000000 and read back
        // as 1600000000000 ms. The 789 ms are dropped, not rounded up.
        f.timestamp = QDateTime::fromMSecsSinceEpoch(1600000000789);
        testsupport::waitFor(m_db->insertTrack(Track(f)));
        const Track back = testsupport::waitFor(m_db->selectTracks(true, true, false, false)).first();
        QCOMPARE(back.timestamp().toMSecsSinceEpoch(), qint64(1600000000000));
        QCOMPARE(back.timestamp().timeSpec(), Qt::LocalTime);
        QCOMPARE(RawFile(dbPath()).value("SELECT timestamp FROM tracks"), QStringLiteral("1600000000"));
    }

    void failedBatchWritesNothing()
    {
        insert({{.uri = "/old.mp3", .title = "Old"}});
        {
            RawFile raw(dbPath());
            // The trigger lets the test fail a batch at a chosen point. It fires on the genre row
            // of /bad.mp3, the second track of the batch, so the first track and its artist must
            // be taken back too.
            raw.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON genres WHEN NEW.uri = '/bad.mp3' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
        const QList<Track> batch = {track({.uri = "/good.mp3", .title = "Good", .artists = {"Wren"}}),
                                    track({.uri = "/bad.mp3", .title = "Bad", .genres = {"Rock"}})};
        QVERIFY(failureOf(m_db->insertTracks(batch)).contains("refused"));
        QVERIFY(!testsupport::waitFor(m_db->contains("/good.mp3")));
        QVERIFY(!testsupport::waitFor(m_db->contains("/bad.mp3")));
        RawFile raw(dbPath());
        QCOMPARE(raw.rows("SELECT uri FROM tracks"), QStringList({"/old.mp3"}));
        QCOMPARE(raw.rows("SELECT uri FROM artists"), QStringList());
        // The write lock was released: the next insert goes through.
        testsupport::waitFor(m_db->insertTrack(batch.first()));
        QVERIFY(testsupport::waitFor(m_db->contains("/good.mp3")));
    }

    void deleteAndClear()
    {
        insert({{.uri = "/a.mp3", .title = "A", .artists = {"Wren"}, .genres = {"Rock"}},
                {.uri = "/b.mp3", .title = "B", .artists = {"Finch"}, .genres = {"Jazz"}},
                {.uri = "/c.mp3", .title = "C", .artists = {"Kestrel"}}});
        // The track to delete carries nothing of the stored one but its address, so deletion goes
        // by uri. An address that is not stored is no error.
        testsupport::waitFor(m_db->deleteTrack(track({.uri = "/a.mp3"})));
        testsupport::waitFor(m_db->deleteTrack(track({.uri = "/never.mp3"})));
        RawFile raw(dbPath());
        QCOMPARE(raw.rows("SELECT uri FROM tracks ORDER BY uri"), QStringList({"/b.mp3", "/c.mp3"}));
        QCOMPARE(raw.rows("SELECT uri FROM artists ORDER BY uri"), QStringList({"/b.mp3", "/c.mp3"}));
        QCOMPARE(raw.rows("SELECT uri FROM genres"), QStringList({"/b.mp3"}));
        testsupport::waitFor(m_db->deleteTracks({track({.uri = "/b.mp3"})}));
        QCOMPARE(raw.rows("SELECT uri FROM tracks"), QStringList({"/c.mp3"}));
        testsupport::waitFor(m_db->clear());
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM tracks UNION ALL SELECT COUNT(*) FROM artists "
                          "UNION ALL SELECT COUNT(*) FROM genres"),
                 QStringList({"0", "0", "0"}));
    }

    // --- waiting for reads -----------------------------------------------

    void insertWaitsForRegisteredReads()
    {
        QVERIFY(!testsupport::waitFor(m_db->contains("/x.mp3"))); // opened
        std::optional<Database::SelectRegistration> first(m_db->registerSelect());
        auto insert = m_db->insertTrack(track({.uri = "/a.mp3", .title = "A"}));
        // The event loop runs for 200 ms, so an insert that did not wait would have had time to
        // finish.
        QTest::qWait(200);
        QVERIFY(!insert.isReady());
        QVERIFY(!testsupport::waitFor(m_db->contains("/a.mp3")));

        // Neither deletes, nor clear, nor an empty batch wait for reads.
        testsupport::waitFor(m_db->deleteTrack(track({.uri = "/z.mp3"})));
        testsupport::waitFor(m_db->insertTracks({}));
        testsupport::waitFor(m_db->clear());

        // A read registered after the insert began waiting is not waited for.
        Database::SelectRegistration later = m_db->registerSelect();
        QCOMPARE(m_db->runningSelects(), 2);
        // Without that rule a steady flow of new reads could hold an insert up for good. The count
        // ends at 1 because the later registration is still held.
        first.reset();
        testsupport::waitFor(std::move(insert));
        QVERIFY(testsupport::waitFor(m_db->contains("/a.mp3")));
        QCOMPARE(m_db->runningSelects(), 1);
    }

    void whichReadsRegister()
    {
        insert({{.uri = "/a.mp3", .title = "A", .album = "X", .artists = {"Wren"}, .genres = {"Rock"}}});
        const Album album("X", "", 0, {});
        const Artist artist("Wren", {});
        const Genre genre("Rock", {});
        struct Case
        {
            const char *name;
            std::function<QCoro::Task<>()> start;
            int registered;
        };
        Database &db = *m_db;
        // The coroutine lambdas reach their captures through the lambda object, so this list and
        // the captured album, artist and genre have to outlive the tasks. Each task is finished
        // before its round of the loop ends.
        const QList<Case> cases = {
            {"selectTracks", [&]() -> QCoro::Task<> { auto t = db.selectTracks(true, true, false, false); co_await std::move(t); }, 0},
            {"selectAlbums", [&]() -> QCoro::Task<> { auto t = db.selectAlbums(true, {}); co_await std::move(t); }, 1},
            {"selectArtists", [&]() -> QCoro::Task<> { auto t = db.selectArtists(true, true, false); co_await std::move(t); }, 1},
            {"selectGenres", [&]() -> QCoro::Task<> { auto t = db.selectGenres(true, true, false); co_await std::move(t); }, 1},
            {"selectTracksFromAlbum", [&]() -> QCoro::Task<> { auto t = db.selectTracksFromAlbum(album, {}); co_await std::move(t); }, 1},
            {"selectTracksFromArtist", [&]() -> QCoro::Task<> { auto t = db.selectTracksFromArtist(artist); co_await std::move(t); }, 1},
            {"selectTracksFromGenre", [&]() -> QCoro::Task<> { auto t = db.selectTracksFromGenre(genre); co_await std::move(t); }, 1},
            {"selectAlbumsFromArtist", [&]() -> QCoro::Task<> { auto t = db.selectAlbumsFromArtist(artist, {}); co_await std::move(t); }, 1},
            {"selectTrackByHash", [&]() -> QCoro::Task<> { auto t = db.selectTrackByHash("h"); co_await std::move(t); }, 1},
            {"selectHashByUri", [&]() -> QCoro::Task<> { auto t = db.selectHashByUri("/a.mp3"); co_await std::move(t); }, 0},
            {"contains", [&]() -> QCoro::Task<> { auto t = db.contains("/a.mp3"); co_await std::move(t); }, 0},
            {"selectFirstUriFromAlbum", [&]() -> QCoro::Task<> { auto t = db.selectFirstUriFromAlbum(album, {}); co_await std::move(t); }, 0},
            {"selectFirstUriFromArtist", [&]() -> QCoro::Task<> { auto t = db.selectFirstUriFromArtist(artist); co_await std::move(t); }, 0},
        };
        for (const Case &c : cases) {
            auto task = c.start();
            // A QCoro task runs at once up to its first suspension. The count is read before the
            // event loop turns again, so a read that registers must do so in that first stretch;
            // if it registered later, an insert started in between would not wait for it.
            QVERIFY2(!task.isReady(), c.name);
            QVERIFY2(m_db->runningSelects() == c.registered, c.name);
            testsupport::waitFor(std::move(task));
            QVERIFY2(m_db->runningSelects() == 0, c.name);
        }
    }

    // --- queries ---------------------------------------------------------

    void trackOrder_data()
    {
        QTest::addColumn<int>("sortType");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // The track without a title comes last for each key and direction, even by descending time
        // stamp, where its 400 is the highest value. Year 0 comes after the other years in both
        // directions, so ascending gives cherry 1990, Banana 2005, apple 0.
        QTest::newRow("title asc") << int(TrackSortType::title) << true << QStringList({"apple", "Banana", "cherry", ""});
        QTest::newRow("title desc") << int(TrackSortType::title) << false << QStringList({"cherry", "Banana", "apple", ""});
        QTest::newRow("year asc") << int(TrackSortType::year) << true << QStringList({"cherry", "Banana", "apple", ""});
        QTest::newRow("year desc") << int(TrackSortType::year) << false << QStringList({"Banana", "cherry", "apple", ""});
        QTest::newRow("timestamp asc") << int(TrackSortType::timestamp) << true << QStringList({"Banana", "apple", "cherry", ""});
        QTest::newRow("timestamp desc") << int(TrackSortType::timestamp) << false << QStringList({"cherry", "apple", "Banana", ""});
        // An index that matches no sort type has to give the title order.
        QTest::newRow("out of range") << 7 << true << QStringList({"apple", "Banana", "cherry", ""});
    }
    void trackOrder()
    {
        QFETCH(int, sortType);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        insert({{.uri = "/1", .title = "cherry", .year = 1990, .seconds = 300},
                {.uri = "/2", .title = "apple", .year = 0, .seconds = 200},
                {.uri = "/3", .title = "", .year = 1980, .seconds = 400},
                {.uri = "/4", .title = "Banana", .year = 2005, .seconds = 100}});
        const auto tracks = testsupport::waitFor(m_db->selectTracks(enumFromIndex<TrackSortType>(sortType), ascending));
        QCOMPARE(names(tracks, [](const Track &t) { return t.title(); }), expected);
    }

    // The whole list is read in storage order and sorted in memory; its
    // order must be exactly the one SQLite's ORDER BY gives: ASCII-only
    // lowering, code point order beyond ASCII (including characters above
    // the surrogate range and beyond the first plane), empty titles and year
    // 0 last, and rows of equal keys in storage order. Long rows make SQLite
    // sort in several runs on disk, as it does for a large library.
    void wholeTrackListInSqlOrder_data()
    {
        // The four flags go to selectTracks unchanged. They need not exclude each other: one row
        // sets title and year together and one sets no key at all. The expected order comes from
        // SQL built from the same flags.
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("timestamp");
        QTest::addColumn<bool>("year");
        QTest::newRow("title asc") << true << true << false << false;
        QTest::newRow("title desc") << false << true << false << false;
        QTest::newRow("timestamp asc") << true << false << true << false;
        QTest::newRow("timestamp desc") << false << false << true << false;
        QTest::newRow("year asc") << true << false << false << true;
        QTest::newRow("year desc") << false << false << false << true;
        QTest::newRow("title and year desc") << false << true << false << true;
        QTest::newRow("no key") << true << false << false << false;
    }
    void wholeTrackListInSqlOrder()
    {
        QFETCH(bool, ascending);
        QFETCH(bool, title);
        QFETCH(bool, timestamp);
        QFETCH(bool, year);
        const QStringList titles = {
            QString(), "apple", "Apple", "APPLE", "apple ", "Banana", "banana", "Zebra", "zebra", "_under", "[bracket",
            "Äpfel", "äpfel", "Éclair", "éclair", "ÿ", "Ω", "ω", "İstanbul", "ı", "\uFB01ne", "\uFFFDx", "\uE000",
            QString::fromUcs4(U"\U0001F600 smile"), QString::fromUcs4(U"\U0001D400"), "日本", "a", "A", "ab", "aB"};
        // A fixed seed gives the same tracks in each run, so a failure can be repeated. Adding or
        // moving a random call changes the data after it.
        QRandomGenerator random(52);
        QList<Track> tracks;
        const QString lyrics(1500, QLatin1Char('x'));
        for (int i = 0; i < 3000; ++i) {
            Track::Fields f;
            f.uri = QStringLiteral("/music/%1.flac").arg(i, 5, 10, QLatin1Char('0'));
            f.title = titles.at(random.bounded(titles.size()));
            // Three years and three time stamps among 3000 tracks make many equal keys, so the
            // order within ties is tested as well.
            f.year = QList<qint64>({0, 1999, 2001}).at(random.bounded(3));
            f.timestamp = QDateTime::fromSecsSinceEpoch(QList<qint64>({100, 200, 300}).at(random.bounded(3)));
            f.lyrics = lyrics;
            f.discNumber = 1 + random.bounded(2);
            f.trackNumber = random.bounded(20);
            f.album = QStringLiteral("Album %1").arg(random.bounded(5));
            f.albumArtist = f.album.isEmpty() ? QString() : QStringLiteral("Band %1").arg(random.bounded(3));
            f.artists = {QStringLiteral("Artist %1").arg(random.bounded(7))};
            // The second name can equal the first; the Track constructor then keeps one, so stored
            // and read tracks agree.
            if (random.bounded(3) == 0)
                f.artists.append(QStringLiteral("Artist %1").arg(random.bounded(7)));
            f.genres = {QStringLiteral("Genre %1").arg(random.bounded(4))};
            tracks.append(Track(f));
        }
        testsupport::waitFor(m_db->insertTracks(tracks));
        // Storage order differs from the addresses' order: some tracks are
        // stored again under new rows.
        QList<Track> again;
        // Every seventh track, 429 in all, is replaced by an equal one in a new row. Among equal
        // keys these now come after tracks with higher addresses, so a sort that settled ties by
        // uri would fail.
        for (int i = 0; i < 3000; i += 7)
            again.append(tracks.at(i));
        testsupport::waitFor(m_db->insertTracks(again));

        // SQLite itself computes the expected order, using the clause the library builds for the
        // same flags on the raw file. The full column list, lyrics included, keeps the rows long.
        const QString sql = QStringLiteral("SELECT tracks.uri, tracks.title, tracks.album, tracks.album_artist, "
                                           "tracks.disc_number, tracks.track_number, tracks.album_length, tracks.year, "
                                           "tracks.lyrics, tracks.duration, tracks.bitrate, tracks.timestamp "
                                           "FROM tracks ORDER BY ")
            + trackListOrderSql(trackListOrder(ascending, title, timestamp, year));
        QStringList expected;
        // The address is the first column and holds no '|', so the cut is exact whatever the later
        // columns contain.
        for (const QString &row : RawFile(dbPath()).rows(sql))
            expected.append(row.section(QLatin1Char('|'), 0, 0));
        const QList<Track> read = testsupport::waitFor(m_db->selectTracks(ascending, title, timestamp, year));
        QCOMPARE(expected.size(), 3000);
        QCOMPARE(uris(read), expected);
        // Every track whole, with its names.
        QHash<QString, Track> stored;
        // The addresses are unique and the tracks stored again were equal, so one map covers both
        // batches. An unknown address yields a default Track, which does not match.
        for (const Track &t : tracks)
            stored.insert(t.uri(), t);
        for (const Track &t : read)
            QVERIFY2(t == stored.value(t.uri()), qPrintable(t.uri()));
    }

    void trackOrderTitleComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("ASCII case") << "Apple" << "apple";
        QTest::newRow("prefix") << "app" << "Apple";
        // Lowering decides here: Z (5A) is below _ (5F), but z (7A) is above it, so _x sorts
        // before Zx.
        QTest::newRow("punctuation between cases") << "_x" << "Zx";
        QTest::newRow("non-ASCII case kept") << "Äpfel" << "äpfel";
        // By UTF-16 units FB01 is above D83D, the first unit of the smiley, but by code point FB01
        // is below 1F600. SQLite compares the UTF-8 bytes, which agree with the code points.
        QTest::newRow("above the surrogates") << "\uFB01" << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("below the surrogates") << "\uD7FF" << QString::fromUcs4(U"\U00010000");
        QTest::newRow("equal") << "ABC" << "abc";
        QTest::newRow("empty") << "" << "a";
    }
    void trackOrderTitleComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        RawFile raw(QStringLiteral(":memory:"));
        // The size of a comparison result carries no meaning, so the library's value is reduced to
        // -1, 0 or 1, the values the SQL yields.
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        const auto sqliteSign = [&](const QString &x, const QString &y) {
            // Texts as hexadecimal UTF-8, so that nothing needs quoting.
            const QString sql = QStringLiteral("SELECT CASE WHEN LOWER(CAST(X'%1' AS TEXT)) < LOWER(CAST(X'%2' AS TEXT)) "
                                               "THEN -1 WHEN LOWER(CAST(X'%1' AS TEXT)) > LOWER(CAST(X'%2' AS TEXT)) "
                                               "THEN 1 ELSE 0 END")
                                    .arg(QString::fromLatin1(x.toUtf8().toHex()), QString::fromLatin1(y.toUtf8().toHex()));
            return raw.value(sql).toInt();
        };
        QCOMPARE(sign(compareLoweredTitles(a, b)), sqliteSign(a, b));
        // The swapped call catches a comparison that is right in one direction only, which a sort
        // cannot work with.
        QCOMPARE(sign(compareLoweredTitles(b, a)), sqliteSign(b, a));
    }

    void trackRowsReadBack()
    {
        // Disc 0 counts as disc 1: /d1 and /d3 follow /d2 by track number and come before /d4 on
        // disc 2, and /d1 reads back with disc number 1. Names are given out of alphabetical
        // order, so the checks show that they keep the order they were stored in.
        insert({{.uri = "/d1", .title = "Two", .album = "Disc", .artists = {"Wren", "Kestrel"}, .genres = {"b", "a"}, .disc = 0, .number = 2},
                {.uri = "/d2", .title = "One", .album = "Disc", .artists = {"Kestrel", "AC\\/\\/\\/\\/\\/DC"}, .disc = 1, .number = 1},
                {.uri = "/d3", .title = "Three", .album = "Disc", .disc = 0, .number = 3},
                {.uri = "/d4", .title = "Four", .album = "Disc", .disc = 2, .number = 1}});
        const auto tracks = testsupport::waitFor(m_db->selectTracksFromAlbum(Album("Disc", "", 0, {}), {AlbumGroupingParameter::album}));
        QCOMPARE(uris(tracks), QStringList({"/d2", "/d1", "/d3", "/d4"}));
        QCOMPARE(tracks[1].discNumber(), qint64(1));
        QCOMPARE(tracks[1].artists(), QStringList({"Wren", "Kestrel"}));
        QCOMPARE(tracks[1].genres(), QStringList({"b", "a"}));
        QCOMPARE(tracks[0].artists(), QStringList({"Kestrel", "AC\\/\\/\\/\\/\\/DC"}));
        QCOMPARE(tracks[2].artists(), QStringList());
        QCOMPARE(tracks[1].id(), QString());
        QCOMPARE(tracks[1].lyrics(), QStringLiteral("words"));
        QCOMPARE(tracks[1].albumLength(), qint64(10));
        QCOMPARE(tracks[1].bitrate(), qint64(320));
        // The whole-library read assembles names the same way.
        const auto all = testsupport::waitFor(m_db->selectTracks(true, true, false, false));
        // By title the order is Four, One, Three, Two. So index 1 is /d2 and index 3 is /d1,
        // matched below against the copies read through the album.
        QCOMPARE(uris(all), QStringList({"/d4", "/d2", "/d3", "/d1"}));
        QCOMPARE(all[1].artists(), tracks[0].artists());
        QCOMPARE(all[3], tracks[1]);
    }

    void albumOrder_data()
    {
        QTest::addColumn<int>("sortType");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("album asc") << int(AlbumSortType::album) << true << QStringList({"apple", "Banana", "cherry", ""});
        QTest::newRow("album desc") << int(AlbumSortType::album) << false << QStringList({"cherry", "Banana", "apple", ""});
        // The named albums here share the album artist A, so the album name decides, and it
        // follows the descending direction too.
        QTest::newRow("album artist") << int(AlbumSortType::albumArtist) << false << QStringList({"cherry", "Banana", "apple", ""});
        QTest::newRow("year asc") << int(AlbumSortType::year) << true << QStringList({"cherry", "Banana", "apple", ""});
        QTest::newRow("year desc") << int(AlbumSortType::year) << false << QStringList({"Banana", "cherry", "apple", ""});
        QTest::newRow("timestamp asc") << int(AlbumSortType::timestamp) << true << QStringList({"Banana", "apple", "cherry", ""});
        QTest::newRow("timestamp desc") << int(AlbumSortType::timestamp) << false << QStringList({"cherry", "apple", "Banana", ""});
    }
    void albumOrder()
    {
        QFETCH(int, sortType);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        // Two tracks lack an album and differ in artist and year; they must still form a single
        // nameless album, with year 0 and the epoch as time stamp. It comes last in each order,
        // and its page lists both tracks, yet it has no first address.
        insert({{.uri = "/1", .title = "1", .album = "cherry", .albumArtist = "A", .year = 1990, .seconds = 300},
                {.uri = "/2", .title = "2", .album = "apple", .albumArtist = "A", .year = 0, .seconds = 200},
                {.uri = "/3", .title = "3", .album = "", .albumArtist = "A", .year = 1980, .seconds = 400},
                {.uri = "/4", .title = "4", .album = "", .albumArtist = "B", .year = 1970, .seconds = 500},
                {.uri = "/5", .title = "5", .album = "Banana", .albumArtist = "A", .year = 2005, .seconds = 100}});
        const auto albums = testsupport::waitFor(m_db->selectAlbums(enumFromIndex<AlbumSortType>(sortType), ascending, {}));
        QCOMPARE(names(albums, [](const Album &a) { return a.album(); }), expected);
        const Album nameless = albums.last();
        QCOMPARE(nameless, Album("", "", 0, QDateTime::fromMSecsSinceEpoch(0)));
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracksFromAlbum(nameless, {}))), QStringList({"/3", "/4"}));
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromAlbum(nameless, {})), std::nullopt);
    }

    void albumGrouping_data()
    {
        using P = AlbumGroupingParameter;
        QTest::addColumn<AlbumGroupingParameters>("grouping");
        QTest::addColumn<QStringList>("expected");
        // An empty set of parameters groups by all three: the two tracks of Band One differ in
        // year and stay apart.
        QTest::newRow("all three") << AlbumGroupingParameters{}
                                   << QStringList({"Wings/Band/Two/2001", "Wings/Band One/2001", "Wings/Band One/2003"});
        // Without the year, /2 and /3 become one album of Band One, which shows 2003, the year of
        // the later one.
        QTest::newRow("without year") << AlbumGroupingParameters{P::album, P::albumArtist}
                                      << QStringList({"Wings/Band/Two/2001", "Wings/Band One/2003"});
        QTest::newRow("without album artist") << AlbumGroupingParameters{P::album, P::year}
                                              << QStringList({"Wings/Band/Two/2001", "Wings/Band One/2003"});
        // All three tracks merge: the artist Band/Two comes from /1, which was stored first, and
        // the year 2003 from /3.
        QTest::newRow("album alone") << AlbumGroupingParameters{P::album} << QStringList({"Wings/Band/Two/2003"});
    }
    void albumGrouping()
    {
        QFETCH(AlbumGroupingParameters, grouping);
        QFETCH(QStringList, expected);
        // Albums of one name sort by their latest time stamp; grouped across
        // album artists, an album shows that of its first stored track.
        insert({{.uri = "/1", .title = "1", .album = "Wings", .albumArtist = "Band/Two", .year = 2001, .seconds = 10},
                {.uri = "/2", .title = "2", .album = "Wings", .albumArtist = "Band One", .year = 2001, .seconds = 20},
                {.uri = "/3", .title = "3", .album = "Wings", .albumArtist = "Band One", .year = 2003, .seconds = 30}});
        QStringList got = albumTexts(testsupport::waitFor(m_db->selectAlbums(true, grouping)));
        QCOMPARE(got, expected);
    }

    void albumArtistWithSeparatorStaysWhole()
    {
        // The name contains a run of \/ that must not be taken for a boundary when tracks are
        // combined. Its track is stored first, so the merged album has to show this artist whole,
        // and not Other.
        const QString name = QStringLiteral("AC\\/\\/\\/\\/\\/DC");
        insert({{.uri = "/1", .title = "1", .album = "Power", .albumArtist = name, .year = 1990},
                {.uri = "/2", .title = "2", .album = "Power", .albumArtist = "Other", .year = 1990}});
        const auto albums = testsupport::waitFor(m_db->selectAlbums(true, {AlbumGroupingParameter::album}));
        QCOMPARE(albums.size(), 1);
        QCOMPARE(albums.first().albumArtist(), name);
        QCOMPARE(albums.first().timestamp(), QDateTime::fromSecsSinceEpoch(1600000000));
    }

    void artistsAndGenres_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("byTimestamp");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("genres");
        QTest::newRow("name asc") << true << false << QStringList({"apple", "Banana", "cherry", ""})
                                  << QStringList({"Ambient", "jazz", "Rock", ""});
        QTest::newRow("name desc") << false << false << QStringList({"cherry", "Banana", "apple", ""})
                                   << QStringList({"Rock", "jazz", "Ambient", ""});
        QTest::newRow("timestamp asc") << true << true << QStringList({"Banana", "apple", "cherry", ""})
                                       << QStringList({"Rock", "jazz", "Ambient", ""});
        QTest::newRow("timestamp desc") << false << true << QStringList({"cherry", "apple", "Banana", ""})
                                        << QStringList({"Ambient", "jazz", "Rock", ""});
    }
    void artistsAndGenres()
    {
        QFETCH(bool, ascending);
        QFETCH(bool, byTimestamp);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, genres);
        // /3 has no artist or genre rows, while /4 has rows with an empty name. Together they give
        // a single nameless entry at the end of each list, although the 500 of /4 is the highest
        // time stamp. The nameless pages checked below list /3 alone.
        insert({{.uri = "/1", .title = "1", .artists = {"cherry"}, .genres = {"Ambient"}, .seconds = 300},
                {.uri = "/2", .title = "2", .artists = {"apple"}, .genres = {"jazz"}, .seconds = 200},
                {.uri = "/3", .title = "3", .artists = {}, .genres = {}, .seconds = 400},
                {.uri = "/4", .title = "4", .artists = {""}, .genres = {""}, .seconds = 500},
                {.uri = "/5", .title = "5", .artists = {"Banana"}, .genres = {"Rock"}, .seconds = 100}});
        const auto artistList = testsupport::waitFor(
            m_db->selectArtists(byTimestamp ? ArtistSortType::timestamp : ArtistSortType::artist, ascending));
        QCOMPARE(names(artistList, [](const Artist &a) { return a.artist(); }), artists);
        QCOMPARE(artistList.last().timestamp(), QDateTime::fromMSecsSinceEpoch(0));
        const QHash<QString, qint64> latest = {{"apple", 200}, {"Banana", 100}, {"cherry", 300}};
        QCOMPARE(artistList.first().timestamp(), QDateTime::fromSecsSinceEpoch(latest.value(artistList.first().artist())));
        const auto genreList = testsupport::waitFor(
            m_db->selectGenres(byTimestamp ? GenreSortType::timestamp : GenreSortType::genre, ascending));
        QCOMPARE(names(genreList, [](const Genre &g) { return g.genre(); }), genres);
        // The nameless artist's page lists the tracks without artist rows.
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracksFromArtist(artistList.last()))), QStringList({"/3"}));
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracksFromGenre(genreList.last()))), QStringList({"/3"}));
        // The nameless artist has no first address to look up, even though its page lists a track.
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromArtist(artistList.last())), std::nullopt);
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromGenre(Genre("jazz", {}))), std::optional<QString>("/2"));
    }

    void pagesOfNamedItems()
    {
        insert({{.uri = "/1", .title = "b", .album = "Zeta", .albumArtist = "Z", .year = 2000, .artists = {"Wren"}, .genres = {"Rock"}},
                {.uri = "/2", .title = "a", .album = "Alpha", .albumArtist = "A", .year = 1999, .artists = {"Wren", "Finch"}},
                {.uri = "/3", .title = "c", .album = "Alpha", .albumArtist = "A", .year = 1999, .artists = {"Finch"}, .genres = {"Rock"}}});
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracksFromArtist(Artist("Wren", {})))), QStringList({"/2", "/1"}));
        // Track c comes before b: its album Alpha sorts before Zeta, so the album counts before
        // the title.
        QCOMPARE(uris(testsupport::waitFor(m_db->selectTracksFromGenre(Genre("Rock", {})))), QStringList({"/3", "/1"}));
        QCOMPARE(albumTexts(testsupport::waitFor(m_db->selectAlbumsFromArtist(Artist("Wren", {}), {}))),
                 QStringList({"Alpha/A/1999", "Zeta/Z/2000"}));
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromAlbum(Album("Zeta", "Z", 2000, {}), {})), std::optional<QString>("/1"));
        // With the default grouping the album artist is part of the match, so Y finds nothing.
        // Grouped by name alone, the next call ignores both the artist Y and the year 1.
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromAlbum(Album("Zeta", "Y", 2000, {}), {})), std::nullopt);
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromAlbum(Album("Zeta", "Y", 1, {}), {AlbumGroupingParameter::album})),
                 std::optional<QString>("/1"));
        // /2 and /3 both belong to Finch; the test asks for an address without fixing which.
        QCOMPARE(testsupport::waitFor(m_db->selectFirstUriFromArtist(Artist("Finch", {}))).has_value(), true);
    }

    void lookUps()
    {
        const Track a = track({.uri = "/a.mp3", .title = "Kestrel", .artists = {"Wren"}});
        testsupport::waitFor(m_db->insertTrack(a));
        const QString hash = HashEncoder::trackToHash(a);
        QCOMPARE(testsupport::waitFor(m_db->selectHashByUri("/a.mp3")), std::optional<QString>(hash));
        QCOMPARE(testsupport::waitFor(m_db->selectHashByUri("/b.mp3")), std::nullopt);
        QCOMPARE(testsupport::waitFor(m_db->selectTrackByHash(hash))->uri(), QStringLiteral("/a.mp3"));
        QCOMPARE(testsupport::waitFor(m_db->selectTrackByHash("no such hash")), std::nullopt);
        QVERIFY(testsupport::waitFor(m_db->contains("/a.mp3")));
        // Addresses are matched with exact case, unlike artist and genre names.
        QVERIFY(!testsupport::waitFor(m_db->contains("/A.mp3")));
        // Values are bound, never pasted into the statement.
        QVERIFY(!testsupport::waitFor(m_db->contains("' OR 1=1 --")));
        QCOMPARE(testsupport::waitFor(m_db->selectTracksFromArtist(Artist("x') OR 1=1 --", {}))), QList<Track>());
    }
};

// A QCoreApplication is enough, as the tests need an event loop but no windows. The moc file
// included after it is needed because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryDatabase)
#include "tst_library_database.moc"
