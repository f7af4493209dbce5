// The tracks table's and the search screen's logic over a real library
// (SQLite in a temporary folder) and real settings.

#include "app/core/configuration/configuration.h"
#include "app/state/selection.h"
#include "app/ui/media_library/search/search_results_model.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/media_library/tracks/tracks_model.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

using medialibrary::Track;

namespace {

// Uri, year, track number and genre are derived from i, so a test can work out what it should read
// back: i = 1 gives /music/000001.flac, 1991, track 2 and "Style 1". An empty album or artist
// falls back to "Record i % 7" or "Singer i % 3". Callers give each track of a library its own i,
// which keeps the uris distinct.
Track makeTrack(int i, const QString &title, const QString &album = {}, const QString &artist = {})
{
    Track::Fields fields;
    fields.uri = QStringLiteral("/music/%1.flac").arg(i, 6, 10, QLatin1Char('0'));
    fields.title = title;
    fields.album = album.isEmpty() ? QStringLiteral("Record %1").arg(i % 7) : album;
    fields.albumArtist = QStringLiteral("Band");
    fields.year = 1990 + i % 20;
    fields.trackNumber = i % 12 + 1;
    fields.artists = {artist.isEmpty() ? QStringLiteral("Singer %1").arg(i % 3) : artist};
    fields.genres = {QStringLiteral("Style %1").arg(i % 4)};
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + i);
    return Track(fields);
}

// The library is filled and loaded when the constructor returns. The destructor waits for
// dispose() while both members still exist; dir is declared first and so destroyed last, which
// keeps the folder in place as long as the library lives.
struct LibraryFixture
{
    QTemporaryDir dir;
    std::unique_ptr<medialibrary::testing::TagReadingLibrary> library;

    explicit LibraryFixture(const QList<Track> &tracks)
    {
        medialibrary::FileSystemMediaLibraryOptions options;
        options.cache = dir.filePath(QStringLiteral("cache"));
        QDir().mkpath(options.cache);
        library = std::make_unique<medialibrary::testing::TagReadingLibrary>(options, 1);
        // The rows go straight into the database, so no files have to exist under /music.
        // populate() has to come second, since it loads what the database holds by then.
        if (!tracks.isEmpty())
            testsupport::waitFor(library->database().insertTracks(tracks));
        testsupport::waitFor(library->populate());
    }
    ~LibraryFixture() { testsupport::waitFor(library->dispose()); }
};

struct SettingsFixture
{
    QTemporaryDir dir;
    std::unique_ptr<Configuration> configuration;

    SettingsFixture()
    {
        configuration = std::make_unique<Configuration>(dir.path());
        testsupport::waitFor(configuration->refresh());
    }
    // The widths as a fresh store reads them back from the database.
    QList<double> storedWidths() const
    {
        // A second Configuration on the same folder shares no memory with the first one, so it
        // shows what has really been written.
        Configuration reader(dir.path());
        testsupport::waitFor(reader.refresh());
        return reader.desktopMediaLibraryTracksScreenColumnWidths();
    }
};

// Padding to three digits makes the titles sort as text in the order of their numbers:
// numbered(30, "Song") runs from "Song 000" to "Song 029". The title must not contain a place
// marker such as %1, since the second arg() would fill that one.
QList<Track> numbered(int count, const QString &title)
{
    QList<Track> tracks;
    for (int i = 0; i < count; ++i)
        tracks.append(makeTrack(i, QStringLiteral("%1 %2").arg(title).arg(i, 3, 10, QLatin1Char('0'))));
    return tracks;
}

} // namespace

// A slot with a matching _data slot runs once for every row added there. Libraries and settings
// are built anew by the tests that need them, but Selection and Router are singletons shared by
// the whole run.
class TstLibraryScreens : public QObject
{
    Q_OBJECT

private slots:
    void columnWidths_data();
    void columnWidths();
    void widthsSaveDebounced();
    void widthsSaveDroppedWithTheTab();
    void initialWidthsReadTheSetting();

    void tracksModelRoles();
    void tracksModelSelectionAndMenu();
    void tracksModelResetsOnlyOnNewSnapshot();

    void sortKeyFollowsTheTrackSortOnly();

    void rowTap_data();
    void rowTap();

    void searchLimits_data();
    void searchLimits();
    void searchIgnoresCase();
    void searchEmptyQueryAndNoMatch();
    void staleSearchDropped();
    void showAllListsEveryMatch();
};

// The expected result is either the stored list untouched or five shares in the ratio 5 : 4 : 3 :
// 3 : 2, which add up to 17.
void TstLibraryScreens::columnWidths_data()
{
    QTest::addColumn<QList<double>>("stored");
    QTest::addColumn<double>("window");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<double>("minimumYear");

    // The width left for the columns in a window of 1024, that is 104 less.
    const double w = 920;
    const QList<double> computed{w * 5 / 17, w * 4 / 17, w * 3 / 17, w * 3 / 17, w * 2 / 17};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The lowest width that is shared out: a window of 100, or one that is not a number, still
    // gives columns adding up to 240.
    const double m = 240;
    const QList<double> narrow{m * 5 / 17, m * 4 / 17, m * 3 / 17, m * 3 / 17, m * 2 / 17};

    // From here to "below 48" the stored list has the wrong count, a value that is not finite or
    // one under 48. One bad value discards the whole list, and the widths are computed from the
    // window instead.
    QTest::newRow("empty") << QList<double>{} << 1024.0 << computed << 0.0;
    QTest::newRow("four") << QList<double>{100, 100, 100, 100} << 1024.0 << computed << 0.0;
    QTest::newRow("six") << QList<double>{100, 100, 100, 100, 100, 100} << 1024.0 << computed << 0.0;
    QTest::newRow("nan") << QList<double>{100, nan, 100, 100, 100} << 1024.0 << computed << 0.0;
    QTest::newRow("infinite") << QList<double>{100, 100, inf, 100, 100} << 1024.0 << computed << 0.0;
    QTest::newRow("negative") << QList<double>{100, 100, 100, -5, 100} << 1024.0 << computed << 0.0;
    QTest::newRow("zero") << QList<double>{100, 100, 100, 100, 0} << 1024.0 << computed << 0.0;
    QTest::newRow("below 48") << QList<double>{100, 47.9, 100, 100, 100} << 1024.0 << computed << 0.0;
    // 48 is accepted while 47.9 above is not, so the lower bound is inclusive.
    QTest::newRow("valid as stored") << QList<double>{300, 200, 48, 150, 60} << 1024.0
                                     << QList<double>{300, 200, 48, 150, 60} << 0.0;
    // These widths add up to 758 and still come back unscaled for a window of 200.
    QTest::newRow("valid, any window") << QList<double>{300, 200, 48, 150, 60} << 200.0
                                       << QList<double>{300, 200, 48, 150, 60} << 0.0;
    QTest::newRow("tiny window") << QList<double>{} << 100.0 << narrow << 0.0;
    QTest::newRow("window nan") << QList<double>{} << nan << narrow << 0.0;
    // The year column's text needs more than its share: the others give way.
    const double y = 130;
    // The year's share would be 920 * 2 / 17 = 108.2, less than the 130 it needs. It gets 130 and
    // the remaining 790 is split 5 : 4 : 3 : 3, a sum of 15, so the first column becomes 263.3.
    const double r = w - y;
    QTest::newRow("year widened") << QList<double>{} << 1024.0
                                  << QList<double>{r * 5 / 15, r * 4 / 15, r * 3 / 15, r * 3 / 15, y} << y;
    QTest::newRow("year fits its share") << QList<double>{} << 1024.0 << computed << 100.0;
    // 500 is more than the whole 240, so the year column stops at half, 120, and the others share
    // the rest as 40, 32, 24 and 24. Computed widths may thus fall below the 48 demanded of stored
    // ones.
    QTest::newRow("year at most half") << QList<double>{} << 100.0
                                       << QList<double>{m / 2 * 5 / 15, m / 2 * 4 / 15, m / 2 * 3 / 15, m / 2 * 3 / 15, m / 2}
                                       << 500.0;
    // A usable stored list wins over the minimum too: the year column stays at 60.
    QTest::newRow("year stored") << QList<double>{300, 200, 48, 150, 60} << 1024.0
                                 << QList<double>{300, 200, 48, 150, 60} << 130.0;
}

void TstLibraryScreens::columnWidths()
{
    QFETCH(QList<double>, stored);
    QFETCH(double, window);
    QFETCH(QList<double>, expected);
    QFETCH(double, minimumYear);
    const QList<double> widths = tracks_table::columnWidths(stored, window, minimumYear);
    // Checked before the loop, since QCOMPARE leaves the function on failure and a shorter list
    // would otherwise be indexed past its end.
    QCOMPARE(widths.size(), 5);
    for (int i = 0; i < 5; ++i)
        QVERIFY2(std::abs(widths[i] - expected[i]) < 1e-9, qPrintable(QString::number(widths[i])));
    // The expected values above are themselves calculated, so one row is also held against numbers
    // written out.
    if (QByteArray(QTest::currentDataTag()) == "empty") {
        // 1024 wide: 270.6, 216.5, 162.4, 162.4, 108.2 (one decimal).
        const QList<double> rounded{270.6, 216.5, 162.4, 162.4, 108.2};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(std::round(widths[i] * 10) / 10, rounded[i]);
    }
}

// Three reports arrive about 300 ms apart and just the last may be saved. The store is read about
// 1100 ms after the first report but 500 ms after the last, so a one second delay that later
// reports did not restart would already have written something.
void TstLibraryScreens::widthsSaveDebounced()
{
    SettingsFixture settings;
    TracksColumnWidthsSaver saver;
    saver.setConfiguration(settings.configuration.get());
    saver.report(QList<double>{100, 100, 100, 100, 100});
    QTest::qWait(300);
    saver.report(QList<double>{200, 100, 100, 100, 100});
    QTest::qWait(300);
    saver.report(QList<double>{300, 120, 110, 100, 90});
    QVERIFY(saver.pending());
    // Within the second after the last report nothing is written yet.
    QTest::qWait(500);
    QCOMPARE(settings.storedWidths(), QList<double>{});
    // pending() may turn false before the write is through, so the value in memory and the one in
    // the database are polled as well.
    QTRY_VERIFY(!saver.pending());
    QTRY_COMPARE(settings.configuration->desktopMediaLibraryTracksScreenColumnWidths(),
                 (QList<double>{300, 120, 110, 100, 90}));
    QTRY_COMPARE(settings.storedWidths(), (QList<double>{300, 120, 110, 100, 90}));
}

// A report still waiting for its delay is dropped when the saver goes away, be it by its
// destructor or by dispose().
void TstLibraryScreens::widthsSaveDroppedWithTheTab()
{
    SettingsFixture settings;
    {
        TracksColumnWidthsSaver saver;
        saver.setConfiguration(settings.configuration.get());
        saver.report(QList<double>{300, 120, 110, 100, 90});
        QTest::qWait(200);
    }
    // This saver lives to the end of the test, so its save has to be stopped by dispose(). The 310
    // tells its list from the first saver's, should one of them turn up in the store.
    TracksColumnWidthsSaver disposed;
    disposed.setConfiguration(settings.configuration.get());
    disposed.report(QList<double>{310, 120, 110, 100, 90});
    disposed.dispose();
    // Longer than the one second delay, so a save that was not cancelled would have happened by
    // now.
    QTest::qWait(1500);
    QCOMPARE(settings.storedWidths(), QList<double>{});
}

// Without stored widths they are computed from the window; once the setting holds a valid list,
// that one is returned. The same saver sees the change, so it does not keep its first answer.
void TstLibraryScreens::initialWidthsReadTheSetting()
{
    SettingsFixture settings;
    TracksColumnWidthsSaver saver;
    saver.setConfiguration(settings.configuration.get());
    QCOMPARE(saver.initialWidths(1024).size(), 5);
    QCOMPARE(saver.initialWidths(1024).first().toDouble(), 920.0 * 5 / 17);
    ConfigurationChanges changes;
    changes.desktopMediaLibraryTracksScreenColumnWidths = QList<double>{300, 120, 110, 100, 90};
    testsupport::waitFor(settings.configuration->set(changes));
    QCOMPARE(saver.initialWidths(1024), (QVariantList{300.0, 120.0, 110.0, 100.0, 90.0}));
}

void TstLibraryScreens::tracksModelRoles()
{
    LibraryFixture fixture({makeTrack(1, QStringLiteral("<b>Bold</b>"), QStringLiteral("Album A"),
                                      QStringLiteral("Artist A")),
                            makeTrack(2, QStringLiteral("Another"))});
    TracksModel model;
    // Fails the test when the model's signals, indexes or row counts contradict one another. It is
    // attached before setLibrary() so that it watches the model being filled.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLibrary(fixture.library.get());
    QCOMPARE(model.rowCount(), 2);
    const auto roles = model.roleNames();
    for (const char *name : {"title", "artists", "album", "genres", "year", "uri", "coverId"})
        QVERIFY2(roles.values().contains(name), name);
    // The library's own order (titles ascending): "<b>Bold</b>" sorts first.
    const QModelIndex first = model.index(0);
    QCOMPARE(first.data(TracksModel::TitleRole).toString(), QStringLiteral("<b>Bold</b>"));
    QCOMPARE(first.data(TracksModel::ArtistsRole).toStringList(), QStringList{QStringLiteral("Artist A")});
    QCOMPARE(first.data(TracksModel::AlbumRole).toString(), QStringLiteral("Album A"));
    QCOMPARE(first.data(TracksModel::GenresRole).toStringList(), QStringList{QStringLiteral("Style 1")});
    QCOMPARE(first.data(TracksModel::YearRole).toLongLong(), 1991);
    QCOMPARE(first.data(TracksModel::UriRole).toString(), QStringLiteral("/music/000001.flac"));
    // The two tracks are on different albums, "Album A" and "Record 2", and have to get different
    // cover ids.
    const QString cover = first.data(TracksModel::CoverIdRole).toString();
    QVERIFY(!cover.isEmpty());
    QVERIFY(cover != model.index(1).data(TracksModel::CoverIdRole).toString());

    // What the item table shows: the scroll label key, the cover's image
    // address and the cells as tappable texts that keep the text as written.
    for (const char *name : {"key", "cover", "titleText", "artistsText", "albumText", "genresText", "yearText",
                             "subtitleText"})
        QVERIFY2(roles.values().contains(name), name);
    // The label is the first character of the title here, as the tracks are sorted by title.
    QCOMPARE(first.data(TracksModel::KeyRole).toString(), QStringLiteral("<"));
    QVERIFY(first.data(TracksModel::CoverRole).toString().startsWith(QStringLiteral("image://cover/")));
    // Two reads have to give the same address; a changing one would make the view load the picture
    // again.
    QCOMPARE(first.data(TracksModel::CoverRole).toString(), first.data(TracksModel::CoverRole).toString());
    const QVariantMap title = first.data(TracksModel::TitleTextRole).toMap();
    // A cell text is a map with a list of segments. value() with a missing key or index gives an
    // invalid variant, so a wrong shape ends in a failed comparison and not in a crash.
    QCOMPARE(title.value(QStringLiteral("segments")).toList().value(0).toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("<b>Bold</b>"));
    const QVariantMap artists = first.data(TracksModel::ArtistsTextRole).toMap();
    const QVariantMap artist = artists.value(QStringLiteral("segments")).toList().value(0).toMap();
    QCOMPARE(artist.value(QStringLiteral("text")).toString(), QStringLiteral("Artist A"));
    QCOMPARE(artist.value(QStringLiteral("link")).toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("artist"));
    const QVariantMap album = first.data(TracksModel::AlbumTextRole).toMap();
    QCOMPARE(album.value(QStringLiteral("segments")).toList().value(0).toMap().value(QStringLiteral("link")).toMap()
                 .value(QStringLiteral("kind")).toString(),
             QStringLiteral("album"));
    QVERIFY(!first.data(TracksModel::SubtitleTextRole).toMap().value(QStringLiteral("segments")).toList().isEmpty());
}

// Rows are selected through the shared Selection, which identifies tracks by uri and not by row
// number.
void TstLibraryScreens::tracksModelSelectionAndMenu()
{
    LibraryFixture fixture(numbered(5, QStringLiteral("Song")));
    TracksModel model;
    model.setLibrary(fixture.library.get());
    Selection &selection = Selection::instance();
    // Clears what an earlier test may have left, before the spy exists, so that this is not
    // counted.
    selection.clear();
    QSignalSpy changes(&selection, &Selection::changed);
    QVERIFY(!model.isSelected(2));
    model.setSelected(2, true);
    QVERIFY(model.isSelected(2));
    QVERIFY(!model.isSelected(1));
    QCOMPARE(selection.uris(), QStringList{model.index(2).data(TracksModel::UriRole).toString()});
    model.setSelected(4, true);
    QCOMPARE(selection.count(), 2);
    model.setSelected(2, false);
    QVERIFY(!model.isSelected(2));
    QVERIFY(model.isSelected(4));
    // One signal for each of the three calls: row 2 on, row 4 on, row 2 off.
    QCOMPARE(changes.count(), 3);
    // Rows outside the list are neither selected nor selectable.
    model.setSelected(-1, true);
    model.setSelected(5, true);
    QVERIFY(!model.isSelected(5));
    QCOMPARE(selection.count(), 1);
    selection.clear();

    // The menu of a row: the track menu's entries as {value, text, icon}.
    const QVariantList items = model.menuItems(0);
    QVERIFY(!items.isEmpty());
    for (const QVariant &item : items) {
        const QVariantMap entry = item.toMap();
        QVERIFY(entry.contains(QStringLiteral("value")));
        QVERIFY(!entry.value(QStringLiteral("icon")).toString().isEmpty());
        QVERIFY(entry.contains(QStringLiteral("text")));
    }
    QCOMPARE(items.first().toMap().value(QStringLiteral("value")).toInt(), int(TrackMenuProvider::Action::playNext));
    QVERIFY(model.menuItems(5).isEmpty());
    // A dismissed menu or a row outside the list does nothing.
    model.menuAction(0, QVariant());
    // Nothing is compared for these two calls: they pass if they return without a crash. Row 9
    // lies outside the five tracks.
    model.menuAction(9, 1);
}

// A reset makes a view rebuild its rows, so the model may reset just when the library has
// published a new snapshot of its lists.
void TstLibraryScreens::tracksModelResetsOnlyOnNewSnapshot()
{
    LibraryFixture fixture(numbered(30, QStringLiteral("Song")));
    TracksModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLibrary(fixture.library.get());
    QCOMPARE(model.resets(), 1);
    // Attached after the reset that setLibrary() causes, so it starts at 0.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Progress ticks of a scan: the lists stay, no reset.
    for (int i = 0; i < 5; ++i) {
        fixture.library->progress(i, 30, true);
        testsupport::waitFor(fixture.library->notify());
        model.refresh();
    }
    QCOMPARE(resets.count(), 0);

    // A reload (a new sort) publishes a new snapshot: one reset, new order.
    medialibrary::SortChanges changes;
    changes.trackSortAscending = false;
    testsupport::waitFor(fixture.library->populate(changes));
    model.refresh();
    // The second refresh finds the snapshot already shown and must not reset again.
    model.refresh();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.index(0).data(TracksModel::TitleRole).toString(), QStringLiteral("Song 029"));
}

// All three populate() calls reload the lists, but sortKeyChanged may come just from the last two,
// which change the type and then the direction of the track sort.
void TstLibraryScreens::sortKeyFollowsTheTrackSortOnly()
{
    LibraryFixture fixture(numbered(10, QStringLiteral("Song")));
    TracksModel model;
    model.setLibrary(fixture.library.get());
    QSignalSpy keys(&model, &TracksModel::sortKeyChanged);
    const QString initial = model.sortKey();
    QVERIFY(!initial.isEmpty());

    // Fields left unset keep their sorts as they were, so this reload does not touch the track
    // sort.
    medialibrary::SortChanges albums;
    albums.albumSortType = medialibrary::AlbumSortType::year;
    albums.albumSortAscending = false;
    testsupport::waitFor(fixture.library->populate(albums));
    model.refresh();
    QCOMPARE(keys.count(), 0);

    medialibrary::SortChanges type;
    type.trackSortType = medialibrary::TrackSortType::year;
    testsupport::waitFor(fixture.library->populate(type));
    model.refresh();
    QCOMPARE(keys.count(), 1);

    medialibrary::SortChanges direction;
    direction.trackSortAscending = false;
    testsupport::waitFor(fixture.library->populate(direction));
    model.refresh();
    QCOMPARE(keys.count(), 2);
    QVERIFY(model.sortKey() != initial);
}

// A tap on row 2 opens either that one track, which then sits at index 0, or the whole list of 40
// at index 2.
void TstLibraryScreens::rowTap_data()
{
    QTest::addColumn<bool>("addAll");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<int>("expectedIndex");
    QTest::newRow("setting off: one track") << false << 1 << 0;
    QTest::newRow("setting on: all tracks at the row") << true << 40 << 2;
}

void TstLibraryScreens::rowTap()
{
    QFETCH(bool, addAll);
    QFETCH(int, expectedCount);
    QFETCH(int, expectedIndex);
    LibraryFixture fixture(numbered(40, QStringLiteral("Tune")));
    SettingsFixture settings;
    ConfigurationChanges changes;
    changes.mediaLibraryAddPlaylistToNowPlaying = addAll;
    testsupport::waitFor(settings.configuration->set(changes));

    QList<Playable> opened;
    qint64 openedAt = -1;
    int calls = 0;
    auto open = [&](QList<Playable> items, qint64 index) -> QCoro::Task<> {
        ++calls;
        opened = items;
        openedAt = index;
        co_return;
    };
    const QList<Track> tracks = fixture.library->tracks();
    testsupport::waitFor(tracks_table::openRow(
        tracks, 2, settings.configuration->mediaLibraryAddPlaylistToNowPlaying(), open));
    QCOMPARE(calls, 1);
    QCOMPARE(opened.size(), expectedCount);
    QCOMPARE(openedAt, expectedIndex);
    QCOMPARE(opened.at(openedAt).title, QStringLiteral("Tune 002"));
    QCOMPARE(opened.at(openedAt).uri, tracks.at(2).uri());
    // The order has to match too, or playback would go on with other tracks than the table shows.
    if (addAll) {
        for (int i = 0; i < tracks.size(); ++i)
            QCOMPARE(opened.at(i).uri, tracks.at(i).uri());
    }
    // A row outside the list opens nothing.
    testsupport::waitFor(tracks_table::openRow(tracks, 40, addAll, open));
    QCOMPARE(calls, 1);
}

// Exactly 20 matches leave nothing over, so no "more" flag is set; the 21st sets it. Albums are
// cut to 20 whether there are 21 or 30.
void TstLibraryScreens::searchLimits_data()
{
    QTest::addColumn<int>("albums");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("shownAlbums");
    QTest::addColumn<bool>("moreAlbums");
    QTest::addColumn<int>("shownTracks");
    QTest::addColumn<bool>("moreTracks");
    QTest::newRow("20 albums, 20 tracks") << 20 << 20 << 20 << false << 20 << false;
    // Tracks are not cut at 20: the 21st the search gave is listed too.
    QTest::newRow("21 albums, 21 tracks") << 21 << 21 << 20 << true << 21 << true;
    QTest::newRow("30 albums, 5 tracks") << 30 << 5 << 20 << true << 5 << false;
}

void TstLibraryScreens::searchLimits()
{
    QFETCH(int, albums);
    QFETCH(int, tracks);
    QFETCH(int, shownAlbums);
    QFETCH(bool, moreAlbums);
    QFETCH(int, shownTracks);
    QFETCH(bool, moreTracks);
    // Albums named "Zebra NN" hold tracks that do not match; tracks named
    // "Zebra track NN" sit on albums that do not match.
    QList<Track> list;
    // One counter runs through both loops so that no two tracks get the same uri.
    int n = 0;
    // Each of these tracks brings one matching album and no matching title, so albums and tracks
    // can be counted apart. Two digits keep the album names in numeric order.
    for (int i = 0; i < albums; ++i)
        list.append(makeTrack(n++, QStringLiteral("plain %1").arg(i), QStringLiteral("Zebra %1").arg(i, 2, 10, QLatin1Char('0'))));
    for (int i = 0; i < tracks; ++i)
        list.append(makeTrack(n++, QStringLiteral("Zebra track %1").arg(i, 2, 10, QLatin1Char('0')),
                              QStringLiteral("Other")));
    LibraryFixture fixture(list);
    SearchResultsModel model;
    model.setLibrary(fixture.library.get());
    QAbstractItemModelTester albumsTester(model.albums(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester tracksTester(model.tracks(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    testsupport::waitFor(model.update(QStringLiteral("zebra")));
    QCOMPARE(model.albums()->count(), shownAlbums);
    QCOMPARE(model.hasMoreAlbums(), moreAlbums);
    QCOMPARE(model.tracks()->count(), shownTracks);
    QCOMPARE(model.hasMoreTracks(), moreTracks);
    // The artists are "Singer 0" to "Singer 2" and the genres "Style 0" to "Style 3", none of
    // which contains "zebra".
    QCOMPARE(model.artists()->count(), 0);
    QCOMPARE(model.genres()->count(), 0);
    QVERIFY(!model.empty());
    QCOMPARE(model.albums()->index(0).data(LibraryItemsModel::TitleRole).toString(), QStringLiteral("Zebra 00"));
}

void TstLibraryScreens::searchIgnoresCase()
{
    LibraryFixture fixture({makeTrack(1, QStringLiteral("LOUD SONG"), QStringLiteral("ALBUM"), QStringLiteral("SHOUTER")),
                            makeTrack(2, QStringLiteral("quiet"))});
    SearchResultsModel model;
    model.setLibrary(fixture.library.get());
    testsupport::waitFor(model.update(QStringLiteral("loud")));
    QCOMPARE(model.tracks()->count(), 1);
    QCOMPARE(model.tracks()->index(0).data(TracksModel::TitleRole).toString(), QStringLiteral("LOUD SONG"));
    // Finding the artist does not bring in the artist's track: "LOUD SONG" does not contain
    // "shout", so the track list ends up empty.
    testsupport::waitFor(model.update(QStringLiteral("shout")));
    QCOMPARE(model.artists()->count(), 1);
    QCOMPARE(model.artists()->index(0).data(LibraryItemsModel::NameRole).toString(), QStringLiteral("SHOUTER"));
    // Results are replaced whole: the tracks of the previous query are gone.
    QCOMPARE(model.tracks()->count(), 0);
}

// The first search fills the model, so the empty result after it shows that the old matches were
// removed.
void TstLibraryScreens::searchEmptyQueryAndNoMatch()
{
    LibraryFixture fixture(numbered(5, QStringLiteral("Song")));
    SearchResultsModel model;
    model.setLibrary(fixture.library.get());
    testsupport::waitFor(model.update(QStringLiteral("song")));
    QVERIFY(!model.empty());
    testsupport::waitFor(model.update(QStringLiteral("nothing like it")));
    QVERIFY(model.empty());
    // An empty query gives no matches; it does not list the whole library.
    testsupport::waitFor(model.update(QString()));
    QVERIFY(model.empty());
}

// The later query has to win, whichever answer comes last.
void TstLibraryScreens::staleSearchDropped()
{
    LibraryFixture fixture({makeTrack(1, QStringLiteral("Alpha")), makeTrack(2, QStringLiteral("Alphabet")),
                            makeTrack(3, QStringLiteral("Beta"))});
    SearchResultsModel model;
    auto *library = fixture.library.get();
    // The search for "alp" is slow; the one for "alpha" typed after it is fast.
    model.setSearch([library](QString query, std::optional<qsizetype> limit)
                        -> QCoro::Task<medialibrary::SearchResults> {
        // The query is taken by value, so it is still there when the coroutine resumes after the
        // delay.
        const auto delay = std::chrono::milliseconds(query == QStringLiteral("alp") ? 300 : 10);
        co_await QCoro::sleepFor(delay);
        co_return library->search(query, limit);
    });
    QSignalSpy changed(&model, &SearchResultsModel::resultsChanged);
    model.setQuery(QStringLiteral("alp"));
    model.setQuery(QStringLiteral("alpha"));
    QTRY_COMPARE(changed.count(), 1);
    // Covers the 300 ms of the slow search, so an answer from it would have arrived by now.
    QTest::qWait(500);
    // The signal count is what gives a stale answer away: "alp" matches "Alpha" and "Alphabet"
    // just as "alpha" does, so the track count is 2 either way.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.query(), QStringLiteral("alpha"));
    QCOMPARE(model.tracks()->count(), 2);

    // A result arriving after the model is gone is dropped without harm.
    auto *doomed = new SearchResultsModel;
    doomed->setLibrary(library);
    doomed->setQuery(QStringLiteral("beta"));
    // Deleted before control returns to the event loop, so a search still under way finds its
    // model gone. The wait gives it time to finish.
    delete doomed;
    QTest::qWait(50);
}

// The album list stops at 20, but showing all must give the full 45, both from showAll() directly
// and through the page that requestShowAll() pushes.
void TstLibraryScreens::showAllListsEveryMatch()
{
    QList<Track> list;
    for (int i = 0; i < 45; ++i)
        list.append(makeTrack(i, QStringLiteral("Echo %1").arg(i, 2, 10, QLatin1Char('0')),
                              QStringLiteral("Echo album %1").arg(i, 2, 10, QLatin1Char('0'))));
    LibraryFixture fixture(list);
    SearchResultsModel model;
    model.setLibrary(fixture.library.get());
    testsupport::waitFor(model.update(QStringLiteral("echo")));
    QCOMPARE(model.albums()->count(), 20);
    QVERIFY(model.hasMoreAlbums());
    // The caller owns the returned model, hence the unique_ptr. The argument picks the section: 0
    // for albums, 3 for tracks.
    std::unique_ptr<QAbstractListModel> albums(testsupport::waitFor(model.showAll(0)));
    QVERIFY(albums);
    QCOMPARE(albums->rowCount(), 45);
    std::unique_ptr<QAbstractListModel> tracks(testsupport::waitFor(model.showAll(3)));
    QVERIFY(qobject_cast<TracksModel *>(tracks.get()));
    QCOMPARE(tracks->rowCount(), 45);
    QCOMPARE(tracks->index(44).data(TracksModel::TitleRole).toString(), QStringLiteral("Echo 44"));

    // Show all pushes the items page with the query and every match.
    Router::instance().go(QStringLiteral("/media-library/search?query=echo"));
    QSignalSpy pushed(&model, &SearchResultsModel::showAllPushed);
    // The push happens later, so the signal is polled for; its second argument is the number of
    // items passed on.
    model.requestShowAll(0);
    QTRY_COMPARE(pushed.count(), 1);
    QCOMPARE(pushed.at(0).at(1).toInt(), 45);
    QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/search-items"));
    auto *extra = qobject_cast<SearchItemsPathExtra *>(Router::instance().snapshot().extra.data());
    QVERIFY(extra);
    QCOMPARE(extra->query, QStringLiteral("echo"));
    QCOMPARE(extra->items.size(), 45);
    // Turns the route's extra into a model and picks the type by the items: LibraryItemsModel for
    // albums, TracksModel for tracks, null for an empty extra.
    SearchItemsSource source;
    source.setExtra(extra);
    QCOMPARE(source.query(), QStringLiteral("echo"));
    auto *items = qobject_cast<LibraryItemsModel *>(source.items());
    QVERIFY(items);
    QCOMPARE(items->kind(), LibraryItemsModel::Kind::Album);
    QCOMPARE(items->rowCount(), 45);
    QCOMPARE(items->index(44).data(LibraryItemsModel::NameRole).toString(), QStringLiteral("Echo album 44"));

    // Tracks: the tracks table's model over all of them.
    model.requestShowAll(3);
    QTRY_COMPARE(pushed.count(), 2);
    // The second push carries its own extra, so it is fetched from the router again.
    extra = qobject_cast<SearchItemsPathExtra *>(Router::instance().snapshot().extra.data());
    QVERIFY(extra);
    source.setExtra(extra);
    QVERIFY(qobject_cast<TracksModel *>(source.items()));
    QCOMPARE(source.items()->rowCount(), 45);
    // No items: no model.
    SearchItemsPathExtra none;
    source.setExtra(&none);
    QCOMPARE(source.items(), nullptr);
    // Takes the shared router off the search pages again.
    Router::instance().go(QStringLiteral("/media-library/tracks"));
}

// Q_OBJECT is used in a .cpp file, so the generated .moc has to be included after the class for
// its slots to be found.
QTEST_MAIN(TstLibraryScreens)
#include "tst_library_screens.moc"
