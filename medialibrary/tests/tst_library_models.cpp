/*
 * Pins down how the library's model types behave: the exact JSON they write, what they accept when
 * reading it, and how they compare, hash and print. Qt Test runs the private slots one by one; a
 * slot with a "_data" partner runs once per row of that table and takes the row's columns with
 * QFETCH. Most track tests start from one sample track, copy its Fields, alter a single value and
 * build a new Track, so a failure points at that value. The tests share no state and can run in
 * whatever order or alone.
 */
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/library_enums.h"
#include "medialibrary/src/models/lookup_keys.h"
#include "medialibrary/src/models/track.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace medialibrary;

namespace {

// Gives every field except id a value that differs from the default, so a field lost in writing or
// reading shows up. The quotes in the title and the line break in the lyrics force the writer to
// escape; the empty id shows that the key is written even then.
Track sampleTrack()
{
    Track::Fields f;
    f.uri = QStringLiteral("/music/a.flac");
    f.title = QStringLiteral("Kestrel \"Road\"");
    f.album = QStringLiteral("Wings");
    f.albumArtist = QStringLiteral("Band");
    f.discNumber = 1;
    f.trackNumber = 7;
    f.albumLength = 12;
    f.year = 2001;
    f.lyrics = QStringLiteral("line one\nline two");
    f.duration = 215000;
    f.bitrate = 320;
    // Local time matters here: it is written without a suffix, as "2021-03-04T05:06:07.123", where
    // UTC gets a "Z".
    f.timestamp = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 123), Qt::LocalTime);
    f.artists = {QStringLiteral("Kestrel"), QStringLiteral("Wren")};
    f.genres = {QStringLiteral("Rock")};
    return Track(f);
}

// Goes through the written text, so the object holds the very keys the writer emits. A test that
// replaces one key can then blame the outcome on that key.
QJsonObject sampleObject()
{
    return QJsonDocument::fromJson(sampleTrack().toJson().toUtf8()).object();
}

} // namespace

class TestLibraryModels : public QObject
{
    Q_OBJECT

private slots:
    // Compares the raw text and not parsed objects, because QJsonObject sorts its keys and would
    // hide a change in the order in which they are written.
    void trackJsonIsOrderedAndExact()
    {
        QCOMPARE(sampleTrack().toJson(),
                 QString::fromUtf8("{\"id\":\"\",\"uri\":\"/music/a.flac\",\"title\":\"Kestrel \\\"Road\\\"\",\"album\":\"Wings\","
                                "\"albumArtist\":\"Band\",\"discNumber\":1,\"trackNumber\":7,\"albumLength\":12,\"year\":2001,"
                                "\"lyrics\":\"line one\\nline two\",\"duration\":215000,\"bitrate\":320,"
                                "\"timestamp\":\"2021-03-04T05:06:07.123\",\"artists\":[\"Kestrel\",\"Wren\"],\"genres\":[\"Rock\"]}"));
        Track::Fields f = sampleTrack().fields();
        // The 5 milliseconds must come out padded to three digits, as ".005", and the UTC time
        // must end in "Z".
        f.timestamp = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 5), Qt::UTC);
        QVERIFY(Track(f).toJson().contains(QLatin1String("\"timestamp\":\"1999-12-31T23:59:59.005Z\"")));
    }

    void trackJsonRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("timestamp");
        QTest::newRow("local") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 123), Qt::LocalTime);
        QTest::newRow("utc") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 123), Qt::UTC);
        // A time before 1970 has a negative count of milliseconds since the epoch, which the
        // conversion has to survive.
        QTest::newRow("before epoch") << QDateTime(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC);
    }
    void trackJsonRoundTrip()
    {
        QFETCH(QDateTime, timestamp);
        Track::Fields f = sampleTrack().fields();
        // The sample has an empty id, and a missing id is read as empty too, so only a filled one
        // proves that it is carried over.
        f.id = QStringLiteral("x-1");
        f.timestamp = timestamp;
        const Track track(f);
        const Track back = Track::fromJsonText(track.toJson().toUtf8());
        QCOMPARE(back, track);
        QCOMPARE(back.id(), QStringLiteral("x-1"));
        // Checked apart from equality, since two tracks with the same instant compare equal even
        // when one time is local and the other UTC.
        QCOMPARE(back.timestamp().timeSpec(), timestamp.timeSpec());
        QCOMPARE(back.toJson(), track.toJson());
    }

    // Each row puts one value under one key of the sample object. An Undefined value stands for an
    // absent key, which is a different case from a null that is present. Where "ok" is false the
    // "expected" column is not looked at.
    void trackJsonReading_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // the value read back, as text

        // The id is optional: missing and null are both read as empty text, but a value of a wrong
        // type still fails. Compare the rows for a missing uri and null lyrics, which are refused.
        QTest::newRow("id missing") << "id" << QJsonValue(QJsonValue::Undefined) << true << "";
        QTest::newRow("id null") << "id" << QJsonValue(QJsonValue::Null) << true << "";
        QTest::newRow("id number") << "id" << QJsonValue(3) << false << "";
        // Fractions are cut toward zero, not rounded or floored: 2.9 gives 2 and -2.9 gives -2,
        // not -3.
        QTest::newRow("disc 2.9") << "discNumber" << QJsonValue(2.9) << true << "2";
        QTest::newRow("disc -2.9") << "discNumber" << QJsonValue(-2.9) << true << "-2";
        // This is 2^53 + 1, the first whole number a double cannot hold; read through a double it
        // would come back as 9007199254740992.
        QTest::newRow("year big int") << "year" << QJsonValue(qint64(9007199254740993)) << true << "9007199254740993";
        QTest::newRow("duration 1e300") << "duration" << QJsonValue(1e300) << false << "";
        QTest::newRow("bitrate -1e19") << "bitrate" << QJsonValue(-1e19) << false << "";
        // 2^63 is one more than the largest qint64. The double nearest to that largest value is
        // 2^63 itself, so a check written as "not greater than the maximum" in doubles would let
        // this number through and overflow the conversion.
        QTest::newRow("bitrate 2^63") << "bitrate" << QJsonValue(9223372036854775808.0) << false << "";
        QTest::newRow("year text") << "year" << QJsonValue("2001") << false << "";
        QTest::newRow("title number") << "title" << QJsonValue(1) << false << "";
        QTest::newRow("uri missing") << "uri" << QJsonValue(QJsonValue::Undefined) << false << "";
        QTest::newRow("lyrics null") << "lyrics" << QJsonValue(QJsonValue::Null) << false << "";
        // A repeated name is kept once, so a, a, b is read as a, b.
        QTest::newRow("artists repeated") << "artists" << QJsonValue(QJsonArray{"a", "a", "b"}) << true << "a|b";
        // One element that is not text makes the whole read fail; it is not skipped.
        QTest::newRow("artists not texts") << "artists" << QJsonValue(QJsonArray{"a", 1}) << false << "";
        QTest::newRow("genres text") << "genres" << QJsonValue("Rock") << false << "";
        QTest::newRow("timestamp garbage") << "timestamp" << QJsonValue("yesterday") << false << "";
        // An offset is turned into UTC: 07:06:07 at +02:00 is 05:06:07, written back with "Z" and
        // with zero milliseconds added.
        QTest::newRow("timestamp offset") << "timestamp" << QJsonValue("2021-03-04T07:06:07+02:00") << true
                                          << "2021-03-04T05:06:07.000Z";
    }
    void trackJsonReading()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QJsonObject object = sampleObject();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        // A refused value has to surface as JsonReadError, and there is no track to look at
        // afterwards.
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Track::fromJson(object));
            return;
        }
        const Track track = Track::fromJson(object);
        // The value is judged by writing the track again and parsing that text, so one text column
        // can serve keys of different types: arrays are joined with "|", numbers become decimal
        // digits.
        const QJsonObject written = QJsonDocument::fromJson(track.toJson().toUtf8()).object();
        const QJsonValue back = written.value(key);
        QString text;
        // isDouble() is also true for whole numbers. toInteger() then keeps all 64 bits, which the
        // 2^53 + 1 row relies on.
        if (back.isArray())
            text = back.toVariant().toStringList().join(QLatin1Char('|'));
        else if (back.isDouble())
            text = QString::number(back.toInteger());
        else
            text = back.toString();
        QCOMPARE(text, expected);
    }

    // Broken JSON, valid JSON that is not an object, and empty text must all end in the same
    // exception type, so a caller needs to catch only one.
    void garbageJsonFails()
    {
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Track::fromJsonText("{\"id\":"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Track::fromJsonText("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Track::fromJsonText(""));
    }

    void trackEqualityIgnoresNameOrder()
    {
        Track::Fields f = sampleTrack().fields();
        f.artists = {QStringLiteral("Wren"), QStringLiteral("Kestrel")};
        const Track reordered(f);
        QCOMPARE(reordered, sampleTrack());
        // Equal tracks need equal hashes, or a QHash would store the same track twice; the hash
        // therefore must not depend on the order of the names either.
        QCOMPARE(qHash(reordered), qHash(sampleTrack()));
        f.artists = {QStringLiteral("Wren")};
        QVERIFY(Track(f) != sampleTrack());
        // Starts again from the sample, since the artists were changed above and would make the
        // next comparison fail for the wrong reason.
        f = sampleTrack().fields();
        f.timestamp = f.timestamp.toUTC(); // same instant
        QCOMPARE(Track(f), sampleTrack());
        // One millisecond is enough to make two tracks differ, so times are not compared by whole
        // seconds.
        f.timestamp = f.timestamp.addMSecs(1);
        QVERIFY(Track(f) != sampleTrack());
        QCOMPARE(Track(f).artists(), QStringList({"Kestrel", "Wren"}));
    }

    void derivedItemsJsonAndEquality()
    {
        const QDateTime t(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
        QCOMPARE(Album("A\"lbum", "Band", 1999, t).toJson(),
                 QString::fromUtf8("{\"id\":\"\",\"album\":\"A\\\"lbum\",\"albumArtist\":\"Band\",\"year\":1999,\"timestamp\":\"2020-01-02T03:04:05.006Z\"}"));
        QCOMPARE(Artist("Wren", t).toJson(), QString::fromUtf8("{\"id\":\"\",\"artist\":\"Wren\",\"timestamp\":\"2020-01-02T03:04:05.006Z\"}"));
        QCOMPARE(Genre("Rock", t).toJson(), QString::fromUtf8("{\"id\":\"\",\"genre\":\"Rock\",\"timestamp\":\"2020-01-02T03:04:05.006Z\"}"));
        // The same instant in local time and in UTC counts as equal for albums too, and the hashes
        // of the genres below must follow that rule.
        QCOMPARE(Album("X", "A", 1, t), Album("X", "A", 1, t.toLocalTime()));
        QVERIFY(Album("X", "A", 1, t) != Album("X", "A", 2, t));
        // Names are compared with their case, so "Wren" and "wren" are two artists.
        QVERIFY(Artist("Wren", t) != Artist("wren", t));
        QCOMPARE(qHash(Genre("Rock", t)), qHash(Genre("Rock", t.toLocalTime())));
        QCOMPARE(Album("X", "A", 1, t).toString(),
                 QStringLiteral("Album(id: , album: X, albumArtist: A, year: 1, timestamp: 2020-01-02 03:04:05.006Z)"));
        // Values that look like place markers must be printed as they are. With chained arg()
        // calls, an album "%2" inserted first would be replaced by the next value.
        QCOMPARE(Album("%2", "%1", 1, t).toString(),
                 QStringLiteral("Album(id: , album: %2, albumArtist: %1, year: 1, timestamp: 2020-01-02 03:04:05.006Z)"));
    }

    // Fields left alone show the defaults: empty texts, zeros and "{}" for an empty list. The "%1"
    // in the uri checks again that values are not taken for markers.
    void trackText()
    {
        Track::Fields f;
        f.uri = "/a%1.mp3";
        f.title = "T";
        f.timestamp = QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
        f.artists = {"A", "B"};
        QCOMPARE(Track(f).toString(),
                 QStringLiteral("Track(id: , uri: /a%1.mp3, title: T, album: , albumArtist: , discNumber: 0, trackNumber: 0, "
                                "albumLength: 0, year: 0, lyrics: , duration: 0, bitrate: 0, "
                                "timestamp: 2021-01-01 00:00:00.000Z, artists: {A, B}, genres: {})"));
    }

    // The rows sit on both sides of the limit of 256 UTF-16 units: up to 256 the text stays whole,
    // from 257 on it is cut.
    void limitCutsAt256_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("255") << QString(255, 'a') << 255;
        QTest::newRow("256") << QString(256, 'a') << 256;
        QTest::newRow("257") << QString(257, 'a') << 256;
        QTest::newRow("1000") << QString(1000, 'a') << 256;
        // A surrogate pair across the cut is dropped whole.
        QTest::newRow("pair at cut") << QString(255, 'a') + QString::fromUtf8("\xF0\x9F\x8E\xB5") << 255;
        // The pair fills units 254 and 255 (counted from 0), just inside the limit, so it stays
        // and only the "b" goes: 254 + 2 = 256.
        QTest::newRow("pair before cut") << QString(254, 'a') + QString::fromUtf8("\xF0\x9F\x8E\xB5") + "b" << 256;
    }
    void limitCutsAt256()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        const QString cut = limit(text);
        QCOMPARE(cut.size(), length);
        // The result must be the beginning of the text itself, with no mark such as "..." added.
        QVERIFY(text.startsWith(cut));
    }

    // The keys are named after their album, artist and year, so xa2001 is album X by A from 2001.
    // Each row gives two keys, the parameters applied to both, and whether they then count as one
    // album.
    void albumLookupKeyGrouping_data()
    {
        using P = AlbumGroupingParameter;
        QTest::addColumn<AlbumGroupingParameters>("parameters");
        QTest::addColumn<AlbumLookupKey>("a");
        QTest::addColumn<AlbumLookupKey>("b");
        QTest::addColumn<bool>("equal");
        const AlbumLookupKey xa2001("X", "A", 2001), xb2001("X", "B", 2001), xb1999("X", "B", 1999),
            xa1999("X", "A", 1999), ya2001("Y", "A", 2001);
        QTest::newRow("album+year, other artist") << AlbumGroupingParameters{P::album, P::year} << xa2001 << xb2001 << true;
        QTest::newRow("album+year, other year") << AlbumGroupingParameters{P::album, P::year} << xa2001 << xa1999 << false;
        QTest::newRow("album+artist, other artist") << AlbumGroupingParameters{P::album, P::albumArtist} << xa2001 << xb2001 << false;
        QTest::newRow("album+artist, other year") << AlbumGroupingParameters{P::album, P::albumArtist} << xa2001 << xa1999 << true;
        // With albumArtist alone the keys X/A/2001 and X/B/1999 are equal, although both artist
        // and year differ: this choice does not tell the artists apart.
        QTest::newRow("artist alone") << AlbumGroupingParameters{P::albumArtist} << xa2001 << xb1999 << true;
        QTest::newRow("album alone") << AlbumGroupingParameters{P::album} << xa2001 << xb1999 << true;
        QTest::newRow("album alone, other album") << AlbumGroupingParameters{P::album} << xa2001 << ya2001 << false;
        // An empty set of parameters means all three fields, not none; otherwise every album would
        // fall into one group.
        QTest::newRow("empty = all, same") << AlbumGroupingParameters{} << xa2001 << AlbumLookupKey("X", "A", 2001) << true;
        QTest::newRow("empty = all, other year") << AlbumGroupingParameters{} << xa2001 << xa1999 << false;
        QTest::newRow("all three, other artist") << AlbumGroupingParameters{P::album, P::albumArtist, P::year} << xa2001 << xb2001 << false;
    }
    void albumLookupKeyGrouping()
    {
        QFETCH(AlbumGroupingParameters, parameters);
        QFETCH(AlbumLookupKey, a);
        QFETCH(AlbumLookupKey, b);
        QFETCH(bool, equal);
        const AlbumLookupKey ka = a.copyWith(parameters), kb = b.copyWith(parameters);
        QCOMPARE(ka == kb, equal);
        // Tested in both directions, because equality that depends on the parameters of one side
        // could easily become lopsided.
        QCOMPARE(kb == ka, equal);
        if (equal)
            QCOMPARE(qHash(ka, 7), qHash(kb, 7));
        QHash<AlbumLookupKey, int> map;
        map.insert(ka, 1);
        // For equal keys the second insert overwrites the first, leaving one entry with the value
        // 2; for different keys there are two entries and ka keeps its 1. This checks equality and
        // hash together, as a real map uses them.
        map.insert(kb, 2);
        QCOMPARE(map.size(), equal ? 1 : 2);
        QCOMPARE(map.value(ka.copyWith(parameters)), equal ? 2 : 1);
    }

    void albumLookupKeyWithoutParametersIsSafe()
    {
        using P = AlbumGroupingParameter;
        const AlbumLookupKey bare("X", "A", 2001);
        QVERIFY(!bare.groupingParameters().has_value());
        // Absent parameters compare like all three, and never throw.
        QCOMPARE(bare, AlbumLookupKey("X", "A", 2001));
        QCOMPARE(qHash(bare), qHash(AlbumLookupKey("X", "A", 2001)));
        QVERIFY(bare != AlbumLookupKey("X", "B", 2001));
        // Keys whose parameters select different fields are never equal, so
        // equality stays symmetric.
        const AlbumLookupKey albumOnly = bare.copyWith(AlbumGroupingParameters{P::album});
        QVERIFY(bare != albumOnly);
        QVERIFY(albumOnly != bare);
        QHash<AlbumLookupKey, int> map{{bare, 1}, {albumOnly, 2}};
        QCOMPARE(map.size(), 2);
        QCOMPARE(bare.toString(), QStringLiteral("AlbumLookupKey(album: X, albumArtist: A, year: 2001, groupingParameters: null)"));
        // The parameters were given as year, album but are printed as album, year, so the text
        // does not depend on the order they were given in.
        QCOMPARE(bare.copyWith(AlbumGroupingParameters{P::year, P::album}).toString(),
                 QStringLiteral("AlbumLookupKey(album: X, albumArtist: A, year: 2001, groupingParameters: {album, year})"));
    }

    void otherLookupKeys()
    {
        QHash<ArtistLookupKey, int> artists{{ArtistLookupKey{"abba"}, 1}};
        QVERIFY(artists.contains(ArtistLookupKey{"abba"}));
        // The keys do not fold case themselves; whoever wants "ABBA" and "abba" to meet must fold
        // the text before making the key.
        QVERIFY(!artists.contains(ArtistLookupKey{"ABBA"}));
        QCOMPARE(TrackLookupKey{"/a.mp3"}.toString(), QStringLiteral("TrackLookupKey(uri: /a.mp3)"));
        QCOMPARE(GenreLookupKey{"rock"}.toString(), QStringLiteral("GenreLookupKey(genre: rock)"));
        QCOMPARE(ArtistLookupKey{"wren"}.toString(), QStringLiteral("ArtistLookupKey(artist: wren)"));
    }

    // An index without a value, negative or too large, falls back to the first value of the enum.
    // The sort types have different sizes, so 2 is still a year for albums and tracks but already
    // falls back for artists and genres. The rows also fix the order of the values: moving one
    // changes what an index means.
    void enumsByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("genre");
        QTest::newRow("0") << 0 << "AlbumSortType.album" << "TrackSortType.title" << "ArtistSortType.artist" << "GenreSortType.genre";
        QTest::newRow("1") << 1 << "AlbumSortType.timestamp" << "TrackSortType.timestamp" << "ArtistSortType.timestamp" << "GenreSortType.timestamp";
        QTest::newRow("2") << 2 << "AlbumSortType.year" << "TrackSortType.year" << "ArtistSortType.artist" << "GenreSortType.genre";
        QTest::newRow("3") << 3 << "AlbumSortType.albumArtist" << "TrackSortType.title" << "ArtistSortType.artist" << "GenreSortType.genre";
        QTest::newRow("4") << 4 << "AlbumSortType.album" << "TrackSortType.title" << "ArtistSortType.artist" << "GenreSortType.genre";
        QTest::newRow("-1") << -1 << "AlbumSortType.album" << "TrackSortType.title" << "ArtistSortType.artist" << "GenreSortType.genre";
    }
    void enumsByIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, album);
        QFETCH(QString, track);
        QFETCH(QString, artist);
        QFETCH(QString, genre);
        QCOMPARE(enumText(enumFromIndex<AlbumSortType>(index)), album);
        QCOMPARE(enumText(enumFromIndex<TrackSortType>(index)), track);
        QCOMPARE(enumText(enumFromIndex<ArtistSortType>(index)), artist);
        QCOMPARE(enumText(enumFromIndex<GenreSortType>(index)), genre);
        QCOMPARE(enumText(enumFromIndex<AlbumGroupingParameter>(1)), QStringLiteral("AlbumGroupingParameter.albumArtist"));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLibraryModels)
#include "tst_library_models.moc"
