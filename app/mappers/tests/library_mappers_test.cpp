/*
 * Checks how a file path or a playlist entry becomes a Playable, with and without a matching track
 * in the library. Before each test, init builds a library in a new temporary directory, inserts
 * two tracks and populates it, so tests do not see each other's data. The tests then hand a path
 * or an entry to a mapper, together with the library or its database, and compare the complete
 * result.
 */
#include "app/mappers/library_mappers.h"

#include "medialibrary/library/tests/tag_reading_library.h"

#include <QTemporaryDir>
#include <QTest>

#include "testing/wait_for.h"

using medialibrary::FileSystemMediaLibraryOptions;
using medialibrary::PlaylistEntry;
using medialibrary::Track;
using medialibrary::testing::TagReadingLibrary;

namespace {

Track makeTrack(const QString &uri, const QString &title, const QString &album, qint64 year, const QStringList &artists)
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.album = album;
    fields.year = year;
    fields.artists = artists;
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000);
    return Track(fields);
}

} // namespace

class LibraryMappersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TagReadingLibrary> m_library;

private slots:
    void init()
    {
        // The cache lives in this directory, so it is created before the library and removed after
        // it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        FileSystemMediaLibraryOptions options;
        options.cache = m_dir->path();
        m_library = std::make_unique<TagReadingLibrary>(options, 1);
        testsupport::waitFor(m_library->database().insertTracks({
            makeTrack("/music/a.flac", "Song A", "Album", 2001, {"Second", "First"}),
            makeTrack("/music/b.mp3", "Song B", "", 0, {}),
        }));
        // The tracks are inserted first, and waitFor ends that step before populate starts.
        testsupport::waitFor(m_library->populate());
    }
    void cleanup()
    {
        // Disposal is waited for while the library still exists; only then are the library and its
        // directory destroyed.
        testsupport::waitFor(m_library->dispose());
        m_library.reset();
        m_dir.reset();
    }

    void fileInTheLibrary()
    {
        // Found under another spelling of the same path.
        const Playable playable = FileMappers::toPlayable("/music/./x/../a.flac", *m_library);
        QCOMPARE(playable, (Playable{"/music/a.flac", "Song A", {"Second", "First"}, {"Album", "2001"}}));
    }

    void fileOutsideTheLibrary()
    {
        const Playable playable = FileMappers::toPlayable("/other//c.ogg", *m_library);
        // With no track to draw on, the file name serves as title, and the double slash is reduced
        // to one.
        QCOMPARE(playable, (Playable{"/other/c.ogg", "c.ogg", {}, {}}));
    }

    void playlistEntries()
    {
        const std::optional<QString> hash = testsupport::waitFor(m_library->database().selectHashByUri("/music/a.flac"));
        QVERIFY(hash);
        auto &database = m_library->database();

        PlaylistEntry byHash;
        byHash.hash = *hash;
        // The entry has no uri, so the hash finds the track, whose own title wins over this one.
        byHash.title = "stale title";
        QCOMPARE(testsupport::waitFor(PlaylistEntryMappers::toPlayable(byHash, database)),
                 std::optional<Playable>(Playable{"/music/a.flac", "Song A", {"Second", "First"}, {"Album", "2001"}}));

        PlaylistEntry gone;
        gone.hash = "no such hash";
        // A uri does not rescue an entry whose hash is unknown: the result is nullopt.
        gone.uri = "/music/gone.flac";
        QCOMPARE(testsupport::waitFor(PlaylistEntryMappers::toPlayable(gone, database)), std::nullopt);

        PlaylistEntry byAddress;
        byAddress.uri = "https://radio.example/live";
        byAddress.title = "Live";
        QCOMPARE(testsupport::waitFor(PlaylistEntryMappers::toPlayable(byAddress, database)),
                 std::optional<Playable>(Playable{"https://radio.example/live", "Live", {}, {}}));

        // Neither hash nor uri: nothing to play.
        QCOMPARE(testsupport::waitFor(PlaylistEntryMappers::toPlayable(PlaylistEntry{}, database)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(LibraryMappersTest)
#include "library_mappers_test.moc"
