// The display mappers and extensions: exact labels, keys and tappable texts.

#include "app/extensions/date_time_extensions.h"
#include "app/extensions/duration_extensions.h"
#include "app/extensions/library_item_extensions.h"
#include "app/extensions/set_extensions.h"
#include "app/extensions/shape_border_extensions.h"
#include "app/localization/localization.h"
#include "app/mappers/display_mappers.h"
#include "app/mappers/mappers.h"
#include "app/mappers/media_library_tab.h"
#include "app/mappers/string_extensions.h"
#include "app/mappers/track_mappers.h"
#include "medialibrary/playlists/playlist.h"
#include "testing/wait_for.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QTest>

using namespace std::chrono_literals;
using medialibrary::Track;

namespace {

// One character to a reader but two QChars, so a cut made by QString index can split it.
const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // U+1F3B5, two UTF-16 units

Track track(QString title, QStringList artists, QString album, qint64 year, QStringList genres = {})
{
    Track::Fields f;
    // The uri is built here, while title still holds its text; the next line moves title away.
    f.uri = "/music/" + title + ".mp3";
    f.title = std::move(title);
    f.artists = std::move(artists);
    f.album = std::move(album);
    f.albumArtist = "Album Artist";
    f.year = year;
    f.genres = std::move(genres);
    // A fixed time, so two calls with the same arguments give equal fields, timestamp included.
    f.timestamp = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    return Track(f);
}

// Drops links and separator, so a comparison made through it covers visible text and segment
// order; links are checked separately.
QStringList texts(const TappableTextData &data)
{
    QStringList out;
    for (const auto &segment : data.segments)
        out.append(segment.text);
    return out;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot with a _data twin once per
// row of that twin. The order matters here: the last slot loads a language, and the slots before
// it run without one.
class DisplayMappersTest : public QObject
{
    Q_OBJECT

private slots:
    void durationLabel_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("3 min 7 s") << qint64(187'000'000) << "03:07";
        // Fractions are dropped, not rounded: 3,599.9 s is 59 min 59 s, where rounding would give
        // 01:00:00.
        QTest::newRow("59 min 59.9 s") << qint64(3'599'900'000) << "59:59";
        QTest::newRow("one hour") << qint64(3'600'000'000) << "01:00:00";
        // 90,000 s is 86,400 s plus 3,600 s, so one day and one hour. The day field has three
        // digits and appears from 24 hours on.
        QTest::newRow("25 hours") << qint64(90'000'000'000) << "001:01:00:00";
        QTest::newRow("one day") << qint64(86'400'000'000) << "001:00:00:00";
        // A negative duration (a position before a seek settles) reads as 0.
        QTest::newRow("negative") << qint64(-5'000'000) << "00:00";
        // The sign is dealt with before the fields are chosen: minus two hours gives the short
        // form, not 00:00:00.
        QTest::newRow("negative hours") << qint64(-7'200'000'000) << "00:00";
    }
    void durationLabel()
    {
        QFETCH(qint64, micros);
        QTEST(DurationExtensions::label(std::chrono::microseconds(micros)), "label");
        // The same rows go through the entry point that takes a double. Whole microseconds are
        // exact in a double up to 2^53, far above the largest row, so both calls must agree.
        QTEST(Mappers::instance().durationLabel(double(micros)), "label");
    }

    // The rows fix a lower bound of 2 s and an upper bound of 30 s; a value between them passes
    // through as whole milliseconds.
    void durationClamp_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("zero") << qint64(0) << qint64(2000);
        QTest::newRow("45 s") << qint64(45'000'000) << qint64(30000);
        QTest::newRow("2.5 s") << qint64(2'500'000) << qint64(2500);
        // 2,500,700 µs is 2500.7 ms, and the fraction is cut off.
        QTest::newRow("sub-millisecond dropped") << qint64(2'500'700) << qint64(2500);
    }
    void durationClamp()
    {
        QFETCH(qint64, micros);
        QTEST(qint64(DurationExtensions::clamp(std::chrono::microseconds(micros)).count()), "ms");
    }

    // Up to 128 characters pass unchanged. A longer text keeps its first 125 and gains three dots,
    // which makes 128 again. Characters are code points here, not UTF-16 units, which the emoji
    // rows pin down.
    void ellipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("128") << QString(128, 'a') << QString(128, 'a');
        QTest::newRow("129") << QString(129, 'b') << QString(125, 'b') + "...";
        // An emoji right at the cut stays whole (125th character).
        QTest::newRow("emoji at the cut") << QString(124, 'a') + emoji + QString(10, 'b')
                                          << QString(124, 'a') + emoji + "...";
        // The cut falls after an emoji that starts at unit 124.
        QTest::newRow("emoji before the cut") << QString(123, 'a') + emoji + QString(10, 'b')
                                              << QString(123, 'a') + emoji + "b...";
        // 100 emoji are 100 characters (200 units): unchanged.
        QTest::newRow("100 emoji") << emoji.repeated(100) << emoji.repeated(100);
        // 129 emoji are one character over the limit, so 125 stay. The result has 128 characters
        // but 253 UTF-16 units, 250 for the emoji and 3 for the dots.
        QTest::newRow("129 emoji") << emoji.repeated(129) << emoji.repeated(125) + "...";
    }
    void ellipsis()
    {
        QFETCH(QString, text);
        const QString cut = StringExtensions::ellipsis(text);
        QTEST(cut, "expected");
        // A cut through an emoji would leave a high surrogate without its low half. This looks for
        // that in the result itself, apart from the expected column.
        for (qsizetype i = 0; i < cut.size(); ++i)
            QVERIFY(!cut.at(i).isHighSurrogate() || (i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate()));
    }

    void nullIfBlank()
    {
        // A text with content comes back with its outer spaces; trimming serves just to decide
        // whether it is blank.
        QCOMPARE(StringExtensions::nullIfBlank(" a "), std::optional<QString>(" a "));
        QCOMPARE(StringExtensions::nullIfBlank("   "), std::nullopt);
        QCOMPARE(StringExtensions::nullIfBlank(""), std::nullopt);
    }

    void valueLabels()
    {
        // Day comes before month, so 5 March is 05-03, and the time of day has no effect.
        QCOMPARE(DateTimeExtensions::label(QDateTime(QDate(2024, 3, 5), QTime(23, 59))), "05-03-2024");
        // An invalid date gives an empty text. QString() compares equal to an empty string, so
        // null and empty count as the same here.
        QCOMPARE(DateTimeExtensions::label(QDateTime()), QString());
        // The alpha of 0x40 does not appear in the text.
        QCOMPARE(ColorMappers::toHex(QColor(0x65, 0x1F, 0xFF, 0x40)), "#651FFF");
        // 0.5 × 255 = 127.5, truncated.
        QCOMPARE(ColorMappers::toHex(QColor::fromRgbF(0.5f, 0, 1)), "#7F00FF");
        // The fallback set replaces an empty set and is not merged into a filled one.
        QCOMPARE(SetExtensions::ifEmpty(QSet<int>{}, QSet<int>{1, 2}), (QSet<int>{1, 2}));
        QCOMPARE(SetExtensions::ifEmpty(QSet<int>{3}, QSet<int>{1, 2}), (QSet<int>{3}));
        using ShapeBorderExtensions::CornerRadii;
        // Each corner loses 8 and stops at 0: 16 gives 8, 12 gives 4, 8 gives 0, and 4 gives 0
        // instead of -4.
        QCOMPARE(ShapeBorderExtensions::subtractBorderRadius(CornerRadii{16, 12, 8, 4}, 8), (CornerRadii{8, 4, 0, 0}));
    }

    void tabs()
    {
        QStringList paths;
        for (MediaLibraryTab tab : MediaLibraryTabMappers::all())
            paths.append(MediaLibraryTabMappers::toPath(tab));
        // The order counts as well as the names, because tabPath takes a position: 5 below is the
        // last entry, playlists.
        QCOMPARE(paths, (QStringList{"albums", "tracks", "artists", "genres", "folders", "playlists"}));
        QCOMPARE(MediaLibraryTabMappers::toString(MediaLibraryTab::genres), "MediaLibraryTab.genres");
        QCOMPARE(Mappers::instance().tabPath(5), "playlists");
        // One past the end and below zero both give an empty path, so an index from outside the
        // range needs no check by the caller.
        QCOMPARE(Mappers::instance().tabPath(6), QString());
        QCOMPARE(Mappers::instance().tabPath(-1), QString());
        // Justify shares the centre icon, just as its label reads "Center" in the last slot.
        QCOMPARE(TextAlignMappers::toIcon(TextAlign::justify), "format_align_center");
        QCOMPARE(TextAlignMappers::toIcon(TextAlign::start), "format_align_left");
        QCOMPARE(TextAlignMappers::toIcon(TextAlign::right), "format_align_right");
    }

    void libraryTexts()
    {
        using medialibrary::Album;
        QCOMPARE(AlbumExtensions::displayTitle(Album("", "X", 0, {})), "Unknown Album");
        // A missing part takes its bullet with it: without an artist just "1999" is left, and with
        // year 0 as well the subtitle is empty.
        QCOMPARE(AlbumExtensions::displaySubtitle(Album("A", "X", 1999, {})), "X \u2022 1999");
        QCOMPARE(AlbumExtensions::displaySubtitle(Album("A", "", 1999, {})), "1999");
        QCOMPARE(AlbumExtensions::displaySubtitle(Album("A", "", 0, {})), QString());
        QCOMPARE(TrackExtensions::shareSubject(track("T", {"A", "B"}, "", 2001)), "T \u2022 A, B \u2022 2001");
        // An empty album and year 0 add nothing to the description, so no placeholder text reaches
        // the Playable.
        QCOMPARE(TrackMappers::toPlayable(track("T", {}, "", 0)).description, QStringList());
    }

    void tappableTexts()
    {
        // A track with a title but no artist, album, year or genre, to reach the placeholder and
        // empty-list cases.
        const Track none = track("Song", {}, "", 0, {});
        const TappableTextData artists = TrackMappers::toArtistsTappableText(none);
        QCOMPARE(texts(artists), QStringList{"Unknown Artist"});
        // The placeholder is for display; its link holds the empty artist name, not "Unknown
        // Artist".
        QCOMPARE(artists.segments[0].link, TrackMappers::artistLink(""));
        QCOMPARE(artists.separator, std::optional<QString>(", "));
        // Unlike the artists text above, the grid line shows nothing when there is no artist.
        QVERIFY(TrackMappers::toFileExplorerGridSubtitle0TappableText(none).segments.isEmpty());
        QCOMPARE(texts(TrackMappers::toGenresTappableText(none)), QStringList{"Unknown Genre"});
        QCOMPARE(texts(TrackMappers::toYearTappableText(none)), QStringList{"Unknown Year"});
        // The year has an empty link, and a segment without a link is not tappable.
        QVERIFY(!TrackMappers::toYearTappableText(none).segments[0].tappable());
        QCOMPARE(texts(TrackMappers::toAlbumTappableText(none)), QStringList{"Unknown Album"});
        QVERIFY(TrackMappers::toFileExplorerGridSubtitle1TappableText(none).segments.isEmpty());

        // The title holds markup, to show that it is passed on as plain characters, and the middle
        // artist is blank but present.
        const Track full = track("<b>x</b>", {"A", " ", "C"}, "LP", 2001, {"Rock"});
        QCOMPARE(texts(TrackMappers::toTitleTappableText(full)), QStringList{"<b>x</b>"});
        const TappableTextData fullArtists = TrackMappers::toArtistsTappableText(full);
        QCOMPARE(texts(fullArtists), (QStringList{"A", "Unknown Artist", "C"}));
        // The link keeps the artist text unchanged, blank included.
        QCOMPARE(fullArtists.segments[1].link.value("artist").toString(), " ");
        const TappableTextData album = TrackMappers::toAlbumTappableText(full);
        QCOMPARE(album.segments[0].link.value("kind").toString(), "album");
        QCOMPARE(album.segments[0].link.value("albumArtist").toString(), "Album Artist");
        QCOMPARE(album.segments[0].link.value("year").toLongLong(), 2001);
        // The subtitle joins the raw names, so the blank artist stays a single space between two
        // separators and is not replaced by the placeholder.
        QCOMPARE(texts(TrackMappers::toSubtitleTappableText(full)), QStringList{"A,  , C \u2022 LP \u2022 2001"});
        const TappableTextData grid1 = TrackMappers::toFileExplorerGridSubtitle1TappableText(full);
        QCOMPARE(texts(grid1), (QStringList{"LP", "2001"}));
        QCOMPARE(grid1.separator, std::optional<QString>(" \u2022 "));
        QVERIFY(grid1.segments[0].tappable());
        QVERIFY(!grid1.segments[1].tappable());
        // The QML form: plain segments carry no link.
        const QVariantList segments = grid1.toVariant().value("segments").toList();
        QVERIFY(segments[0].toMap().contains("link"));
        QVERIFY(!segments[1].toMap().contains("link"));
        // The separator goes between neighbours and not at the ends, so three items become five.
        // With no separator the list comes back as it was.
        QCOMPARE(intersperse<QString>({"a", "b", "c"}, QString(" • ")), (QList<QString>{"a", " • ", "b", " • ", "c"}));
        QCOMPARE(intersperse<QString>({"a", "b"}, std::nullopt), (QList<QString>{"a", "b"}));
    }

    // Distinct items never share an image key; equal items always do.
    void imageKeys()
    {
        using namespace medialibrary;
        // A set drops duplicates, so one shared key would leave the size below 15,000. The three
        // kinds use the same number strings, which means the kind must also enter the key.
        QSet<QString> keys;
        for (int i = 0; i < 5000; ++i) {
            keys.insert(MediaLibraryItemMappers::toImageKey(Album(QString::number(i), "X", i % 7, {})));
            keys.insert(MediaLibraryItemMappers::toImageKey(Artist(QString::number(i), {})));
            keys.insert(MediaLibraryItemMappers::toImageKey(Genre(QString::number(i), {})));
        }
        QCOMPARE(keys.size(), 15000);
        const QString key = MediaLibraryItemMappers::toImageKey(Album("A", "B", 1, {}));
        // 64 hex digits stand for 32 bytes, so the part after the kind has a fixed length however
        // long the names are.
        QVERIFY(QRegularExpression("^Album-[0-9a-f]{64}$").match(key).hasMatch());
        // Field boundaries count: ("ab", "c") is not ("a", "bc").
        QVERIFY(MediaLibraryItemMappers::toImageKey(Album("ab", "c", 0, {}))
                != MediaLibraryItemMappers::toImageKey(Album("a", "bc", 0, {})));
        // The same text as another kind of item is another key.
        QVERIFY(MediaLibraryItemMappers::toImageKey(Artist("Rock", {}))
                != MediaLibraryItemMappers::toImageKey(Genre("Rock", {})));
        // Equal tracks (names compare as sets) share the key.
        QCOMPARE(MediaLibraryItemMappers::toImageKey(track("T", {"A", "B"}, "L", 1)),
                 MediaLibraryItemMappers::toImageKey(track("T", {"B", "A"}, "L", 1)));
        // The year alone is enough to change the key.
        QVERIFY(MediaLibraryItemMappers::toImageKey(track("T", {"A"}, "L", 1))
                != MediaLibraryItemMappers::toImageKey(track("T", {"A"}, "L", 2)));
        // Two playlists may have the same name, so the first argument has to tell them apart.
        QVERIFY(MediaLibraryItemMappers::toImageKey(Playlist(1, "Liked", {}))
                != MediaLibraryItemMappers::toImageKey(Playlist(2, "Liked", {})));
    }

    // Before any language is loaded (not "en_US") letters keep their case;
    // under "en_US" they are upper-cased.
    void scrollViewBuilderKeys()
    {
        using namespace medialibrary;
        // This check has to stay ahead of the load below, and no earlier slot may load a language,
        // or the key would be "A".
        QCOMPARE(AlbumExtensions::scrollViewBuilderKey(Album("abc", "", 0, {}), AlbumSortType::album), "a");
        QCOMPARE(TrackExtensions::scrollViewBuilderKey(track(emoji + "Song", {}, "", 0), TrackSortType::title), emoji);

        auto load = Localization::ensureInitialized(Localization::fallbackLanguage());
        // Waits until the language is ready; the checks below depend on its upper-casing and
        // texts. It stays loaded after this slot, so a slot added later would see it too.
        testsupport::waitFor(load);
        QCOMPARE(AlbumExtensions::scrollViewBuilderKey(Album("abc", "", 0, {}), AlbumSortType::album), "A");
        // The sort type picks the field: the same album would file under "A" by title but goes
        // under "Z" by album artist.
        QCOMPARE(AlbumExtensions::scrollViewBuilderKey(Album("abc", "zed", 0, {}), AlbumSortType::albumArtist), "Z");
        // Sorted by year, the key is a whole label and not a first letter; year 0 gives the
        // placeholder.
        QCOMPARE(AlbumExtensions::scrollViewBuilderKey(Album("abc", "", 0, {}), AlbumSortType::year), "Unknown Year");
        // By timestamp the key is the day, in the form of DateTimeExtensions::label, so items of
        // one day share a key whatever their time.
        QCOMPARE(AlbumExtensions::scrollViewBuilderKey(Album("abc", "", 0, QDateTime(QDate(2024, 3, 5), QTime(1, 0))),
                                                       AlbumSortType::timestamp),
                 "05-03-2024");
        // An empty title still gets a key, "U", as the empty genre does below.
        QCOMPARE(TrackExtensions::scrollViewBuilderKey(track("", {}, "", 0), TrackSortType::title), "U");
        QCOMPARE(TrackExtensions::scrollViewBuilderKey(track("x", {}, "", 1987), TrackSortType::year), "1987");
        // An emoji as the first letter stays whole.
        QCOMPARE(TrackExtensions::scrollViewBuilderKey(track(emoji + "Song", {}, "", 0), TrackSortType::title), emoji);
        // Upper-casing reaches beyond ASCII: é becomes É.
        QCOMPARE(ArtistExtensions::scrollViewBuilderKey(Artist("\u00e9mile", {}), ArtistSortType::artist), "\u00c9");
        QCOMPARE(GenreExtensions::scrollViewBuilderKey(Genre("", {}), GenreSortType::genre), "U");

        QCOMPARE(MediaLibraryTabMappers::toLabel(MediaLibraryTab::albums), "Albums");
        // Counted from 0 in the order checked in tabs(): albums is 0 and folders is 4.
        QCOMPARE(Mappers::instance().tabLabel(4), "Folders");
        QCOMPARE(TextAlignMappers::toLabel(TextAlign::justify), "Center");
        QCOMPARE(Mappers::instance().textAlignLabel(0), "Start");
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The include after it brings in
// the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(DisplayMappersTest)
#include "display_mappers_test.moc"
