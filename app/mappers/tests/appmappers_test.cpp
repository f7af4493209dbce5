/*
 * Checks the mappers and text helpers with Qt Test, using values built in memory. A slot whose
 * name ends in _data supplies the rows for the slot of the same name, which runs once per row and
 * reads them with QFETCH. The largest test stores a play queue as text and reads it back, checking
 * both its contents and which strings share storage with the library.
 */
#include "app/mappers/file_mappers.h"
#include "app/mappers/playable_extensions.h"
#include "app/mappers/playlist_entry_mappers.h"
#include "app/mappers/string_extensions.h"
#include "app/mappers/track_mappers.h"
#include "app/models/playback_state.h"

#include <QJsonDocument>
#include <QTest>

class AppMappersTest : public QObject
{
    Q_OBJECT

private slots:
    void ellipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("128") << QString(128, 'a') << QString(128, 'a');
        // One character over the limit: 125 kept characters and three dots, 128 in all.
        QTest::newRow("129") << QString(129, 'b') << QString(125, 'b') + "...";
        // Counted in UTF-16 code units: 64 surrogate pairs are 128 units.
        const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5");
        // The helper steps over each surrogate pair as one character, so it runs out after 64 of
        // them, before reaching 128, and the text comes back whole.
        QTest::newRow("128 units of pairs") << pair.repeated(64) << pair.repeated(64);
    }
    void ellipsis()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StringExtensions::ellipsis(text), expected);
    }

    void nullIfBlank()
    {
        // Blankness is judged on a trimmed copy, but the original comes back with its spaces.
        QCOMPARE(StringExtensions::nullIfBlank(" a "), std::optional<QString>(" a "));
        QCOMPARE(StringExtensions::nullIfBlank("   \t\n"), std::nullopt);
        QCOMPARE(StringExtensions::nullIfBlank(""), std::nullopt);
    }

    void playableExtensions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("entryTitle");
        QTest::addColumn<QString>("query");
        // The two texts treat an empty title differently: the entry title leaves it out with its
        // bullet, while the query keeps the joining space and takes only the first artist, hence "
        // A".
        QTest::newRow("artists only") << "" << QStringList{"A", "B"} << "A, B" << " A";
        QTest::newRow("title only") << "T" << QStringList{} << "T" << "T";
        QTest::newRow("both") << "T" << QStringList{"A", "B"} << "T • A, B" << "T A";
        QTest::newRow("neither") << "" << QStringList{} << "" << "";
    }
    void playableExtensions()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, entryTitle);
        QFETCH(QString, query);
        const Playable playable{.uri = "u", .title = title, .subtitle = artists, .description = {}};
        QCOMPARE(PlayableExtensions::playlistEntryTitle(playable), entryTitle);
        QCOMPARE(PlayableExtensions::lyricsGetQuery(playable), query);
        QCOMPARE(PlayableExtensions::displaySubtitle(playable), artists.join(", "));
    }

    void trackToPlayable_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<QStringList>("description");
        // The description is expected to hold the album, then the year as text. An empty album and
        // a year of 0 count as unknown and leave no entry.
        QTest::newRow("album and year") << "Fixture Album" << qint64(2021) << QStringList{"Fixture Album", "2021"};
        QTest::newRow("album only") << "Fixture Album" << qint64(0) << QStringList{"Fixture Album"};
        QTest::newRow("year only") << "" << qint64(1999) << QStringList{"1999"};
        QTest::newRow("neither") << "" << qint64(0) << QStringList{};
    }
    void trackToPlayable()
    {
        QFETCH(QString, album);
        QFETCH(qint64, year);
        QFETCH(QStringList, description);
        medialibrary::Track::Fields fields;
        fields.uri = "/music/a.flac";
        fields.title = "Tone flac";
        fields.album = album;
        fields.year = year;
        // Deliberately not in alphabetical order, so the comparison below would fail if the mapper
        // sorted the artists.
        fields.artists = {"Second Artist", "First Artist"};
        const Playable playable = TrackMappers::toPlayable(medialibrary::Track(fields));
        QCOMPARE(playable.uri, "/music/a.flac");
        QCOMPARE(playable.title, "Tone flac");
        QCOMPARE(playable.subtitle, (QStringList{"Second Artist", "First Artist"}));
        QCOMPARE(playable.description, description);
    }

    // A stored queue read with the library's texts: an item of the library
    // holds its track's own texts (the same storage, not a copy), and so do
    // the equal texts of an item whose track changed since; an item from
    // outside the library holds texts of its own. The queue reads the same.
    void queueReadWithLibraryTexts()
    {
        auto track = [](int n, const QString &album) {
            medialibrary::Track::Fields fields;
            fields.uri = QStringLiteral("/music/%1.flac").arg(n);
            fields.title = QStringLiteral("Track %1").arg(n);
            fields.album = album;
            fields.year = 2001;
            fields.artists = {QStringLiteral("Artist %1").arg(n)};
            return medialibrary::Track(fields);
        };
        // Tracks 1, 2 and 4 have equal albums and years, but their strings are built separately. A
        // description list shared between rows 0 and 3 therefore cannot come from how these tracks
        // were made.
        const QList<medialibrary::Track> library{track(1, "A"), track(2, "A"), track(3, "B"), track(4, "A")};
        // Keeps the address of track 3 but not its title, like an item stored before the track was
        // renamed.
        Playable retitled = TrackMappers::toPlayable(library[2]);
        retitled.title = QStringLiteral("Old title");
        const Playable outside{QStringLiteral("https://radio.example/live"), QStringLiteral("live"),
                               {QStringLiteral("Someone")}, {}};
        const PlaybackState state{.playables = {TrackMappers::toPlayable(library[0]), retitled, outside,
                                                TrackMappers::toPlayable(library[3])}};
        const PlayableTexts texts = TrackMappers::libraryTexts(library);
        const std::optional<PlaybackState> read = PlaybackState::fromStoredText(state.toJsonText(), &texts);
        QVERIFY(read);
        // Contents come first: sharing storage must not change what the queue says.
        QCOMPARE(*read, state);
        const QList<Playable> &items = read->playables;
        for (const auto &[row, own] : {std::pair{0, library[0]}, std::pair{3, library[3]}}) {
            // Compares buffer addresses, not characters, so an equal copy of the text would fail.
            QCOMPARE(items[row].uri.constData(), own.uri().constData());
            QCOMPARE(items[row].title.constData(), own.title().constData());
            QVERIFY(items[row].subtitle.isSharedWith(own.artists()));
        }
        // One album, one year: one description list.
        QVERIFY(items[3].description.isSharedWith(items[0].description));
        // Sharing is decided text by text: the address still matches track 3 and uses its storage,
        // while the title on the next line keeps the stored wording.
        QCOMPARE(items[1].uri.constData(), library[2].uri().constData());
        QVERIFY(items[1].title != library[2].title());
        QVERIFY(items[2].uri.constData() != nullptr);
        // Without the library's texts: copies of its own.
        const std::optional<PlaybackState> alone = PlaybackState::fromStoredText(state.toJsonText());
        QVERIFY(alone);
        QCOMPARE(*alone, state);
        QVERIFY(alone->playables[0].uri.constData() != library[0].uri().constData());
    }

    void playlistEntryImageKey()
    {
        medialibrary::PlaylistEntry entry;
        entry.uri = "https://radio.example/live";
        QCOMPARE(PlaylistEntryMappers::toImageKey(entry), "_PlaylistEntry-https://radio.example/live-null");
        // Clearing the address and setting the hash turns the same entry into the opposite case,
        // so each half of the key is seen once as "null".
        entry.uri.reset();
        entry.hash = "abc";
        QCOMPARE(PlaylistEntryMappers::toImageKey(entry), "_PlaylistEntry-null-abc");
    }

    void fileToPlayable()
    {
        // The "." segment has to vanish from the address, and the title is the bare file name.
        const Playable playable = FileMappers::toPlayable("/music/./x.mp3");
        QCOMPARE(playable.uri, "/music/x.mp3");
        QCOMPARE(playable.title, "x.mp3");
        QVERIFY(playable.subtitle.isEmpty());
        QVERIFY(playable.description.isEmpty());
        // Covers a doubled slash, a folder cancelled by ".." and a trailing slash in one path.
        QCOMPARE(FileMappers::toPlayable("/music//a/../b.flac/").uri, "/music/b.flac");
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file, and it has to come after the class.
QTEST_GUILESS_MAIN(AppMappersTest)
#include "appmappers_test.moc"
