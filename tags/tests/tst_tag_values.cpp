/*
 * Checks how raw tag text becomes a Tags value, and how Tags compares, hashes and prints.
 * Table-driven slots feed text to splitTagValue, splitDateTagValue and parseInteger one at a time;
 * the serialize slots then run whole raw maps through a TagWriter2TagReader, where the same
 * splitting rules meet the fallbacks between keys. Readers are built from
 * tagReaderConfiguration(), with one flag changed where a test is about that flag. The tests of
 * Tags itself start from sample(), so values changed there must be changed in the expectations
 * too.
 */
#include "tags/taglib_tag_reader.h"
#include "tags/tags.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace tags;

using OptionalText = std::optional<QString>;
// QFETCH checks a column's type against the one addColumn named, so both sides use this alias. An
// empty optional stands for a missing tag, as distinct from a tag that is present with empty text.
Q_DECLARE_METATYPE(OptionalText)
using OptionalInteger = std::optional<qint64>;
Q_DECLARE_METATYPE(OptionalInteger)
using Entries = QList<std::pair<QString, QString>>;

// QTest runs the private slots in turn, and a slot ending in _data fills the rows of the one it is
// named after. The tests share one object, hence one m_dir.
class TagValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void splitTagValue_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no text") << OptionalText() << QStringList();
        QTest::newRow("empty") << OptionalText(u""_qs) << QStringList();
        // Pieces that are blank after trimming are dropped, so separators alone give an empty list
        // and not a list of empty names.
        QTest::newRow("only separators") << OptionalText(u" ; , // / \\ | "_qs) << QStringList();
        QTest::newRow("all separators") << OptionalText(u"A;B,C//D/E\\F|G"_qs)
                                        << QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs, u"F"_qs, u"G"_qs};
        QTest::newRow("trimmed, in order") << OptionalText(u"A; B / C"_qs) << QStringList{u"A"_qs, u"B"_qs, u"C"_qs};
        // The first occurrence fixes the position: B, A, B gives B, A.
        QTest::newRow("repeated name once") << OptionalText(u"B, A, B"_qs) << QStringList{u"B"_qs, u"A"_qs};
        // Exempt names are taken out whole before the rest is split, so they lead the result:
        // Queen comes first in the text but third in the list.
        QTest::newRow("exempt name between others")
            << OptionalText(u"Queen; AC/DC / Earth, Wind & Fire, Toto"_qs)
            << QStringList{u"AC/DC"_qs, u"Earth, Wind & Fire"_qs, u"Queen"_qs, u"Toto"_qs};
        // Exempt names follow the order of their set, not of the text, where Tyler, The Creator
        // comes first.
        QTest::newRow("exempt names in their set's order")
            << OptionalText(u"Tyler, The Creator; AC/DC"_qs) << QStringList{u"AC/DC"_qs, u"Tyler, The Creator"_qs};
        // In another case the name loses its exemption and is cut at the slash like ordinary text.
        QTest::newRow("exempt name is case-sensitive") << OptionalText(u"ac/dc"_qs) << QStringList{u"ac"_qs, u"dc"_qs};
        QTest::newRow("exempt name repeated") << OptionalText(u"AC/DC;AC/DC"_qs) << QStringList{u"AC/DC"_qs};
    }
    void splitTagValue()
    {
        QFETCH(OptionalText, text);
        QFETCH(QStringList, names);
        TagWriter2TagReader reader(tagReaderConfiguration());
        QCOMPARE(reader.splitTagValue(text), names);
    }

    void splitTagValueWithoutExemptNames()
    {
        auto configuration = tagReaderConfiguration();
        // With the exemption off, the same AC/DC that stays whole in the rows above falls into two
        // names.
        configuration.keepExemptNamesWhole = false;
        TagWriter2TagReader reader(configuration);
        QCOMPARE(reader.splitTagValue(u"AC/DC"_qs), (QStringList{u"AC"_qs, u"DC"_qs}));
    }

    void splitDateTagValue_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("year");
        QTest::newRow("no text") << OptionalText() << OptionalText();
        QTest::newRow("iso date") << OptionalText(u"2010-05-01"_qs) << OptionalText(u"2010"_qs);
        // After trimming, eight digits count as year, month and day run together, so the first
        // four are the year.
        QTest::newRow("eight digits") << OptionalText(u" 20100501 "_qs) << OptionalText(u"2010"_qs);
        // The year passes through a number on its way out: 0999 becomes 999.
        QTest::newRow("leading zeros dropped") << OptionalText(u"09991231"_qs) << OptionalText(u"999"_qs);
        QTest::newRow("year only") << OptionalText(u"1999"_qs) << OptionalText(u"1999"_qs);
        // The first piece is taken as the year even where it is a day, so 1.5.2001 gives 1.
        QTest::newRow("dotted") << OptionalText(u"1.5.2001"_qs) << OptionalText(u"1"_qs);
        QTest::newRow("slashed") << OptionalText(u" 2001 /05"_qs) << OptionalText(u"2001"_qs);
        // Eight characters alone do not make a compact date. Letters are not cut to four but come
        // back whole, trimmed.
        QTest::newRow("eight letters") << OptionalText(u"  abcdefgh "_qs) << OptionalText(u"abcdefgh"_qs);
    }
    void splitDateTagValue()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, year);
        QCOMPARE(PlatformTagReader::splitDateTagValue(text), year);
    }

    void parseInteger_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalInteger>("number");
        QTest::newRow("no text") << OptionalText() << OptionalInteger();
        QTest::newRow("blanks around") << OptionalText(u"  7 "_qs) << OptionalInteger(7);
        QTest::newRow("signs") << OptionalText(u"-12"_qs) << OptionalInteger(-12);
        QTest::newRow("plus") << OptionalText(u"+3"_qs) << OptionalInteger(3);
        QTest::newRow("slash after") << OptionalText(u"7/"_qs) << OptionalInteger(7);
        QTest::newRow("of total") << OptionalText(u"3/12"_qs) << OptionalInteger(3);
        // The number is what stands before the slash. With nothing there the result is empty; the
        // 7 after it is not used instead.
        QTest::newRow("slash before") << OptionalText(u"/7"_qs) << OptionalInteger();
        QTest::newRow("word") << OptionalText(u"seven"_qs) << OptionalInteger();
        // Blanks are forgiven at the ends but not between digits, so this is neither 1 nor 12.
        QTest::newRow("blank inside") << OptionalText(u"1 2"_qs) << OptionalInteger();
        QTest::newRow("hexadecimal") << OptionalText(u"0x10"_qs) << OptionalInteger();
    }
    void parseInteger()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalInteger, number);
        QCOMPARE(PlatformTagReader::parseInteger(text), number);
    }

    void tagsEquality()
    {
        Tags a = sample();
        Tags b = a;
        b.timestamp = a.timestamp.addMSecs(0);
        // Same artists in reverse order: equality must not depend on the order of the list.
        b.artists = {u"Second"_qs, u"First"_qs};
        QVERIFY(a == b);
        // Values that compare equal must hash equal, or a lookup in a hash container would miss
        // them. The hash must therefore ignore artist order as well.
        QCOMPARE(qHash(a), qHash(b));
        b.genres.append(u"Other"_qs);
        QVERIFY(!(a == b));
        b = a;
        // One millisecond is enough to make two values differ, so the comparison must not round to
        // seconds.
        b.timestamp = a.timestamp.addMSecs(1);
        QVERIFY(!(a == b));
        b = a;
        b.year = 2000;
        QVERIFY(!(a == b));
    }

    void tagsJsonKeepsFieldOrder()
    {
        const Tags tags = sample();
        // The order is checked on the raw bytes, because QJsonObject sorts its keys and a parsed
        // object could no longer show it.
        const QByteArray json = tags.toJson();
        const QStringList keys{u"uri"_qs,  u"title"_qs,    u"album"_qs,   u"albumArtist"_qs, u"discNumber"_qs,
                               u"trackNumber"_qs, u"albumLength"_qs, u"year"_qs, u"lyrics"_qs, u"duration"_qs,
                               u"bitrate"_qs, u"timestamp"_qs, u"artists"_qs, u"genres"_qs};
        qsizetype last = -1;
        for (const QString &key : keys) {
            // The quotes and colon keep "album" from matching inside "albumArtist". A missing key
            // gives -1, which is never above last, not even for the first key, so it fails the
            // check below.
            const auto at = json.indexOf('"' + key.toUtf8() + "\":");
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.value(u"title"_qs).toString(), tags.title);
        QCOMPARE(object.value(u"lyrics"_qs).toString(), tags.lyrics);
        QCOMPARE(object.value(u"timestamp"_qs).toInteger(), tags.timestamp.toMSecsSinceEpoch());
        QCOMPARE(object.value(u"artists"_qs).toArray(), QJsonArray({u"First"_qs, u"Second"_qs}));
        QCOMPARE(object.value(u"trackNumber"_qs).toInteger(), 3);
    }

    void tagsText()
    {
        Tags tags = sample();
        // Replaces the sample's two-line lyrics to keep the expected text on one line. Duration
        // and bitrate are not set in sample() and print as 0.
        tags.lyrics = u"la"_qs;
        QCOMPARE(tags.toString(),
                 u"Tags(/music/a.flac, Title \"q\", Album, Band, 1, 3, 12, 1999, la, 0, 0, 86400123, "
                 "{First, Second}, {Rock})"_qs);
    }

    // The raw map to Tags, for maps as TagLib spells them.
    void serialize_data()
    {
        // Each row names one field of the resulting Tags and the value it should have, so one map
        // can serve several rows.
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        using E = Entries;
        QTest::newRow("artist of two, no album artist: artists")
            << E{{u"ARTIST"_qs, u"A;B"_qs}} << u"artists"_qs << QVariant(QStringList{u"A"_qs, u"B"_qs});
        // Without an ALBUMARTIST the first of the split artists stands in: A;B gives A, not both.
        QTest::newRow("artist of two, no album artist: album artist")
            << E{{u"ARTIST"_qs, u"A;B"_qs}} << u"albumArtist"_qs << QVariant(u"A"_qs);
        // Album artists are split like other names, then joined again with a comma and a blank.
        QTest::newRow("album artists joined") << E{{u"ALBUMARTIST"_qs, u"X;Y"_qs}, {u"ARTIST"_qs, u"A"_qs}}
                                              << u"albumArtist"_qs << QVariant(u"X, Y"_qs);
        QTest::newRow("ARTISTS first") << E{{u"ARTIST"_qs, u"A"_qs}, {u"ARTISTS"_qs, u"C;D"_qs}} << u"artists"_qs
                                       << QVariant(QStringList{u"C"_qs, u"D"_qs});
        QTest::newRow("track of total: number") << E{{u"TRACKNUMBER"_qs, u"5/10"_qs}} << u"trackNumber"_qs << QVariant(5);
        QTest::newRow("track of total: length") << E{{u"TRACKNUMBER"_qs, u"5/10"_qs}} << u"albumLength"_qs << QVariant(10);
        // No total after the number leaves the album length at 0.
        QTest::newRow("track alone: length") << E{{u"TRACKNUMBER"_qs, u"5"_qs}} << u"albumLength"_qs << QVariant(0);
        QTest::newRow("disc") << E{{u"DISCNUMBER"_qs, u"2/3"_qs}} << u"discNumber"_qs << QVariant(2);
        QTest::newRow("iso date") << E{{u"DATE"_qs, u"2010-05-01"_qs}} << u"year"_qs << QVariant(2010);
        // DATE is split into values first and the last one wins: 1999;2004-01-01 gives 2004-01-01,
        // whose year is 2004.
        QTest::newRow("two dates: the last") << E{{u"DATE"_qs, u"1999;2004-01-01"_qs}} << u"year"_qs << QVariant(2004);
        // Titles are not split, although the semicolon separates artists and genres.
        QTest::newRow("two titles") << E{{u"TITLE"_qs, u"One;Two"_qs}} << u"title"_qs << QVariant(u"One;Two"_qs);
        // The fallback title is the file name with its extension, taken from the uri passed to
        // serialize.
        QTest::newRow("no title: base name") << E{} << u"title"_qs << QVariant(u"a b.flac"_qs);
        QTest::newRow("genres") << E{{u"GENRE"_qs, u"Rock/Pop"_qs}} << u"genres"_qs
                                << QVariant(QStringList{u"Rock"_qs, u"Pop"_qs});
        QTest::newRow("lyrics") << E{{u"LYRICS"_qs, u"la\nla"_qs}} << u"lyrics"_qs << QVariant(u"la\nla"_qs);
        // The key lookup is case-sensitive, so this map counts as having no title.
        QTest::newRow("lower-case keys are not TagLib's") << E{{u"title"_qs, u"x"_qs}} << u"title"_qs
                                                          << QVariant(u"a b.flac"_qs);
    }
    void serialize()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        TagMap map;
        for (const auto &[key, value] : entries)
            map.insert(key, value);
        TagWriter2TagReader reader(tagReaderConfiguration());
        const QString uri = m_dir.filePath(u"a b.flac"_qs);
        const Tags tags = reader.serialize(uri, map);
        QCOMPARE(tags.uri, uri);
        // The map holds no audio properties, so both numbers stay 0 in each row.
        QCOMPARE(tags.duration, 0);
        QCOMPARE(tags.bitrate, 0);
        // The casts give the numbers the int type of the expected QVariants. A field name misspelt
        // in a row yields an invalid QVariant and so fails the comparison.
        const QVariantMap fields{{u"artists"_qs, tags.artists},         {u"albumArtist"_qs, tags.albumArtist},
                                 {u"trackNumber"_qs, int(tags.trackNumber)}, {u"albumLength"_qs, int(tags.albumLength)},
                                 {u"discNumber"_qs, int(tags.discNumber)}, {u"year"_qs, int(tags.year)},
                                 {u"title"_qs, tags.title},             {u"genres"_qs, tags.genres},
                                 {u"lyrics"_qs, tags.lyrics}};
        QCOMPARE(fields.value(field), expected);
    }

    void serializeDateSplitOnlyBetweenValues()
    {
        // By default the slashes separate values: 05, 01 and 2010, of which the last is the year.
        // With the flag set the text stays one value, and splitDateTagValue takes its first piece,
        // 05, as year 5.
        const TagMap map{{u"DATE"_qs, u"05/01/2010"_qs}};
        TagWriter2TagReader splitting(tagReaderConfiguration());
        QCOMPARE(splitting.serialize(u"x.mp3"_qs, map).year, 2010);
        auto configuration = tagReaderConfiguration();
        configuration.splitDateOnlyBetweenValues = true;
        TagWriter2TagReader between(configuration);
        QCOMPARE(between.serialize(u"x.mp3"_qs, map).year, 5);
    }

    // The modification time of the file, for a plain path and a file URI;
    // the current time for an address that names no file.
    void serializeTimestamp()
    {
        const QString path = m_dir.filePath(u"stamp.ogg"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A whole second, so a file system with coarse times keeps it exactly, and far enough back
        // that the current time cannot pass for it.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'500'000'000);
        // setFileTime needs an open file. Nothing is written after this, so closing does not move
        // the time again.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        TagWriter2TagReader reader(tagReaderConfiguration());
        QCOMPARE(reader.serialize(path, {}).timestamp, stamp);
        QCOMPARE(reader.serialize(QUrl::fromLocalFile(path).toString(), {}).timestamp, stamp);
        QCOMPARE(reader.serialize(QUrl::fromLocalFile(path).toString(), {}).title, u"stamp.ogg"_qs);
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = reader.serialize(m_dir.filePath(u"missing.ogg"_qs), {}).timestamp;
        // The time must fall between the clock readings around the call, with one millisecond of
        // slack at the lower end.
        QVERIFY(now >= before.addMSecs(-1) && now <= QDateTime::currentDateTime());
    }

private:
    // The numbers differ from one another so that swapped fields show. The quotes in the title and
    // the line break in the lyrics force escaping in JSON, and the 123 milliseconds reveal a
    // timestamp cut to seconds.
    static Tags sample()
    {
        Tags tags;
        tags.uri = u"/music/a.flac"_qs;
        tags.title = u"Title \"q\""_qs;
        tags.album = u"Album"_qs;
        tags.albumArtist = u"Band"_qs;
        tags.discNumber = 1;
        tags.trackNumber = 3;
        tags.albumLength = 12;
        tags.year = 1999;
        tags.lyrics = u"[00:01.00]line\n\"two\""_qs;
        tags.timestamp = QDateTime::fromMSecsSinceEpoch(86'400'123);
        tags.artists = {u"First"_qs, u"Second"_qs};
        tags.genres = {u"Rock"_qs};
        return tags;
    }

    // Removed with its contents when the test object goes. Names such as "a b.flac" and
    // "missing.ogg" are never created in it, and the timestamp test relies on that for the latter.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TagValuesTest)
#include "tst_tag_values.moc"
