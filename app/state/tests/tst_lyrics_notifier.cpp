// The lyrics state with real files in a temporary folder, a fake
// coordinator and a fake web look-up: the order of the sources, the cache,
// line selection, resets per item and the coalescing of coordinator changes.

#include "app/mappers/lyrics_mappers.h"
#include "app/api/tests/fakes.h"
#include "app/state/lyrics_notifier.h"
#include "app/state/web_lyrics_source.h"
#include "testing/wait_for.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QFile>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the web service: answers from a list, or waits until
// released.
class FakeWeb : public QObject, public LyricsSource
{
    Q_OBJECT

public:
    // No value and an empty list are different answers; emptyWebAnswerNotCached tries both.
    std::optional<QList<Lyric>> answer;
    // Checked once per look-up. It must be cleared before released() is emitted, or the next
    // look-up would wait for another signal.
    bool hold = false;
    QStringList queries;
    // An entry without a value means that the duration was unknown when the look-up was made.
    QList<std::optional<qint64>> durations;

    // The query is taken by value, so it lives in the coroutine's frame across the wait. It is
    // recorded before waiting, which lets a test see that a held look-up has arrived.
    QCoro::Task<std::optional<QList<Lyric>>> lyrics(QString query, std::optional<qint64> durationMs) override
    {
        queries.append(query);
        durations.append(durationMs);
        if (hold)
            co_await qCoro(this, &FakeWeb::released);
        // Read after the wait, so a test may still change the answer while the look-up is held.
        auto copy = answer;
        co_return copy;
    }

signals:
    void released();
};

// With the fixed artist, the title decides the web query: title "B" is looked up as "B Artist".
Playable item(const QString &uri, const QString &title = QStringLiteral("Song"))
{
    return Playable{uri, title, {QStringLiteral("Artist")}, {}};
}

// A failed QVERIFY2 marks the test as failed but returns from this helper alone; the caller goes
// on. The file is closed on return, so its bytes are on disk before the notifier looks for them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

} // namespace

// Each test gets a fresh temporary folder, a FakeWeb and a LyricsNotifier whose services read the
// members of this class. A test sets up files, tags and the web answer, calls play() to fill the
// player snapshot and announce the change, and then compares lyrics, index, recorded queries and
// cache files. Because the services look at the members when called, a test can change them after
// the notifier has been built.
class TestLyricsNotifier : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cache;
    QString m_music;
    // What the notifier gets when it asks for the player's state. Changing it has no effect until
    // playerChanged() is called.
    LyricsPlayerSnapshot m_player;
    // Counts how often the notifier fetched the snapshot; changesCoalesce uses it to show that
    // changes are merged.
    int m_reads = 0;
    // Lyrics from file tags by uri. An item without an entry gives an empty string.
    QHash<QString, QString> m_tags;
    bool m_lrcFromDirectory = true;
    // Gets one entry per write of the hidden setting. The tests also use its size as the number of
    // item resets.
    QList<bool> m_hiddenWrites;
    std::shared_ptr<FakeWeb> m_web;
    std::unique_ptr<LyricsNotifier> m_notifier;

    // May be called again within a test: the new notifier shares the cache folder and the fake web
    // with the old one but starts without its state, like another run of the program.
    void makeNotifier()
    {
        LyricsNotifierServices services;
        services.directory = m_cache;
        services.player = [this] {
            ++m_reads;
            return m_player;
        };
        services.tagLyrics = [this](const QString &uri) { return m_tags.value(uri); };
        services.lrcFromDirectory = [this] { return m_lrcFromDirectory; };
        // The body has no co_await, so the write is recorded without the coroutine being
        // suspended.
        services.setLyricsHidden = [this](bool hidden) -> QCoro::Task<> {
            m_hiddenWrites.append(hidden);
            co_return;
        };
        services.web = m_web;
        m_notifier = std::make_unique<LyricsNotifier>(std::move(services));
    }

    // Plays item at the position (ms) with the duration (ms) and waits for
    // the notifier to settle.
    void play(const Playable &playable, qint64 positionMs, qint64 durationMs = 200000)
    {
        // The item goes into both the queue and `current`, and the whole snapshot must be ready
        // before playerChanged() announces it.
        m_player.state.playables = {playable};
        m_player.state.index = 0;
        m_player.current = playable;
        m_player.state.position = std::chrono::milliseconds(positionMs);
        m_player.state.duration = std::chrono::milliseconds(durationMs);
        m_notifier->playerChanged();
        // Runs the event loop until the look-up ends. On a time-out the macro returns from play()
        // alone, so the calling test still runs its own comparisons.
        QTRY_VERIFY_WITH_TIMEOUT(!m_notifier->isBusy(), 10000);
    }

    QString cacheFile(const QString &uri) const
    {
        // The name is the SHA-256 of the uri's UTF-8 bytes in hex. The ending stays ".LRC" even
        // where the content is JSON, as for web answers.
        return m_cache + "/" + QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Sha256).toHex() + ".LRC";
    }

    QString firstLine() const { return m_notifier->lyrics().isEmpty() ? QString() : m_notifier->lyrics().first().text; }

private slots:
    void init()
    {
        // Assigning a new folder deletes the previous test's one with its contents, so no cached
        // lyrics carry over.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_cache = m_dir->filePath("Lyrics");
        m_music = m_dir->filePath("music");
        QVERIFY(QDir().mkpath(m_cache));
        QVERIFY(QDir().mkpath(m_music));
        m_player = {};
        m_reads = 0;
        m_tags.clear();
        m_lrcFromDirectory = true;
        m_hiddenWrites.clear();
        m_web = std::make_shared<FakeWeb>();
        // A default answer of its own makes it visible when the search got as far as the web.
        m_web->answer = QList<Lyric>{{0, "web"}};
        // Must come after the folder and m_web are set, since the services take their current
        // values.
        makeNotifier();
    }
    void cleanup()
    {
        // A test that failed midway may leave a look-up held. It is let go and finished here, so
        // that the notifier is not destroyed during a look-up. m_web is null after
        // silentWebService.
        if (m_notifier && m_notifier->isBusy() && m_web) {
            m_web->hold = false;
            emit m_web->released();
            QTRY_VERIFY(!m_notifier->isBusy());
        }
        m_notifier.reset();
    }

    void cacheFileName()
    {
        QCOMPARE(m_notifier->uriToLRCFile("/music/a/Song.flac"), cacheFile("/music/a/Song.flac"));
        // Spells out the expected name without the helper, so a mistake in cacheFile() could not
        // hide one in the notifier.
        QVERIFY(m_notifier->uriToLRCFile("/x").endsWith(
            "/" + QCryptographicHash::hash("/x", QCryptographicHash::Sha256).toHex() + ".LRC"));
    }

    void sidecarCandidates_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("path") << "/music/a/Song.flac" << QStringList{"/music/a/Song.lrc", "/music/a/Song.LRC"};
        // The address is turned into a local path, with %20 decoded to a space, before the ending
        // is replaced.
        QTest::newRow("file address") << "file:///music/a/My%20Song.mp3"
                                      << QStringList{"/music/a/My Song.lrc", "/music/a/My Song.LRC"};
        // Just the last ending is replaced: "a.b.ogg" gives "a.b.lrc", not "a.lrc".
        QTest::newRow("dots in the name") << "/m/a.b.ogg" << QStringList{"/m/a.b.lrc", "/m/a.b.LRC"};
        // Addresses that are not local files have no candidates, so no sidecar is looked for
        // beside them.
        QTest::newRow("https") << "https://example.com/a/Song.mp3" << QStringList{};
        QTest::newRow("smb") << "smb://host/a/Song.mp3" << QStringList{};
    }
    void sidecarCandidates()
    {
        QFETCH(QString, uri);
        QFETCH(QStringList, expected);
        QCOMPARE(LyricsNotifier::sidecarCandidates(uri), expected);
    }

    // Which sources hold lines decides where they come from.
    void sourceOrder_data()
    {
        QTest::addColumn<bool>("cache");
        QTest::addColumn<bool>("tag");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("expected");
        // All sources hold lines here; each later row removes the winner of the one before it,
        // until the web is left.
        QTest::newRow("cache first") << true << true << true << true << true << "cache";
        QTest::newRow("tag before sidecar") << false << true << true << true << true << "tag";
        QTest::newRow(".lrc before .LRC") << false << false << true << true << true << "lower";
        QTest::newRow(".LRC") << false << false << false << true << true << "upper";
        // Both sidecar files exist, but with the setting off they are passed over.
        QTest::newRow("sidecar off") << false << false << true << true << false << "web";
        QTest::newRow("web last") << false << false << false << false << true << "web";
    }
    void sourceOrder()
    {
        QFETCH(bool, cache);
        QFETCH(bool, tag);
        QFETCH(bool, lower);
        QFETCH(bool, upper);
        QFETCH(bool, setting);
        QFETCH(QString, expected);
        const QString uri = m_music + "/Song.flac";
        if (cache)
            writeFile(cacheFile(uri), "[00:00.00]cache\n");
        if (tag)
            m_tags.insert(uri, "[00:00.00]tag");
        if (lower)
            writeFile(m_music + "/Song.lrc", "[00:00.00]lower\n");
        if (upper)
            writeFile(m_music + "/Song.LRC", "[00:00.00]upper\n");
        m_lrcFromDirectory = setting;
        // Position 1 and not 0: at 0 the notifier does not start a look-up, as
        // positionZeroDoesNotReset shows.
        play(item(uri), 1);
        QCOMPARE(firstLine(), expected);
        // The web is asked just when the local sources gave nothing.
        QCOMPARE(m_web->queries.size(), expected == "web" ? 1 : 0);
        // A new item writes the hidden setting once, as false, whichever source the lines come
        // from.
        QCOMPARE(m_hiddenWrites, QList<bool>{false});
    }

    // A text that passes the loose test but gives no timed line does not end
    // the search.
    void noTimedLineFallsThrough()
    {
        const QString uri = m_music + "/Song.flac";
        // "[1x]" and "[9 ]" pass the loose test but parse to no lines, so both cache and tag must
        // be given up before the sidecar is reached.
        writeFile(cacheFile(uri), "[1x] not lyrics\n");
        m_tags.insert(uri, "[9 ] nor this");
        writeFile(m_music + "/Song.lrc", "[ar:x]\n[00:02.00]sidecar\n");
        play(item(uri), 1);
        QCOMPARE(firstLine(), QStringLiteral("sidecar"));
    }

    void malformedUtf8FallsThrough()
    {
        const QString uri = m_music + "/Song.flac";
        // The bytes 0xFF and 0xFE cannot occur in UTF-8. The time tag before them is well formed,
        // so the file is refused as a whole and not read with the bad bytes replaced.
        writeFile(cacheFile(uri), "[00:00.00]\xff\xfe broken\n");
        m_tags.insert(uri, "[00:00.00]tag");
        play(item(uri), 1);
        QCOMPARE(firstLine(), QStringLiteral("tag"));
    }

    void offsetApplied()
    {
        const QString uri = m_music + "/Song.flac";
        writeFile(cacheFile(uri), "[offset:-500]\n[00:01.00]a\n[00:02.00]b\n");
        play(item(uri), 1);
        QCOMPARE(m_notifier->lyrics(), (QList<Lyric>{{500, "a"}, {1500, "b"}}));
    }

    void lineSelection()
    {
        const QString uri = m_music + "/Song.flac";
        writeFile(cacheFile(uri), "[00:00.00]zero\n[00:05.00]five\n[00:09.00]nine\n");
        play(item(uri), 1);
        QCOMPARE(m_notifier->lyrics().size(), 3);
        // The spies are created after the first play(), so the signals from loading the lyrics are
        // not counted.
        QSignalSpy index(m_notifier.get(), &LyricsNotifier::indexChanged);
        QSignalSpy lyrics(m_notifier.get(), &LyricsNotifier::lyricsChanged);
        // The current line is the last one whose time is not after the position: 4999 is still in
        // the line at 0, and 5000 is already in the line at 5000.
        play(item(uri), 4999);
        QCOMPARE(m_notifier->index(), 0);
        QCOMPARE(index.size(), 0);
        play(item(uri), 5000);
        QCOMPARE(m_notifier->index(), 1);
        QCOMPARE(index.size(), 1);
        play(item(uri), 9500);
        QCOMPARE(m_notifier->index(), 2);
        play(item(uri), 4999);
        QCOMPARE(m_notifier->index(), 0);
        // A position tick moves only the index.
        QCOMPARE(lyrics.size(), 0);
        // The one write dates from loading the item; the position changes added none.
        QCOMPARE(m_hiddenWrites.size(), 1);
    }

    void beforeFirstLineKeepsIndex()
    {
        const QString uri = m_music + "/Song.flac";
        writeFile(cacheFile(uri), "[00:02.00]a\n[00:03.00]b\n");
        // No line has started at 1 ms, so the index keeps the 0 it had.
        play(item(uri), 1);
        QCOMPARE(m_notifier->index(), 0);
        play(item(uri), 3000);
        QCOMPARE(m_notifier->index(), 1);
        // Seeking back before the first line leaves the index alone.
        play(item(uri), 1000);
        QCOMPARE(m_notifier->index(), 1);
    }

    void equalTimesSelectTheLater()
    {
        // At 1500 both lines at 1000 have started; the later in the list wins, which is index 2.
        m_web->answer = QList<Lyric>{{0, "a"}, {1000, "b"}, {1000, "c"}};
        play(item(m_music + "/Song.flac"), 1500);
        QCOMPARE(m_notifier->index(), 2);
    }

    void positionZeroDoesNotReset()
    {
        // With the position at 0 the item is not taken up yet: no lyrics and no query. The same
        // item at 1 ms then starts the look-up.
        play(item(m_music + "/A.flac"), 0);
        QVERIFY(m_notifier->lyrics().isEmpty());
        QCOMPARE(m_web->queries.size(), 0);
        play(item(m_music + "/A.flac"), 1);
        QCOMPARE(m_web->queries.size(), 1);
    }

    // A new item resets whatever its duration: equal to the previous one's,
    // or unknown (a stream).
    void newItemResets_data()
    {
        QTest::addColumn<qint64>("secondDuration");
        QTest::addColumn<std::optional<qint64>>("sent");
        QTest::newRow("equal duration") << qint64(200000) << std::optional<qint64>(200000);
        // A duration of 0 stands for unknown and must reach the web source as no value, not as a
        // length of 0.
        QTest::newRow("unknown duration") << qint64(0) << std::optional<qint64>();
    }
    void newItemResets()
    {
        QFETCH(qint64, secondDuration);
        QFETCH(std::optional<qint64>, sent);
        // The first item is answered from the cache, so the one query recorded below belongs to
        // the second.
        writeFile(cacheFile(m_music + "/A.flac"), "[00:00.00]first song\n");
        play(item(m_music + "/A.flac", "A"), 1, 200000);
        QCOMPARE(firstLine(), QStringLiteral("first song"));
        m_web->answer = QList<Lyric>{{0, "second song"}};
        play(item("https://radio.example/stream", "B"), 1, secondDuration);
        QCOMPARE(firstLine(), QStringLiteral("second song"));
        QCOMPARE(m_web->queries, QStringList{"B Artist"});
        QCOMPARE(m_web->durations.value(0), sent);
        // The same item again without another in between: no new look-up.
        play(item("https://radio.example/stream", "B"), 2, secondDuration);
        QCOMPARE(m_web->queries.size(), 1);
        // Back to the first item: a new look-up.
        play(item(m_music + "/A.flac", "A"), 1, 200000);
        QCOMPARE(firstLine(), QStringLiteral("first song"));
        // Three resets: A, B and A again. The repeated B at 2 ms is not a new item and adds none.
        QCOMPARE(m_hiddenWrites.size(), 3);
    }

    void emptyQueueDoesNothing()
    {
        // Without a current item the notifier must still become idle again and must not ask the
        // web.
        m_player = {};
        m_notifier->playerChanged();
        QTRY_VERIFY(!m_notifier->isBusy());
        QCOMPARE(m_web->queries.size(), 0);
    }

    void webAnswerCached()
    {
        // 61234 is chosen because LRC keeps hundredths and would store 61230; the cached JSON
        // keeps the full milliseconds.
        m_web->answer = QList<Lyric>{{61234, "a"}, {62000, "b"}};
        const QString uri = m_music + "/Song.flac";
        play(item(uri), 1);
        QCOMPARE(m_notifier->lyrics().size(), 2);
        QFile file(cacheFile(uri));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"([{"timestamp":61234,"text":"a"},{"timestamp":62000,"text":"b"}])"));
        QVERIFY(m_notifier->contains(item(uri)));
        // Hidden files are listed as well, so a temporary file left in the folder would be
        // noticed.
        QVERIFY(QDir(m_cache).entryList(QDir::Files | QDir::Hidden).size() == 1);
    }

    void emptyWebAnswerNotCached()
    {
        m_web->answer = QList<Lyric>{};
        const QString uri = m_music + "/Song.flac";
        play(item(uri), 1);
        QVERIFY(m_notifier->lyrics().isEmpty());
        QVERIFY(!QFileInfo::exists(cacheFile(uri)));
        // From here the source gives no value at all, where the part above gave an empty list.
        // Neither leaves a file in the cache.
        m_web->answer.reset();
        play(item(m_music + "/Other.flac"), 1);
        QVERIFY(QDir(m_cache).isEmpty());
    }

    void invalidCacheReplaced()
    {
        const QString uri = m_music + "/Song.flac";
        // An empty cache file exists but holds no lyrics. It must not block the look-up, and the
        // web answer then takes its place.
        writeFile(cacheFile(uri), "");
        m_web->answer = QList<Lyric>{{1000, "fresh"}};
        play(item(uri), 1);
        QCOMPARE(firstLine(), QStringLiteral("fresh"));
        QFile file(cacheFile(uri));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"([{"timestamp":1000,"text":"fresh"}])"));
    }

    // Web lyrics read back from the cache exactly as the web service gave
    // them, whatever their texts and times hold.
    void webAnswerReadsBackIdentical_data()
    {
        QTest::addColumn<QList<Lyric>>("lines");
        // Texts that begin like a tag would be read as times or headers if the cache were written
        // as LRC.
        QTest::newRow("bracketed start") << QList<Lyric>{{1000, "[Chorus] la la"}, {2000, "[00:09.00] not a time"}};
        // A line break inside a text would split it into two lines in LRC.
        QTest::newRow("line breaks") << QList<Lyric>{{1000, "first\nsecond"}, {2000, "cr\r\nlf"}, {3000, "\n"}};
        // The LRC parser trims texts, so the outer spaces and the tab would be lost there.
        QTest::newRow("white space") << QList<Lyric>{{0, "  both ends  "}, {10, "\ttab"}, {20, ""}};
        // Covers what LRC cannot store: single milliseconds, times past an hour and times before
        // zero. The two equal times must also keep their order.
        QTest::newRow("times") << QList<Lyric>{{61234, "ms kept"}, {3723456, "past an hour"}, {-250, "before zero"},
                                             {5000, "same"}, {5000, "time"}};
        QTest::newRow("quotes and markup") << QList<Lyric>{{1, "\"quoted\" \\ <b>bold</b> &amp;"}, {2, "[ar:Someone]"}};
        // The second text starts with half of a surrogate pair, which has no valid UTF-8 form but
        // must still come back unchanged.
        QTest::newRow("not ASCII") << QList<Lyric>{{1, QString::fromUtf8("caf\u00e9 \u6b4c \U0001F3B5")},
                                                 {2, QString(QChar(0xD800)) + "lone"}};
    }

    void webAnswerReadsBackIdentical()
    {
        QFETCH(QList<Lyric>, lines);
        const QString uri = m_music + "/Song.flac";
        m_web->answer = lines;
        play(item(uri), 1);
        QCOMPARE(m_notifier->lyrics(), lines);
        QVERIFY(m_notifier->contains(item(uri)));

        // Another run reads the cache (the web would answer otherwise).
        m_web->answer = QList<Lyric>{{0, "from the web"}};
        // The count is taken before the second run. Together with the changed web answer, it shows
        // that the lines came from the cache.
        const int queries = m_web->queries.size();
        makeNotifier();
        play(item(uri), 1);
        QCOMPARE(m_notifier->lyrics(), lines);
        QCOMPARE(m_web->queries.size(), queries);
    }

    // A FIFO named like the sidecar file neither hangs the loop nor the
    // look-up; the search goes on to the web.
    void fifoSidecar()
    {
        const QString uri = m_music + "/Song.flac";
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here.
        QCOMPARE(::mkfifo(QFile::encodeName(m_music + "/Song.lrc").constData(), 0600), 0);
        writeFile(m_music + "/Song.LRC", "[00:00.00]upper\n");
        QElapsedTimer timer;
        timer.start();
        play(item(uri), 1);
        // The FIFO is passed over and the next candidate, Song.LRC, supplies the line, so the web
        // is not needed.
        QCOMPARE(firstLine(), QStringLiteral("upper"));
        QVERIFY(timer.elapsed() < 5000);
    }

    void oversizedSidecarSkipped()
    {
        const QString uri = m_music + "/Song.flac";
        // The file starts with a valid timed line, so its size is the sole reason to refuse it.
        // These 14 bytes put it just that much over the limit.
        QByteArray big = "[00:00.00]big\n";
        big.append(QByteArray(LyricsNotifier::kMaximumFileSize, 'x'));
        writeFile(m_music + "/Song.lrc", big);
        // Ignored with one line that says so.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "lyrics file .*/Song\\.lrc is larger than 1048576 bytes .*ignored")));
        play(item(uri), 1);
        QCOMPARE(firstLine(), QStringLiteral("web"));
    }

    // A file under the size limit can hold about 90,000 timed lines: the
    // first lines up to the bound are kept, with one line that says so.
    void longLyricsAreBounded_data()
    {
        QTest::addColumn<int>("lines");
        // Exactly at the bound nothing is cut and no warning is expected; the other row goes past
        // it.
        QTest::newRow("at the bound") << int(LyricsNotifier::kMaximumLines);
        QTest::newRow("near the size limit") << 87000;
    }
    void longLyricsAreBounded()
    {
        QFETCH(int, lines);
        const QString uri = m_music + "/Song.flac";
        // Traced for i = 12345: minute 12345 / 6000 = 2, second 123 % 60 = 3, hundredth 45 and
        // text 5, which gives "[02:03.45]5".
        QByteArray text;
        // One line every 10 ms: "[mm:ss.xx]d".
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("[%1:%2.%3]%4\n")
                        .arg(i / 6000, 2, 10, QLatin1Char('0'))
                        .arg(i / 100 % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 100, 2, 10, QLatin1Char('0'))
                        .arg(i % 10)
                        .toLatin1();
        // Each line takes 12 bytes with its line break, so 87000 lines make 1,044,000 bytes, just
        // under the limit of 1,048,576. The bound on lines is thus reached before the one on size.
        QVERIFY(text.size() <= LyricsNotifier::kMaximumFileSize);
        writeFile(m_music + "/Song.lrc", text);
        // An expected message that does not arrive fails the test, so it is announced just for the
        // row that is cut.
        if (lines > LyricsNotifier::kMaximumLines) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "the lyrics of .*/Song\\.flac have %1 lines; the first %2 are kept")
                                                                      .arg(lines)
                                                                      .arg(LyricsNotifier::kMaximumLines)));
        }
        play(item(uri), 1);
        QCOMPARE(m_notifier->lyrics().size(), std::min<qsizetype>(lines, LyricsNotifier::kMaximumLines));
        QCOMPARE(m_notifier->lines().size(), m_notifier->lyrics().size());
        QVERIFY(m_notifier->lyrics().first().text.size() == 1);
    }

    void directorySidecarSkipped()
    {
        // A folder with the sidecar's name exists but cannot be read as a file; the search goes on
        // as if it were absent.
        QVERIFY(QDir().mkpath(m_music + "/Song.lrc"));
        play(item(m_music + "/Song.flac"), 1);
        QCOMPARE(firstLine(), QStringLiteral("web"));
    }

    // While a look-up waits, any number of changes leave one pending run,
    // which reads the newest state.
    void changesCoalesce()
    {
        m_web->hold = true;
        const Playable first = item(m_music + "/A.flac", "A");
        m_player.state.playables = {first};
        m_player.current = first;
        m_player.state.position = 1ms;
        m_player.state.duration = 100s;
        m_notifier->playerChanged();
        // Waits for the query to arrive, because isBusy() stays true as long as the look-up is
        // held.
        QTRY_COMPARE(m_web->queries.size(), 1);
        const int readsBefore = m_reads;
        for (int i = 0; i < 500; ++i) {
            m_player.state.position = std::chrono::milliseconds(i + 2);
            m_notifier->playerChanged();
        }
        // A change announced during a look-up is merely noted; the snapshot is not read until that
        // look-up is over.
        QCOMPARE(m_reads, readsBefore);
        // The next item arrives while the look-up still waits.
        const Playable second = item(m_music + "/B.flac", "B");
        m_player.state.playables = {second};
        m_player.current = second;
        m_notifier->playerChanged();
        // Set before the release, since FakeWeb reads its answer after the wait. Clearing `hold`
        // first lets the look-up for B run straight through.
        m_web->answer = QList<Lyric>{{0, "B lines"}};
        m_web->hold = false;
        emit m_web->released();
        QTRY_VERIFY(!m_notifier->isBusy());
        // 501 changes were announced while the look-up waited, 500 positions and one new item, and
        // they led to a single read.
        QCOMPARE(m_reads, readsBefore + 1);
        QCOMPARE(m_web->queries, (QStringList{"A Artist", "B Artist"}));
        QCOMPARE(m_notifier->current()->uri, second.uri);
        QCOMPARE(firstLine(), QStringLiteral("B lines"));
    }

    // A web service that never answers holds the look-up only until the
    // time-out; the next item still gets its lyrics, and nothing is cached
    // for the first.
    void silentWebService()
    {
        fakes::HttpServer server;
        server.handler = [](const fakes::HttpRequest &request) {
            // The title "A" and the artist are joined by a space, which arrives as "+", so this
            // matches the first item's request and leaves it unanswered.
            if (request.path.contains("query=A+"))
                return fakes::HttpResponse{.hang = true};
            return fakes::HttpResponse{200, R"([{"timestamp": 0, "text": "B from the web"}])"};
        };
        QNetworkAccessManager network;
        const QString hostPort = server.hostPort();
        // This test uses the real web source. Without m_web, cleanup() skips the release that is
        // meant for the fake one.
        m_web.reset();
        // The services for tags, the sidecar setting and the hidden setting stay unset; the
        // look-up has to get by without them.
        LyricsNotifierServices services;
        services.directory = m_cache;
        services.player = [this] { return m_player; };
        // The 300 ms time-out lies well below the 10 s play() waits for the notifier, so the
        // silent request ends within the first play().
        services.web = std::make_shared<WebLyricsSource>(&network, [hostPort] {
            return api::WebServiceClient::Options{hostPort, QStringLiteral("key"), QStringLiteral("http"), 300ms};
        });
        m_notifier = std::make_unique<LyricsNotifier>(std::move(services));
        play(item(m_music + "/A.flac", "A"), 1);
        QVERIFY(m_notifier->lyrics().isEmpty());
        play(item(m_music + "/B.flac", "B"), 1);
        QCOMPARE(firstLine(), QStringLiteral("B from the web"));
        QCOMPARE(server.requests.size(), 2);
        QVERIFY(!QFileInfo::exists(cacheFile(m_music + "/A.flac")));
        QVERIFY(QFileInfo::exists(cacheFile(m_music + "/B.flac")));
    }

    void add()
    {
        const Playable playable = item(m_music + "/Song.flac");
        const QString picked = m_dir->filePath("picked.lrc");
        writeFile(picked, "[ar:Someone]\n[00:01.00]picked\n");
        QVERIFY(testsupport::waitFor(m_notifier->add(playable, picked)));
        QFile cache(cacheFile(playable.uri));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        // The picked file is stored byte for byte, with its header, and not rewritten from the
        // parsed lines.
        QCOMPARE(cache.readAll(), QByteArray("[ar:Someone]\n[00:01.00]picked\n"));
        // Closed so that the same QFile can be opened again below to show that the failed calls
        // changed nothing.
        cache.close();
        QVERIFY(m_notifier->contains(playable));

        // A file without a time tag: false, the cache stays.
        const QString plain = m_dir->filePath("plain.txt");
        writeFile(plain, "[ar:Someone]\njust words\n");
        QVERIFY(!testsupport::waitFor(m_notifier->add(playable, plain)));
        QVERIFY(!testsupport::waitFor(m_notifier->add(playable, m_dir->filePath("missing.lrc"))));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QCOMPARE(cache.readAll(), QByteArray("[ar:Someone]\n[00:01.00]picked\n"));
        cache.close();
        // No temporary file is left behind.
        QCOMPARE(QDir(m_cache).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

        testsupport::waitFor(m_notifier->remove(playable));
        QVERIFY(!m_notifier->contains(playable));
    }

    void addFailureAnswersFalse()
    {
        // The cache file cannot be replaced: something else stands there.
        const Playable playable = item(m_music + "/Song.flac");
        // A folder with something in it stands where the cache file belongs. A file cannot be
        // renamed over it, and it cannot be removed as an empty folder could.
        QVERIFY(QDir().mkpath(cacheFile(playable.uri)));
        QVERIFY(QDir().mkpath(cacheFile(playable.uri) + "/keep"));
        const QString picked = m_dir->filePath("picked.lrc");
        writeFile(picked, "[00:01.00]picked\n");
        QVERIFY(!testsupport::waitFor(m_notifier->add(playable, picked)));
        QVERIFY(QFileInfo(cacheFile(playable.uri) + "/keep").isDir());
        // A cache folder that is gone.
        QVERIFY(QDir(m_cache).removeRecursively());
        // add() does not create the missing cache folder; it answers false.
        QVERIFY(!testsupport::waitFor(m_notifier->add(playable, picked)));
    }

    void addRefusesFifo()
    {
        const QString fifo = m_dir->filePath("pipe.lrc");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Nothing writes to the pipe, so a plain blocking open would wait without end; add() must
        // answer false instead.
        QVERIFY(!testsupport::waitFor(m_notifier->add(item("/x.flac"), fifo)));
    }

    void qmlListForms()
    {
        const QString uri = m_music + "/Song.flac";
        writeFile(cacheFile(uri), "[00:00.00]a\n[00:01.00]b\n");
        play(item(uri), 1);
        QCOMPARE(m_notifier->lines(), (QStringList{"a", "b"}));
        QCOMPARE(m_notifier->lyricsList().value(1).toMap().value("timestamp").toLongLong(), 1000);
        // Reads the list by property name, the way QML does, so the property's declaration is
        // tested along with the getter.
        QCOMPARE(m_notifier->property("lines").toStringList(), (QStringList{"a", "b"}));
    }
};

// Runs without a GUI application object. The .moc file included below is needed because FakeWeb
// and the test class declare Q_OBJECT in a source file.
QTEST_GUILESS_MAIN(TestLyricsNotifier)
#include "tst_lyrics_notifier.moc"
