// Timed lyrics in LRC form and as JSON records: the validity test, the
// parser, the offset, the writer and the range of time stamps.

#include "app/mappers/lyrics_mappers.h"
#include "app/models/lyric.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using LyricList = QList<Lyric>;

// Runs LyricsMappers and Lyric over tables of inputs, with the expected result next to each input.
// Reading and writing LRC are tested apart first and then against each other, while the JSON part
// checks which numbers are accepted as a time stamp and which make fromJson throw.
class TestLyricsMappers : public QObject
{
    Q_OBJECT

private slots:
    void validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one time tag") << "[00:01.00]Hello" << true;
        QTest::newRow("tag in the middle") << "intro\nsome [12:3] text" << true;
        QTest::newRow("header tags only") << "[ar:Someone]\n[ti:Song]\nHello" << false;
        // A digit after the bracket is not enough: something must stand between the digit and the
        // closing bracket. "[1x]" further down is the smallest text used here that goes beyond
        // this.
        QTest::newRow("digit then bracket") << "[1]" << false;
        QTest::newRow("across a line break") << "[1\n]" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(LyricsMappers::isLrc(text), valid);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LyricList>("expected");
        // 1 minute and 2 seconds: 60000 + 2000 = 62000 ms.
        QTest::newRow("mm:ss") << "[01:02]a" << LyricList{{62000, "a"}};
        // The digits are a decimal fraction, so their number sets the scale: ".5" is 500 ms, ".23"
        // is 230 ms and ".234" is 234 ms.
        QTest::newRow("mm:ss.x") << "[00:01.5]a" << LyricList{{1500, "a"}};
        QTest::newRow("mm:ss.xx") << "[00:01.23]a" << LyricList{{1230, "a"}};
        QTest::newRow("mm:ss.xxx") << "[00:01.234]a" << LyricList{{1234, "a"}};
        // The third field is a fraction here too, not seconds after hours and minutes: 1000 + 230
        // = 1230 ms.
        QTest::newRow("colon before fraction") << "[00:01:23]a" << LyricList{{1230, "a"}};
        QTest::newRow("long minutes") << "[120:00.00]a" << LyricList{{7200000, "a"}};
        // A line with two tags gives two entries with the same text, and the result is ordered by
        // time, not by place in the file.
        QTest::newRow("several tags, sorted")
            << "[00:05.00][00:01.00]chorus\n[00:03.00]verse" << LyricList{{1000, "chorus"}, {3000, "verse"}, {5000, "chorus"}};
        QTest::newRow("equal times keep order") << "[00:01.00]x\n[00:01.00]y" << LyricList{{1000, "x"}, {1000, "y"}};
        QTest::newRow("headers skipped, text trimmed, CRLF")
            << "[ar:Someone]\r\n[ti:Song]\r\n[00:01.00]  Hello  \r\n" << LyricList{{1000, "Hello"}};
        QTest::newRow("brackets inside the text stay") << "[00:01.00]Hello [x]" << LyricList{{1000, "Hello [x]"}};
        QTest::newRow("offset +500") << "[offset:500]\n[00:01.00]a" << LyricList{{1500, "a"}};
        QTest::newRow("offset -500") << "[offset:-500]\n[00:01.00]a" << LyricList{{500, "a"}};
        // The offset also reaches lines that stand before it: 1000 + 250 = 1250.
        QTest::newRow("offset after the lines") << "[00:01.00]a\n[offset:+250]" << LyricList{{1250, "a"}};
        QTest::newRow("broken offset ignored") << "[offset:abc]\n[00:01.00]a" << LyricList{{1000, "a"}};
        QTest::newRow("negative result kept") << "[offset:-1500]\n[00:01.00]a" << LyricList{{-500, "a"}};
        QTest::newRow("loose tag gives no line") << "[1x]" << LyricList{};
        QTest::newRow("seconds of three digits rejected") << "[00:100.00]a" << LyricList{};
        QTest::newRow("fraction of four digits rejected") << "[00:01.2345]a" << LyricList{};
        // Twenty digits do not fit a 64-bit number. The bad line is dropped by itself and the next
        // one is still read.
        QTest::newRow("minutes beyond 64 bits rejected") << "[99999999999999999999:00.00]a\n[00:01.00]b"
                                                         << LyricList{{1000, "b"}};
        // This minute count fits in 64 bits, but not once multiplied by 60000, so the
        // multiplication needs its own range check.
        QTest::newRow("minutes overflowing milliseconds rejected") << "[9223372036854775:00.00]a" << LyricList{};
        // The offset is the largest qint64; adding the line's 1000 ms would overflow, so the line
        // is dropped instead of wrapping to a negative time.
        QTest::newRow("offset overflowing rejected")
            << "[offset:9223372036854775807]\n[00:01.00]a" << LyricList{};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(LyricList, expected);
        QCOMPARE(LyricsMappers::lyricsFromLrc(text), expected);
    }

    void toLrc_data()
    {
        QTest::addColumn<LyricList>("lyrics");
        QTest::addColumn<QString>("expected");
        QTest::newRow("61,234 ms") << LyricList{{61234, "a"}} << "[01:01.23]a\n";
        // 65 minutes and 9 ms. The minutes are counted within the hour, which leaves 05, and the 9
        // ms are cut to .00 where rounding would give .01.
        QTest::newRow("minutes within the hour") << LyricList{{3600000 + 5 * 60000 + 9, "b"}} << "[05:00.00]b\n";
        // The writer keeps the order of the list; sorting belongs to the parser.
        QTest::newRow("two lines, list order") << LyricList{{2000, "y"}, {1000, "x"}} << "[00:02.00]y\n[00:01.00]x\n";
        QTest::newRow("negative as zero") << LyricList{{-500, "z"}} << "[00:00.00]z\n";
        QTest::newRow("none") << LyricList{} << "";
    }
    void toLrc()
    {
        QFETCH(LyricList, lyrics);
        QFETCH(QString, expected);
        QCOMPARE(LyricsMappers::toLrc(lyrics), expected);
    }

    void roundTrip()
    {
        // The times are whole hundredths below one hour, which the written form can hold exactly:
        // 125990 ms is [02:05.99]. A value such as 61234 would come back as 61230.
        const LyricList lyrics{{0, "first"}, {61230, "second"}, {125990, "third"}};
        QCOMPARE(LyricsMappers::lyricsFromLrc(LyricsMappers::toLrc(lyrics)), lyrics);
    }

    void json_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("timestamp");
        QTest::newRow("integer") << QByteArray(R"({"timestamp": 1500, "text": "a"})") << true << qint64(1500);
        QTest::newRow("fraction truncated") << QByteArray(R"({"timestamp": 1.9, "text": "a"})") << true << qint64(1);
        QTest::newRow("negative fraction toward zero") << QByteArray(R"({"timestamp": -1.9, "text": "a"})") << true
                                                       << qint64(-1);
        QTest::newRow("too large") << QByteArray(R"({"timestamp": 1e300, "text": "a"})") << false << qint64(0);
        // One more than the largest qint64. As a double it is exactly 2^63, so a check against the
        // maximum converted to double must exclude the bound itself.
        QTest::newRow("2^63") << QByteArray(R"({"timestamp": 9223372036854775808, "text": "a"})") << false << qint64(0);
        QTest::newRow("too small") << QByteArray(R"({"timestamp": -1e19, "text": "a"})") << false << qint64(0);
        QTest::newRow("text missing") << QByteArray(R"({"timestamp": 1})") << false << qint64(0);
        QTest::newRow("timestamp as text") << QByteArray(R"({"timestamp": "1", "text": "a"})") << false << qint64(0);
        QTest::newRow("text as number") << QByteArray(R"({"timestamp": 1, "text": 2})") << false << qint64(0);
    }
    void json()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(qint64, timestamp);
        const QJsonValue value = QJsonDocument::fromJson(json).object();
        // Rows that must fail carry a time stamp of 0 merely to fill the column; it is not
        // compared.
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Lyric::fromJson(value));
            return;
        }
        QCOMPARE(Lyric::fromJson(value), (Lyric{timestamp, "a"}));
    }

    void notFinite()
    {
        QVERIFY(!wholeMilliseconds(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!wholeMilliseconds(std::numeric_limits<double>::infinity()));
        // The range is not symmetric: -2^63 is a valid qint64 and exact as a double, while +2^63
        // is refused above.
        QCOMPARE(wholeMilliseconds(-9223372036854775808.0), std::optional<qint64>(std::numeric_limits<qint64>::min()));
    }

    void record()
    {
        const Lyric lyric{1000, "a"};
        QCOMPARE(lyric.toString(), QStringLiteral("Lyric(timestamp: 1000, text: a)"));
        QCOMPARE(Lyric::fromJson(lyric.toJson()), lyric);
        // Equal records must have equal hashes, or look-ups in a QHash or QSet would miss them.
        QVERIFY(qHash(lyric) == qHash(Lyric{1000, "a"}));
        QVERIFY(!(lyric == Lyric{1000, "b"}));
    }
};

QTEST_GUILESS_MAIN(TestLyricsMappers)
#include "tst_lyrics_mappers.moc"
