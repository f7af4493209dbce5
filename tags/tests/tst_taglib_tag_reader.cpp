/*
 * Runs TagReader with the TagLib-based platform reader against real audio fixtures and checks both
 * the tags it gives and how it fails. The reading happens in helper processes, so several tests
 * count helper pids before and after a time-out, a kill or a dispose. parse() gives a finished
 * Tags record and metadata() the raw TagMap, which the platform reader's serialize() can turn into
 * such a record. The tests share one reader and one temporary folder, except those that fill,
 * stall or dispose a reader, which make their own. The platform factory has to be registered
 * before the first TagReader is made.
 */
#include "platform/async.h"
#include "platform/inconclusive_error.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "tags/taglib_tag_reader.h"
#include "tags/tests/tag_test_support.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tags;
using namespace std::chrono_literals;

namespace {

// Compared character for character where a row expects lyrics, so the time stamps and the line
// break must survive the read.
const QString kLyrics = QStringLiteral("[00:00.50]First line\n[00:01.00]Second line");

// Gives an empty string when the FIFO cannot be made, for instance because the path already
// exists; callers check for that before they read from it.
QString makeFifo(const QString &path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return {};
    return path;
}

// Runs the event loop until pred holds or the time is up.
template<typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = 5s)
{
    // pred is asked before the clock is looked at, so a condition that comes true during the last
    // wait still counts as success.
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > limit.count())
            return false;
        // qWait keeps processing events, which the pending coroutines need to move on; a plain
        // sleep would hold up the very thing pred waits for.
        QTest::qWait(10);
    }
    return true;
}

} // namespace

// Qt Test runs the slots on one object in the order they are declared, with initTestCase first and
// cleanupTestCase last, so files left in m_dir by one test are still there for the next.
class TagLibTagReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        platformTagReaderFactory = platformTagReaderFactoryImpl;
        m_reader = std::make_unique<TagReader>();
    }

    // Each row names a fixture and the values that differ between containers; what is the same for
    // all of them is written out in readsEveryFormat(). A 0 is the expected result for a number
    // the read does not yield, as with album length and disc for wav. The wav and wv rows expect
    // the first artist as album artist, where the others expect the band.
    void readsEveryFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("albumLength");
        QTest::addColumn<int>("disc");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("albumArtist");
        QTest::addColumn<bool>("lyrics");
        QTest::addColumn<bool>("cover");
        const QString band = QStringLiteral("Fixture Band"), first = QStringLiteral("First Artist");
        // What each container keeps of the fixture's tags.
        QTest::newRow("flac") << "tone.flac" << 1 << 6 << 1 << 2021 << band << true << true;
        QTest::newRow("mp3") << "tone.mp3" << 2 << 6 << 1 << 2021 << band << false << true;
        QTest::newRow("m4a") << "tone.m4a" << 3 << 6 << 1 << 2021 << band << true << true;
        QTest::newRow("wav") << "tone.wav" << 4 << 0 << 0 << 2021 << first << false << false;
        QTest::newRow("ogg") << "tone.ogg" << 5 << 6 << 2 << 2021 << band << true << false;
        QTest::newRow("opus") << "tone.opus" << 6 << 6 << 2 << 2021 << band << true << false;
        QTest::newRow("aiff") << "tone.aiff" << 1 << 6 << 1 << 2021 << band << false << false;
        QTest::newRow("wma") << "tone.wma" << 2 << 6 << 1 << 0 << band << false << false;
        QTest::newRow("wv") << "tone.wv" << 3 << 6 << 1 << 2021 << first << true << false;
        QTest::newRow("oga") << "tone.oga" << 4 << 6 << 2 << 2021 << band << true << false;
    }
    void readsEveryFormat()
    {
        QFETCH(QString, name);
        QFETCH(int, track);
        QFETCH(int, albumLength);
        QFETCH(int, disc);
        QFETCH(int, year);
        QFETCH(QString, albumArtist);
        QFETCH(bool, lyrics);
        QFETCH(bool, cover);

        const QString path = testsupport::fixture(name);
        // Named after the fixture, as in tone.flac.JPG, so that no row finds the cover of another
        // and the check for a missing cover means something.
        const QString coverFile = m_dir.filePath(name + QStringLiteral(".JPG"));
        const Tags tags = testsupport::waitFor(m_reader->parse(path, coverFile, 5s));
        QCOMPARE(tags.uri, path);
        // section() with -1 takes what follows the last dot: tone.flac gives "flac", and the
        // expected title is "Tone flac".
        QCOMPARE(tags.title, QStringLiteral("Tone ") + name.section(u'.', -1));
        QCOMPARE(tags.album, QStringLiteral("Fixture Album"));
        QCOMPARE(tags.albumArtist, albumArtist);
        QCOMPARE(tags.artists, (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
        QCOMPARE(tags.genres, (QStringList{QStringLiteral("Electronic"), QStringLiteral("Ambient")}));
        QCOMPARE(tags.trackNumber, track);
        QCOMPARE(tags.albumLength, albumLength);
        QCOMPARE(tags.discNumber, disc);
        QCOMPARE(tags.year, year);
        QCOMPARE(tags.lyrics, lyrics ? kLyrics : QString());
        // Duration and bitrate are expected to stay 0 for all formats, although the fixtures are
        // real audio files.
        QCOMPARE(tags.duration, 0);
        QCOMPARE(tags.bitrate, 0);
        // Taken from the file itself instead of a constant, so newly generated fixtures do not
        // break the test.
        QCOMPARE(tags.timestamp, QFileInfo(path).lastModified());
        QCOMPARE(QFile::exists(coverFile), cover);
        // The cover must be the source picture byte for byte, which rules out scaling or encoding
        // it again on the way.
        if (cover)
            QCOMPARE(tagtest::readAll(coverFile), tagtest::readAll(testsupport::fixture(QStringLiteral("cover-source.jpg"))));
    }

    // Many reads at once on one reader (more than its helper takes at a
    // time): each reply is decoded and mapped where it arrives, and gives
    // exactly what the raw map and serialize() give, in the order asked.
    void readsInFlightTogetherMatchMetadataAndSerialize()
    {
        TagReader reader;
        QStringList uris;
        for (const char *name : {"tone.flac", "tone.mp3", "tone.m4a", "tone.wav", "tone.ogg", "tone.opus", "tone.aiff",
                                 "tone.wma", "tone.wv"})
            uris << testsupport::fixture(QString::fromLatin1(name));
        // Not audio: TagLib refuses it, and the file name stands in.
        uris << testsupport::fixture(QStringLiteral("cover-source.jpg"));
        // Each file more than once, until there are more reads than the
        // helper takes at a time.
        const QStringList files = uris;
        // The list starts with 10 files and grows by 10 until it is longer than the pipeline
        // depth: with a depth of 16, say, it ends at 20. At least one read then has to wait for a
        // place.
        while (uris.size() <= reader.platformReader().pipelineDepth())
            uris << files;

        // A QCoro task starts running when it is called, so all reads are under way before the
        // loop below waits for the first. The tasks stay in the vector until their results have
        // been fetched.
        std::vector<QCoro::Task<Tags>> reads;
        for (const QString &uri : std::as_const(uris))
            reads.push_back(reader.parse(uri, std::nullopt, 5s));
        for (qsizetype i = 0; i < uris.size(); ++i) {
            const Tags tags = testsupport::waitFor(reads[std::size_t(i)]);
            const TagMap map = testsupport::waitFor(reader.metadata(uris[i], std::nullopt));
            // The expected record is built the long way round, from the raw map and serialize(),
            // and compared with what parse() gave for the same file. The title check after it ties
            // each reply to its own file, so swapped replies would show.
            const Tags expected = reader.platformReader().serialize(uris[i], map);
            QCOMPARE(tags, expected);
            QCOMPARE(tags.uri, uris[i]);
            QCOMPARE(tags.title, uris[i].endsWith(QLatin1String(".jpg")) ? QStringLiteral("cover-source.jpg")
                                                                          : QStringLiteral("Tone ") + uris[i].section(u'.', -1));
        }
        testsupport::waitFor(reader.dispose());
    }

    void readsFileUri()
    {
        const QString path = testsupport::fixture(QStringLiteral("tone.ogg"));
        // The record must keep the file: form it was asked with in uri, while the time stamp still
        // has to come from the local file behind it.
        const QString uri = QUrl::fromLocalFile(path).toString();
        const Tags tags = testsupport::waitFor(m_reader->parse(uri, std::nullopt, 5s));
        QCOMPARE(tags.uri, uri);
        QCOMPARE(tags.title, QStringLiteral("Tone ogg"));
        QCOMPARE(tags.timestamp, QFileInfo(path).lastModified());
    }

    void metadataJoinsValues()
    {
        // The test rewrites the tags, so it works on a copy. If copying failed the list would be
        // empty and value(0) would give an empty path.
        const QString path = testsupport::copyFixtures(m_dir.path(), {QStringLiteral("tone.flac")}).value(0);
        {
            // The inner block ends the writer, saved and disposed of, before the reader opens the
            // same file.
            TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("ARTIST"), {QStringLiteral("A"), QStringLiteral("B")}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        const TagMap map = testsupport::waitFor(m_reader->metadata(path, std::nullopt));
        // Several values of one property arrive as a single string joined by semicolons: "A" and
        // "B" become "A;B". The title shows that setting ARTIST left the other properties alone.
        QCOMPARE(map.value(QStringLiteral("ARTIST")), QStringLiteral("A;B"));
        QCOMPARE(map.value(QStringLiteral("TITLE")), QStringLiteral("Tone flac"));
    }

    // A file TagLib cannot read gives the fallback record, not a failure.
    void unreadableFileGivesFallback_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // Three ways to be unreadable: 2100 bytes of text under an audio extension, a file with no
        // bytes, and an extension that belongs to no known format.
        QTest::newRow("text named .mp3") << "notes.mp3" << QByteArray("plain text, no audio\n").repeated(100);
        QTest::newRow("empty .flac") << "empty.flac" << QByteArray();
        QTest::newRow("unknown extension") << "tone.xyz" << QByteArray("RIFF....").repeated(10);
    }
    void unreadableFileGivesFallback()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QString coverFile = m_dir.filePath(name + QStringLiteral(".JPG"));

        // One warning line for each read, no stack trace.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Stack trace")));
        // The path is escaped because its dots would otherwise match any character. The (\w+::)*
        // part accepts the exception name with or without namespaces.
        const QRegularExpression line(QStringLiteral("^TagWriter2TagReader\\.metadata: ")
                                      + QRegularExpression::escape(path)
                                      + QStringLiteral(": (\\w+::)*InvalidFileException: .*cannot be read by TagLib$"));
        // ignoreMessage() covers one message per call and fails the test if that message never
        // comes. The two calls therefore demand one warning from metadata() and one from parse().
        QTest::ignoreMessage(QtWarningMsg, line);
        QTest::ignoreMessage(QtWarningMsg, line);
        QCOMPARE(testsupport::waitFor(m_reader->metadata(path, coverFile)), TagMap());
        const Tags tags = testsupport::waitFor(m_reader->parse(path, coverFile, 5s));
        // Apart from uri, title and time stamp the record must equal a default one. The title is
        // the whole file name with its extension, such as "notes.mp3".
        Tags expected;
        expected.uri = path;
        expected.title = name;
        expected.timestamp = QFileInfo(path).lastModified();
        QCOMPARE(tags, expected);
        QVERIFY(!QFile::exists(coverFile));
    }

    // A file the system will not open says nothing about its tags: the read
    // fails with InconclusiveError instead of giving file-name defaults. (A
    // missing path stands in for a file without permission: the tests may
    // run as root.)
    void fileThatCannotBeOpenedIsInconclusive()
    {
        const QString missing = m_dir.filePath(QStringLiteral("gone.flac"));
        QVERIFY_THROWS_EXCEPTION(platform::InconclusiveError,
                                 testsupport::waitFor(m_reader->parse(missing, std::nullopt, 5s)));
        // A path below a regular file fails to open for another reason than a missing name does: a
        // part of it is not a folder. This one goes through metadata(), so both calls are covered.
        const QString underFile = testsupport::fixture(QStringLiteral("tone.flac")) + QStringLiteral("/inner.mp3");
        QVERIFY_THROWS_EXCEPTION(platform::InconclusiveError,
                                 testsupport::waitFor(m_reader->metadata(underFile, std::nullopt)));
        if (::geteuid() != 0) {
            // Root reads every file; others meet the permission itself.
            const QString locked = testsupport::copyFixtures(m_dir.path(), {QStringLiteral("tone.wav")}).value(0);
            // With all permission bits gone, not even the owner may open the copy.
            QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
            QVERIFY_THROWS_EXCEPTION(platform::InconclusiveError,
                                     testsupport::waitFor(m_reader->parse(locked, std::nullopt, 5s)));
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // The reader goes on.
        QCOMPARE(testsupport::waitFor(m_reader->parse(testsupport::fixture(QStringLiteral("tone.flac")), std::nullopt, 5s)).title,
                 QStringLiteral("Tone flac"));
    }

    // A read that hangs (a FIFO nobody writes to) ends at its time-out with
    // TimeoutError, not with made-up tags; its helper is killed and the next
    // read gets a new one.
    void timeoutReplacesHelper()
    {
        // A reader of its own, since its helper is going to be killed. The first good read makes
        // sure that helper is running before the pids are counted.
        TagReader reader;
        const QString good = testsupport::fixture(QStringLiteral("tone.opus"));
        QCOMPARE(testsupport::waitFor(reader.parse(good, std::nullopt, 5s)).title, QStringLiteral("Tone opus"));
        const auto before = tagtest::helperPids();

        // Opening a FIFO for reading blocks until somebody opens it for writing, so the helper
        // hangs without using any processor time.
        const QString fifo = makeFifo(m_dir.filePath(QStringLiteral("x.mp3")));
        QVERIFY(!fifo.isEmpty());
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(platform::TimeoutError,
                                 testsupport::waitFor(reader.parse(fifo, std::nullopt, 300ms)));
        // The lower bound shows that the read was not given up early, the upper one that the 300
        // ms limit ended it and nothing slower.
        QVERIFY(timer.elapsed() >= 300);
        QVERIFY(timer.elapsed() < 5000);

        // The killed helper is gone once it has been reaped.
        QTRY_COMPARE_WITH_TIMEOUT(tagtest::helperPids().size(), before.size() - 1, 10000);
        QCOMPARE(testsupport::waitFor(reader.parse(good, std::nullopt, 5s)).title, QStringLiteral("Tone opus"));
        // Back to the earlier count: one new helper took the place of the killed one, and no more
        // than one.
        QTRY_COMPARE_WITH_TIMEOUT(tagtest::helperPids().size(), before.size(), 10000);
        testsupport::waitFor(reader.dispose());
        QFile::remove(fifo);
    }

    // A helper killed from outside in the middle of a read ends that read
    // at once with InconclusiveError (not with made-up tags a library would
    // keep), and the next read works.
    void helperKilledMidRead()
    {
        // Helpers already running, such as that of the shared reader, are noted first. Taking them
        // away from the later list leaves just the helper of this reader, which is the one to
        // kill.
        const auto others = tagtest::helperPids();
        TagReader reader;
        const QString good = testsupport::fixture(QStringLiteral("tone.m4a"));
        QCOMPARE(testsupport::waitFor(reader.parse(good, std::nullopt, 5s)).title, QStringLiteral("Tone m4a"));
        auto own = tagtest::helperPids();
        for (pid_t pid : others)
            own.removeAll(pid);
        QCOMPARE(own.size(), 1);
        const pid_t victim = own.first();
        const QString fifo = makeFifo(m_dir.filePath(QStringLiteral("stuck.mp3")));
        QVERIFY(!fifo.isEmpty());

        std::optional<Tags> result;
        QString failure;
        bool ended = false;
        // The captures live in the lambda object and not in the coroutine, so read has to outlive
        // the task; as a named local it does. Only InconclusiveError is caught: any other
        // exception would leave ended false and fail the wait below.
        auto read = [&]() -> QCoro::Task<> {
            try {
                // The limit of 60 s lies far above the 10 s allowed below, so a read that ends in
                // time was ended by the kill and not by its time-out.
                result = co_await reader.parse(fifo, std::nullopt, 60s);
            } catch (const platform::InconclusiveError &error) {
                failure = QString::fromUtf8(error.what());
            }
            ended = true;
        };
        QElapsedTimer timer;
        timer.start();
        auto task = read();
        // Gives the read time to reach the helper and block on the FIFO. It must still be pending
        // then, or the kill would not hit it midway.
        QTest::qWait(200);
        QVERIFY(!ended);
        ::kill(victim, SIGKILL);
        QVERIFY(waitUntil([&] { return ended; }));
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(!result.has_value());
        QVERIFY(!failure.isEmpty());
        QVERIFY(!tagtest::helperPids().contains(victim));

        QCOMPARE(testsupport::waitFor(reader.parse(good, std::nullopt, 5s)).title, QStringLiteral("Tone m4a"));
        testsupport::waitFor(reader.dispose());
        QFile::remove(fifo);
    }

    void everyCallAfterDisposeFails()
    {
        TagReader reader;
        const QString good = testsupport::fixture(QStringLiteral("tone.wav"));
        QCOMPARE(testsupport::waitFor(reader.parse(good, std::nullopt, 5s)).title, QStringLiteral("Tone wav"));
        // Counted after a finished read, so the helper of this reader is included; dispose() must
        // bring the number down by exactly one.
        const auto running = tagtest::helperPids().size();
        testsupport::waitFor(reader.dispose());
        QVERIFY(waitUntil([&] { return tagtest::helperPids().size() == running - 1; }));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(reader.parse(good, std::nullopt, 5s)));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(reader.metadata(good, std::nullopt)));
        // The refused calls must not have started a new helper.
        QCOMPARE(tagtest::helperPids().size(), running - 1);
    }

    void cleanupTestCase()
    {
        testsupport::waitFor(m_reader->dispose());
        // With the shared reader disposed of as well, no helper from any test may be left running.
        QVERIFY(waitUntil([] { return tagtest::helperPids().isEmpty(); }));
    }

private:
    // Holds the covers, copies and FIFOs the tests make, and removes them when the test object
    // goes.
    QTemporaryDir m_dir;
    // Made once the factory is registered.
    std::unique_ptr<TagReader> m_reader;
};

// The tests need an event loop but no windows, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TagLibTagReaderTest)
#include "tst_taglib_tag_reader.moc"
