/*
 * Checks the text by which HashEncoder identifies a track, the upgrade of the older form of that
 * text, and the file names made from track addresses for covers. The identifying text is the
 * track's JSON with the changeable fields reset to defaults and the names put in lower case,
 * sorted and freed of repeats. The tests either compare it with a literal text or compare the
 * texts of two tracks that differ in one respect. Because the text is compared exactly, a change
 * in escaping, key order or sorting shows up as a failure.
 */
#include "medialibrary/src/utils/hash_encoder.h"

#include <QDir>
#include <QTest>

using namespace medialibrary;

namespace {

// Always fills in a uri and a timestamp, though the hash should show neither, so the comparisons
// with a fixed text also prove that these two are reset.
Track makeTrack(const QString &title, const QStringList &artists = {}, const QStringList &genres = {},
                const QString &album = {}, const QString &albumArtist = {}, qint64 year = 0)
{
    Track::Fields f;
    f.uri = QStringLiteral("/music/a.mp3");
    f.title = title;
    f.album = album;
    f.albumArtist = albumArtist;
    f.year = year;
    // The current time differs from run to run; if it leaked into the hash, the expected 1970
    // timestamp could not match.
    f.timestamp = QDateTime::currentDateTime();
    f.artists = artists;
    f.genres = genres;
    return Track(f);
}

// Takes the title as it should stand in the hash, already in lower case and escaped, and inserts
// it untouched. The other fields are at their defaults, so it matches only a track made from a
// title alone.
QString hashWithTitle(const QString &escapedTitle)
{
    return QString::fromUtf8("{\"id\":\"\",\"uri\":\"\",\"title\":\"") + escapedTitle
        + QString::fromUtf8("\",\"album\":\"\",\"albumArtist\":\"\",\"discNumber\":0,\"trackNumber\":0,\"albumLength\":0,"
                         "\"year\":0,\"lyrics\":\"\",\"duration\":0,\"bitrate\":0,\"timestamp\":\"1970-01-01T00:00:00.000\","
                         "\"artists\":[],\"genres\":[]}");
}

} // namespace

class TestTrackHash : public QObject
{
    Q_OBJECT

private slots:
    // Every field is set to something other than its default, so each reset is visible: only
    // title, album, albumArtist, year, artists and genres survive.
    void goldenHash()
    {
        Track::Fields f;
        f.id = QStringLiteral("id-9");
        f.uri = QStringLiteral("/music/Ελληνικά/曲.flac");
        f.title = QStringLiteral("Say \"Hi\"");
        f.album = QStringLiteral("Ελληνικά ΩΜΈΓΑ");
        f.albumArtist = QStringLiteral("日本語 Band");
        f.discNumber = 2;
        f.trackNumber = 5;
        f.albumLength = 9;
        f.year = 2001;
        f.lyrics = QStringLiteral("la la");
        f.duration = 1234;
        f.bitrate = 320;
        f.timestamp = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
        // Case is folded before repeats are dropped and the rest sorted: B, a, A, b becomes b, a,
        // a, b and then a, b. Dropping repeats first would leave each name twice.
        f.artists = {QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")};
        f.genres = {QStringLiteral("Rock"), QStringLiteral("Ambient"), QStringLiteral("rock")};
        QCOMPARE(HashEncoder::trackToHash(Track(f)),
                 QString::fromUtf8("{\"id\":\"\",\"uri\":\"\",\"title\":\"say \\\"hi\\\"\",\"album\":\"ελληνικά ωμέγα\","
                                "\"albumArtist\":\"日本語 band\",\"discNumber\":0,\"trackNumber\":0,\"albumLength\":0,"
                                "\"year\":2001,\"lyrics\":\"\",\"duration\":0,\"bitrate\":0,"
                                "\"timestamp\":\"1970-01-01T00:00:00.000\",\"artists\":[\"a\",\"b\"],\"genres\":[\"ambient\",\"rock\"]}"));
    }

    // The second column is the title after lower-casing and escaping, which is why "AC/DC" is
    // expected as "ac/dc", with its slash not escaped.
    void escaping_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("quote") << QStringLiteral("a\"b") << QString::fromUtf8("a\\\"b");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QString::fromUtf8("a\\\\b");
        QTest::newRow("slash") << QStringLiteral("AC/DC") << QStringLiteral("ac/dc");
        QTest::newRow("named controls") << QStringLiteral("\b\t\n\f\r") << QString::fromUtf8("\\b\\t\\n\\f\\r");
        QTest::newRow("other controls") << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x0b) + QChar(0x00)
                                        << QString::fromUtf8("\\u0001\\u001f\\u000b\\u0000");
        QTest::newRow("delete stays") << QString(QChar(0x7f)) << QString(QChar(0x7f));
        QTest::newRow("greek") << QStringLiteral("Καλημέρα") << QStringLiteral("καλημέρα");
        QTest::newRow("japanese") << QStringLiteral("こんにちは世界") << QStringLiteral("こんにちは世界");
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x8E\xB5 Tune") << QString::fromUtf8("\xF0\x9F\x8E\xB5 tune");
        // Stored hashes keep an unpaired surrogate as it is, not escaped.
        QTest::newRow("unpaired surrogate") << QString(QChar(0xd800)) + QStringLiteral("x")
                                            << QString(QChar(0xd800)) + QStringLiteral("x");
    }
    void escaping()
    {
        QFETCH(QString, title);
        QFETCH(QString, escaped);
        QCOMPARE(HashEncoder::trackToHash(makeTrack(title)), hashWithTitle(escaped));
    }

    // The last two rows are not fields but variations: "case" changes the case of all names at
    // once, "artistOrder" the order of the artists.
    void volatileFieldsDoNotCount_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *field : {"id", "uri", "discNumber", "trackNumber", "albumLength", "lyrics", "duration",
                                  "bitrate", "timestamp", "case", "artistOrder"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }
    // Each row name needs its branch below. Without one f would stay equal to the base track and
    // the comparison would hold without testing anything.
    void volatileFieldsDoNotCount()
    {
        QFETCH(QString, field);
        const Track base = makeTrack("Title", {"Kestrel", "Wren"}, {"Rock"}, "Album", "Band", 1999);
        Track::Fields f = base.fields();
        if (field == "id") f.id = "other";
        if (field == "uri") f.uri = "/elsewhere/b.mp3";
        if (field == "discNumber") f.discNumber = 3;
        if (field == "trackNumber") f.trackNumber = 11;
        if (field == "albumLength") f.albumLength = 40;
        if (field == "lyrics") f.lyrics = "words";
        if (field == "duration") f.duration = 99999;
        if (field == "bitrate") f.bitrate = 1411;
        if (field == "timestamp") f.timestamp = QDateTime::fromMSecsSinceEpoch(5);
        if (field == "case") {
            f.title = "TITLE";
            f.album = "aLBUM";
            f.albumArtist = "BAND";
            f.artists = {"KESTREL", "wren"};
            f.genres = {"ROCK"};
        }
        // The repeated name must vanish as well: wren, KESTREL, Wren folds and sorts to kestrel,
        // wren, the same as the base track gives.
        if (field == "artistOrder") f.artists = {"wren", "KESTREL", "Wren"};
        QCOMPARE(HashEncoder::trackToHash(Track(f)), HashEncoder::trackToHash(base));
    }

    void identifyingFieldsCount_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *field : {"title", "album", "albumArtist", "year", "artists", "genres"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }
    // The counterpart of the test above: here one changed field must change the hash. Otherwise
    // two different recordings could pass for the same track.
    void identifyingFieldsCount()
    {
        QFETCH(QString, field);
        const Track base = makeTrack("Title", {"Kestrel"}, {"Rock"}, "Album", "Band", 1999);
        Track::Fields f = base.fields();
        if (field == "title") f.title = "Title 2";
        if (field == "album") f.album = "Album 2";
        if (field == "albumArtist") f.albumArtist = "Band 2";
        if (field == "year") f.year = 2000;
        if (field == "artists") f.artists = {"Kestrel", "Wren"};
        if (field == "genres") f.genres = {};
        QVERIFY(HashEncoder::trackToHash(Track(f)) != HashEncoder::trackToHash(base));
    }

    void namesSortByCodeUnits()
    {
        // U+FF21 (fullwidth A) sorts after U+D83C (a surrogate) by UTF-16 code units.
        const QString fullwidth(QChar(0xFF41));
        // This emoji is U+1F3B5, stored as the units D83C DFB5. D83C is less than FF41, so it
        // sorts before the fullwidth letter; by whole code points 1F3B5 is greater and the order
        // would be reversed.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");
        const QString hash = HashEncoder::trackToHash(makeTrack("t", {fullwidth, emoji, "z"}));
        QVERIFY2(hash.contains(QStringLiteral("\"artists\":[\"z\",\"") + emoji + "\",\"" + fullwidth + "\"]"), qPrintable(hash));
    }

    // The first form is simply the full JSON of the track. Upgrading it must give the same text as
    // hashing the track directly, so entries kept under the old form can still be matched.
    void upgradeFromFirstForm()
    {
        Track::Fields f = makeTrack("Kestrel Road", {"B", "a"}, {"Rock"}, "Wings", "Band", 1999).fields();
        // A time with all its parts set shows that the upgrade resets the timestamp and does not
        // carry over the one in the old text.
        f.timestamp = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 7), Qt::LocalTime);
        const Track track(f);
        QCOMPARE(HashEncoder::hashV1ToHashV2(track.toJson()), std::optional<QString>(HashEncoder::trackToHash(track)));
    }

    void upgradeOfGarbageGivesNothing_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::newRow("not json") << "Kestrel Road";
        QTest::newRow("array") << "[1]";
        QTest::newRow("lacks title") << "{\"uri\":\"/a\",\"album\":\"\",\"albumArtist\":\"\",\"discNumber\":1,\"trackNumber\":1,"
                                        "\"albumLength\":1,\"year\":1,\"lyrics\":\"\",\"duration\":0,\"bitrate\":0,"
                                        "\"timestamp\":\"2020-01-01T00:00:00.000\",\"artists\":[],\"genres\":[]}";
        // 1e400 is beyond the range of a double, about 1.8e308, so this number cannot be read even
        // though its notation is valid JSON.
        QTest::newRow("huge number") << "{\"uri\":\"/a\",\"title\":\"\",\"album\":\"\",\"albumArtist\":\"\",\"discNumber\":1e400,"
                                        "\"trackNumber\":1,\"albumLength\":1,\"year\":1,\"lyrics\":\"\",\"duration\":0,\"bitrate\":0,"
                                        "\"timestamp\":\"2020-01-01T00:00:00.000\",\"artists\":[],\"genres\":[]}";
    }
    void upgradeOfGarbageGivesNothing()
    {
        QFETCH(QString, hash);
        // Has to stand before the call. It also makes the warning compulsory: Qt Test fails the
        // test if the announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^HashEncoder.hashV1ToHashV2: "));
        QCOMPARE(HashEncoder::hashV1ToHashV2(hash), std::nullopt);
    }

    // The names have 32 hex digits and ".JPG", even for an empty uri. They are fixed here
    // literally because another digest would look for the cover of the same uri under another file
    // name.
    void coverFileNames_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << "/music/a.mp3" << "e3b7fc2ae9447bbec37a13bf916e3cf6.JPG";
        QTest::newRow("utf-8") << "/music/Ελληνικά/曲.flac" << "80a57445947d373ccbea698b8670ab4f.JPG";
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e.JPG";
    }
    void coverFileNames()
    {
        QFETCH(QString, uri);
        QFETCH(QString, name);
        QCOMPARE(HashEncoder::uriToCoverFileName(uri), name);
        QCOMPARE(HashEncoder::trackUriToCoverFile("/cache/Covers", uri), "/cache/Covers/" + name);
        QVERIFY(HashEncoder::uriToCoverFileName(uri + "/") != name);
        // Upper case must give another name, as paths can differ by case alone. The second half
        // lets the empty uri pass, which upper-casing leaves unchanged.
        QVERIFY(HashEncoder::uriToCoverFileName(uri.toUpper()) != name || uri.toUpper() == uri);
    }
};

QTEST_GUILESS_MAIN(TestTrackHash)
#include "tst_track_hash.moc"
