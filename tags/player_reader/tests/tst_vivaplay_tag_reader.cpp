/*
 * Checks the player-based tag reader from two sides: `serialize` is fed hand-made tag maps, while
 * whole requests load fixture files through the hidden libmpv player. Most tests share one reader,
 * built in `initTestCase` and disposed in `cleanupTestCase`; a test that needs network schemes,
 * the fallback factory or a disposed reader builds its own. Failures are turned into short texts
 * by `failureOf`, so a test can demand one outcome or accept several. A local server counts
 * incoming connections, which shows whether an address was really contacted.
 */
#include "tags/player_reader/vivaplay_tag_reader.h"
#include "tags/tag_reader.h"

#include "platform/async.h"
#include "player/native/mpv_api.h"
#include "player/native_player.h"
#include "player/player.h"
#include "player/vivaplay.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tags;
using namespace std::chrono_literals;

namespace {

// Takes a flat list of key, value, key, value. Keys keep their case, because lower-casing them is
// part of what `serialize` is tested for.
TagMap tagMap(const QStringList &pairs)
{
    TagMap map;
    // The bound `i + 1` leaves out a last key that has no value, so an odd list never reads past
    // its end.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        map.insert(pairs[i], pairs[i + 1]);
    return map;
}

// Wraps the chosen field in a QVariant, so that one table of rows can check texts, numbers and
// lists alike. `timestamp` is left out: it depends on the file and the clock and has a test of its
// own.
QVariant fieldOf(const Tags &tags, const QString &field)
{
    if (field == u"uri") return tags.uri;
    if (field == u"title") return tags.title;
    if (field == u"album") return tags.album;
    if (field == u"albumArtist") return tags.albumArtist;
    if (field == u"discNumber") return tags.discNumber;
    if (field == u"trackNumber") return tags.trackNumber;
    if (field == u"albumLength") return tags.albumLength;
    if (field == u"year") return tags.year;
    if (field == u"lyrics") return tags.lyrics;
    if (field == u"duration") return tags.duration;
    if (field == u"bitrate") return tags.bitrate;
    if (field == u"artists") return tags.artists;
    if (field == u"genres") return tags.genres;
    // Ends the run on a misspelt field name in a row; since qFatal does not return, no value is
    // needed after it.
    qFatal("unknown field");
}

// Asks libmpv itself, so the tests see the value in force and not the one the reader meant to set.
// An unreadable property gives a null string, which fails a comparison with "no" or "yes".
QString mpvProperty(player::NativePlayer &native, const char *name)
{
    const auto mpv = player::MpvApi::current();
    char *text = mpv->get_property_string(native.handle(), name);
    if (!text)
        return {};
    const QString value = QString::fromUtf8(text);
    // The text belongs to libmpv and has to go back through its own `free`, after the copy above
    // was made.
    mpv->free(text);
    return value;
}

// What a failed request threw: "format", "timeout" or "other: <what>".
template<typename Fn>
QString failureOf(Fn fn)
{
    // Handlers are tried in order, so the two specific types must stand before the general one to
    // get their own words. This relies on the wait inside `fn` rethrowing what the request threw.
    try {
        fn();
    } catch (const FormatError &) {
        return QStringLiteral("format");
    } catch (const platform::TimeoutError &) {
        return QStringLiteral("timeout");
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    // Reached when `fn` threw nothing, so "none" stands for success.
    return QStringLiteral("none");
}

// Counts the connections a local server receives; closes them at once, or
// keeps them open without ever answering.
class ConnectionCounter : public QObject
{
public:
    explicit ConnectionCounter(bool answerNever = false)
    {
        // No port is given, so the system picks a free one and `url` reads it back. Connections
        // are counted only while an event loop runs in this thread.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this, answerNever] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++count;
                // The counter owns the socket from here on, so an unanswered connection stays open
                // until the counter is destroyed.
                socket->setParent(this);
                if (!answerNever)
                    socket->close();
            }
        });
    }
    // The scheme is only text put before the same host and port. An "ftp" address therefore
    // reaches this server too, and a wrongly attempted load would be counted.
    QString url(const QString &scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/tone.mp3").arg(scheme).arg(m_server.serverPort());
    }
    int count = 0;

private:
    QTcpServer m_server;
};

} // namespace

class TestVivaplayTagReader : public QObject
{
    Q_OBJECT

    std::shared_ptr<VivaplayTagReader> m_reader;
    // Shared by all tests for covers and the playlist, so file names must differ between tests or
    // be removed before use.
    QTemporaryDir m_dir;

    Tags parse(const QString &uri, const std::optional<QString> &cover = std::nullopt,
               std::chrono::milliseconds timeout = 10s)
    {
        return testsupport::waitFor(m_reader->parse(uri, cover, timeout));
    }

private slots:
    // The library is initialised before the reader, whose constructor already creates a player and
    // starts its set-up. That set-up holds the core's lock, so the first request waits until the
    // settings are written.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        player::Vivaplay::ensureInitialized();
        m_reader = std::make_shared<VivaplayTagReader>(tagReaderConfiguration());
    }

    void cleanupTestCase()
    {
        // The pointer is still null if `initTestCase` stopped at its first check.
        if (m_reader)
            testsupport::waitFor(m_reader->dispose());
    }

    // Each row names the raw pairs, the one field to look at and its expected value; the other
    // fields are not checked by that row.
    void serializeMapsFields_data()
    {
        QTest::addColumn<QStringList>("raw");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        const QStringList none;
        QTest::newRow("no tags: title is the base name") << none << "title" << QVariant("tone.flac");
        QTest::newRow("no tags: album") << none << "album" << QVariant(QString());
        QTest::newRow("no tags: album artist") << none << "albumArtist" << QVariant(QString());
        QTest::newRow("no tags: disc") << none << "discNumber" << QVariant(qint64(0));
        QTest::newRow("no tags: track") << none << "trackNumber" << QVariant(qint64(0));
        QTest::newRow("no tags: album length") << none << "albumLength" << QVariant(qint64(0));
        QTest::newRow("no tags: year") << none << "year" << QVariant(qint64(0));
        QTest::newRow("no tags: lyrics") << none << "lyrics" << QVariant(QString());
        QTest::newRow("no tags: artists") << none << "artists" << QVariant(QStringList());
        QTest::newRow("no tags: genres") << none << "genres" << QVariant(QStringList());
        QTest::newRow("uri kept") << none << "uri" << QVariant("/music/a/tone.flac");

        QTest::newRow("upper-case title") << QStringList{"TITLE", "Song"} << "title" << QVariant("Song");
        // Only a missing key falls back to the base name; a key that is present with an empty
        // value is kept as it is.
        QTest::newRow("empty title stays empty") << QStringList{"title", ""} << "title" << QVariant(QString(""));
        // Both keys become "title" when lower-cased, and the second insertion replaces the first,
        // giving "b".
        QTest::newRow("later key of the same name wins") << QStringList{"Title", "a", "TITLE", "b"} << "title"
                                                         << QVariant("b");
        QTest::newRow("album_artist split and joined") << QStringList{"album_artist", "A;B"} << "albumArtist"
                                                       << QVariant("A, B");
        QTest::newRow("ALBUMARTIST") << QStringList{"ALBUMARTIST", "X / Y"} << "albumArtist" << QVariant("X, Y");
        // Without an album artist the "artist" text is split into First and Second, and only the
        // first part is used.
        QTest::newRow("album artist from the first artist")
            << QStringList{"artist", "First;Second"} << "albumArtist" << QVariant("First");
        // The order in the map does not matter here: `album_artist` is looked up first and
        // `albumartist` only if that is missing.
        QTest::newRow("album_artist before albumartist")
            << QStringList{"albumartist", "B", "album_artist", "A"} << "albumArtist" << QVariant("A");
        QTest::newRow("disc") << QStringList{"disc", "2/3"} << "discNumber" << QVariant(qint64(2));
        // A value that is no number counts as missing: "x" yields nothing, so the 5 of
        // `discnumber` is taken.
        QTest::newRow("discnumber when disc is no number")
            << QStringList{"disc", "x", "DISCNUMBER", "5"} << "discNumber" << QVariant(qint64(5));
        QTest::newRow("track 3/12") << QStringList{"track", "3/12"} << "trackNumber" << QVariant(qint64(3));
        // With no `tracktotal`, the length is the part after the last slash: "3/12" gives 12,
        // while the row above takes 3 from the same text.
        QTest::newRow("album length from track 3/12") << QStringList{"track", "3/12"} << "albumLength"
                                                      << QVariant(qint64(12));
        QTest::newRow("tracknumber") << QStringList{"TRACKNUMBER", "7"} << "trackNumber" << QVariant(qint64(7));
        QTest::newRow("tracktotal") << QStringList{"track", "3/12", "TRACKTOTAL", "9"} << "albumLength"
                                    << QVariant(qint64(9));
        // The mere presence of `tracktotal` decides: "many" gives 0, and the 12 in "3/12" is not
        // used instead.
        QTest::newRow("tracktotal not a number") << QStringList{"track", "3/12", "tracktotal", "many"}
                                                 << "albumLength" << QVariant(qint64(0));
        QTest::newRow("year") << QStringList{"year", "1999", "date", "2010"} << "year" << QVariant(qint64(1999));
        QTest::newRow("year from date") << QStringList{"date", "2010-05-01"} << "year" << QVariant(qint64(2010));
        QTest::newRow("year from eight digits") << QStringList{"DATE", "20100501"} << "year"
                                                << QVariant(qint64(2010));
        // The exact key "lyrics" wins even though "lyrics-eng" was inserted before it.
        QTest::newRow("lyrics") << QStringList{"lyrics-eng", "b", "LYRICS", "a"} << "lyrics" << QVariant("a");
        // Without the exact key, the first key containing "lyrics" is taken. Expecting "b"
        // requires TagMap to iterate in insertion order; sorted by key, "lyrics-deu" would come
        // first and give "c".
        QTest::newRow("lyrics under another key") << QStringList{"x", "0", "lyrics-eng", "b", "lyrics-deu", "c"}
                                                  << "lyrics" << QVariant("b");
        QTest::newRow("duration") << QStringList{"duration", "215"} << "duration" << QVariant(qint64(215));
        QTest::newRow("bitrate") << QStringList{"BITRATE", "320000"} << "bitrate" << QVariant(qint64(320000));
        // `artists` replaces `artist` altogether, so Z is gone, and the repeated A is dropped.
        QTest::newRow("artists before artist")
            << QStringList{"artist", "Z", "ARTISTS", "A;B;A"} << "artists" << QVariant(QStringList{"A", "B"});
        // The slash inside AC/DC must not split the name, while the one after "Other" does. The
        // exempt name comes first in the result although it stands second in the text.
        QTest::newRow("artist with an exempt name") << QStringList{"artist", "Other / AC/DC"} << "artists"
                                                    << QVariant(QStringList{"AC/DC", "Other"});
        QTest::newRow("genre") << QStringList{"GENRE", "Rock|Pop"} << "genres" << QVariant(QStringList{"Rock", "Pop"});
        QTest::newRow("genres before genre") << QStringList{"genre", "X", "genres", "Y"} << "genres"
                                             << QVariant(QStringList{"Y"});
    }

    void serializeMapsFields()
    {
        QFETCH(QStringList, raw);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // The path need not exist: a file without a modification time only makes `timestamp` fall
        // back to the current time.
        const Tags tags = m_reader->serialize(QStringLiteral("/music/a/tone.flac"), tagMap(raw));
        QCOMPARE(fieldOf(tags, field), expected);
    }

    void serializeTakesTheModificationTime()
    {
        const QString path = testsupport::fixture(QStringLiteral("tone.wav"));
        const QDateTime modified = QFileInfo(path).lastModified();
        QCOMPARE(m_reader->serialize(path, {}).timestamp, modified);
        // The same file given as a file URL must lead to the same modification time as its plain
        // path.
        QCOMPARE(m_reader->serialize(QUrl::fromLocalFile(path).toString(), {}).timestamp, modified);

        const QDateTime before = QDateTime::currentDateTime();
        const Tags missing = m_reader->serialize(QStringLiteral("/does/not/exist.mp3"), {});
        // A missing file gets the current time, so the result is bracketed by clock readings taken
        // before and after the call, with one second of slack at the lower end.
        QVERIFY(missing.timestamp >= before.addSecs(-1));
        QVERIFY(missing.timestamp <= QDateTime::currentDateTime());
    }

    void readsFixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("track");
        QTest::addColumn<qint64>("disc");
        QTest::addColumn<QString>("albumArtist");
        QTest::addColumn<bool>("hasLyrics");
        QTest::addColumn<bool>("hasCover");
        const QString band = QStringLiteral("Fixture Band");
        QTest::newRow("flac") << "tone.flac" << qint64(1) << qint64(1) << band << true << true;
        QTest::newRow("mp3") << "tone.mp3" << qint64(2) << qint64(1) << band << true << true;
        QTest::newRow("m4a") << "tone.m4a" << qint64(3) << qint64(1) << band << true << true;
        // RIFF INFO holds no album artist, disc or lyrics: the album artist
        // falls back to the first artist.
        QTest::newRow("wav") << "tone.wav" << qint64(4) << qint64(0) << "First Artist" << false << false;
        QTest::newRow("ogg") << "tone.ogg" << qint64(5) << qint64(2) << band << true << false;
        QTest::newRow("opus") << "tone.opus" << qint64(6) << qint64(2) << band << true << false;
    }

    void readsFixtures()
    {
        QFETCH(QString, name);
        QFETCH(qint64, track);
        QFETCH(qint64, disc);
        QFETCH(QString, albumArtist);
        QFETCH(bool, hasLyrics);
        QFETCH(bool, hasCover);
        const QString path = testsupport::fixture(name);
        // The whole fixture name goes into the cover's name, such as tone.mp3.jpg, so a cover left
        // by one row cannot satisfy another.
        const QString cover = m_dir.filePath(name + QStringLiteral(".jpg"));

        // `metadata` and `serialize` are called separately here, so the cover is written during
        // the first step and the fields are mapped in the second.
        const TagMap raw = testsupport::waitFor(m_reader->metadata(path, cover, 10s));
        const Tags tags = m_reader->serialize(path, raw);

        QCOMPARE(tags.uri, path);
        QCOMPARE(tags.title, QStringLiteral("Tone ") + QFileInfo(name).suffix());
        QCOMPARE(tags.album, QStringLiteral("Fixture Album"));
        QCOMPARE(tags.albumArtist, albumArtist);
        QCOMPARE(tags.artists, (QStringList{"First Artist", "Second Artist"}));
        QCOMPARE(tags.genres, (QStringList{"Electronic", "Ambient"}));
        QCOMPARE(tags.year, qint64(2021));
        QCOMPARE(tags.trackNumber, track);
        QCOMPARE(tags.discNumber, disc);
        QCOMPARE(tags.albumLength, qint64(6));
        QCOMPARE(tags.lyrics, hasLyrics ? QStringLiteral("[00:00.50]First line\n[00:01.00]Second line") : QString());
        QCOMPARE(tags.timestamp, QFileInfo(path).lastModified());

        // Without an embedded picture the screenshot command fails, but the request still succeeds
        // with its tags. A missing file is therefore the expected result for wav, ogg and opus.
        QCOMPARE(QFileInfo::exists(cover), hasCover);
        if (hasCover) {
            const QImage image(cover);
            QCOMPARE(image.size(), QSize(64, 64));
        }
    }

    void coverFormatFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("jpg") << "cover.jpg" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("JPG") << "COVER.JPG" << QByteArray("\xFF\xD8\xFF");
        // The escape ends before the P, which is no hexadecimal digit, so the text holds one byte
        // followed by "PNG".
        QTest::newRow("png") << "cover.png" << QByteArray("\x89PNG");
    }

    void coverFormatFollowsTheExtension()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, magic);
        const QString cover = m_dir.filePath(fileName);
        // On a file system that ignores case, cover.jpg and COVER.JPG are one file, and a leftover
        // from the earlier row would pass the check without a new cover being written.
        QFile::remove(cover);
        parse(testsupport::fixture(QStringLiteral("tone.mp3")), cover);
        QFile file(cover);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(magic.size()), magic);
    }

    // The player's error report reaches the request through its error listener, which fails it
    // with a FormatError well before the ten seconds are over.
    void missingFileGivesFormatError()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing.mp3"));
        const QString cover = m_dir.filePath(QStringLiteral("missing.jpg"));
        QCOMPARE(failureOf([&] { parse(path, cover); }), QStringLiteral("format"));
        // The cover is requested only after the tags have arrived, so a failed load must leave no
        // file.
        QVERIFY(!QFileInfo::exists(cover));
        // The reader goes on working.
        QCOMPARE(parse(testsupport::fixture(QStringLiteral("tone.ogg"))).title, QStringLiteral("Tone ogg"));
    }

    void requestAfterTimeOutWorks()
    {
        // The server never answers, so the load cannot finish in time.
        ConnectionCounter server(true);
        // The shared reader allows no network scheme and would refuse the address before loading
        // it, so this test needs a reader that accepts http.
        VivaplayTagReader reader(tagReaderConfiguration(), {QStringLiteral("http")});
        const QString cover = m_dir.filePath(QStringLiteral("timeout.jpg"));
        QCOMPARE(failureOf([&] {
                     testsupport::waitFor(reader.parse(server.url(QStringLiteral("http")), cover, 500ms));
                 }),
                 QStringLiteral("timeout"));
        // Shows that the load really began, so the timeout came from the silent server and not
        // from a request that never left.
        QVERIFY(server.count > 0);
        QVERIFY(!QFileInfo::exists(cover));

        const QString path = testsupport::fixture(QStringLiteral("tone.mp3"));
        // Uses the same reader and cover path again. The timed-out request has to stop its load
        // and release the lock, or this one would fail or never start.
        const Tags tags = testsupport::waitFor(reader.parse(path, cover, 10s));
        QCOMPARE(tags.title, QStringLiteral("Tone mp3"));
        QCOMPARE(QImage(cover).size(), QSize(64, 64));
        testsupport::waitFor(reader.dispose());
    }

    void abandonedLoadsDoNotLeakIntoTheNextRequest()
    {
        // A request with no time to wait abandons its load (or, rarely, is
        // answered at once); the next request must get its own file's tags,
        // never the abandoned one's.
        const QStringList names{"tone.flac", "tone.mp3", "tone.m4a", "tone.opus", "tone.ogg"};
        int abandoned = 0;
        for (int round = 0; round < 3; ++round) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QString first = testsupport::fixture(names[i]);
                // The index wraps around, so after tone.ogg comes tone.flac. The following file
                // always differs from the abandoned one, which makes leaked tags visible in the
                // title.
                const QString next = names[(i + 1) % names.size()];
                const QString failure = failureOf([&] { parse(first, std::nullopt, 0ms); });
                QVERIFY2(failure == u"timeout" || failure == u"none", qPrintable(failure));
                // Adds one for each timeout; over three rounds of five files there are fifteen
                // attempts.
                abandoned += failure == u"timeout";
                QCOMPARE(parse(testsupport::fixture(next)).title, QStringLiteral("Tone ") + QFileInfo(next).suffix());
            }
        }
        // If every request had been answered at once, nothing would have been abandoned and the
        // loop would have proved nothing.
        QVERIFY(abandoned > 0);
    }

    void hiddenPlayerIsConfined()
    {
        // The set-up runs detached from the constructor. A finished request shows that it is over,
        // because both take the same lock.
        parse(testsupport::fixture(QStringLiteral("tone.wav"))); // after the set-up
        auto *native = dynamic_cast<player::NativePlayer *>(m_reader->player().platformPlayer());
        QVERIFY(native);
        QCOMPARE(mpvProperty(*native, "load-scripts"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*native, "load-stats-overlay"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*native, "load-osd-console"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*native, "ytdl"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*native, "access-references"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*native, "audio-display"), QStringLiteral("embedded-first"));
        QCOMPARE(mpvProperty(*native, "pause"), QStringLiteral("yes"));
        // Between requests the player holds no file.
        QCOMPARE(mpvProperty(*native, "idle-active"), QStringLiteral("yes"));
    }

    void refusedAddressesReachNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("http not allowed") << "http";
        QTest::newRow("playlist naming a network address") << "playlist";
        QTest::newRow("libmpv's own scheme") << "memory";
    }

    // The http and memory addresses are refused by the reader before anything is loaded. The
    // playlist is an ordinary local path and passes that check, so there the player's settings and
    // its protocol whitelist must prevent the connection.
    void refusedAddressesReachNothing()
    {
        QFETCH(QString, kind);
        ConnectionCounter server;
        QString uri;
        if (kind == u"http") {
            uri = server.url(QStringLiteral("http"));
        } else if (kind == u"playlist") {
            uri = m_dir.filePath(QStringLiteral("list.m3u"));
            // The file object ends with this branch, which closes and flushes the playlist before
            // the player opens it.
            QFile list(uri);
            QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
            list.write(server.url(QStringLiteral("http")).toUtf8() + "\n");
        } else {
            uri = QStringLiteral("memory://not a file");
        }
        const QString failure = failureOf([&] { parse(uri, std::nullopt, 3s); });
        // Either failure will do, since the player may report an error or just never deliver tags;
        // what counts is that no connection was made.
        QVERIFY2(failure == u"format" || failure == u"timeout", qPrintable(failure));
        // Keeps the event loop running a little longer, so that a late connection would still be
        // accepted and counted.
        QTest::qWait(200);
        QCOMPARE(server.count, 0);
    }

    void allowedNetworkSchemeIsLoaded()
    {
        ConnectionCounter server;
        // The scheme is given in upper case on purpose: the constructor lower-cases the list, and
        // addresses are compared in lower case.
        VivaplayTagReader reader(tagReaderConfiguration(), {QStringLiteral("HTTP")});
        QCOMPARE(reader.networkSchemes(), QStringList{QStringLiteral("http")});
        // The server closes each connection without sending anything, so the request cannot
        // succeed; only the contact itself matters.
        const QString failure =
            failureOf([&] { testsupport::waitFor(reader.parse(server.url(QStringLiteral("http")), std::nullopt, 5s)); });
        QVERIFY2(failure == u"format" || failure == u"timeout", qPrintable(failure));
        QTRY_VERIFY(server.count > 0);
        // Still only the allowed scheme.
        const int before = server.count;
        // Here "format" is the only accepted answer, because the scheme is refused before the
        // player is given anything to load.
        QCOMPARE(failureOf([&] {
                     testsupport::waitFor(reader.parse(server.url(QStringLiteral("ftp")), std::nullopt, 3s));
                 }),
                 QStringLiteral("format"));
        QCOMPARE(server.count, before);
        testsupport::waitFor(reader.dispose());
    }

    void tagReaderFallsBackToThePlayerReader()
    {
        // The fallback can only be seen at work if no platform factory is installed, so this is
        // checked first.
        QVERIFY(!platformTagReaderFactory);
        installVivaplayTagReaderFallback();
        TagReader reader;
        QVERIFY(dynamic_cast<VivaplayTagReader *>(&reader.platformReader()));
        const Tags tags = testsupport::waitFor(
            reader.parse(testsupport::fixture(QStringLiteral("tone.flac")), std::nullopt, 10s));
        QCOMPARE(tags.title, QStringLiteral("Tone flac"));
        testsupport::waitFor(reader.dispose());
    }

    void requestsFailAfterDispose()
    {
        // Disposal ends a reader's use, so doing this to the shared one would break its other
        // users.
        VivaplayTagReader reader(tagReaderConfiguration());
        testsupport::waitFor(reader.dispose());
        // The request still gets the lock, then fails with the player's own message. The text is
        // compared in full, so rewording that message breaks this test.
        QCOMPARE(failureOf([&] {
                     testsupport::waitFor(
                         reader.metadata(testsupport::fixture(QStringLiteral("tone.flac")), std::nullopt, 5s));
                 }),
                 QStringLiteral("other: [Player] has been disposed"));
    }
};

// Runs without a window system; reading covers with QImage does not need one.
QTEST_GUILESS_MAIN(TestVivaplayTagReader)
#include "tst_vivaplay_tag_reader.moc"
