/*
 * Drives PooledTagReader with scripted readers, where timings and failures are known in advance,
 * and then with real TagLib readers running in helper processes. The pool gets its readers from
 * the global platformTagReaderFactory, so each test's setup installs the scripted factory and the
 * TagLib tests replace it before building their pool. Scripted readers append to one shared log,
 * and comparing it with the pool's busy flags and use counts shows which slot served which
 * request. Requests start running when parse is called, not when they are waited for, so the order
 * of the calls decides the order of service.
 */
#include "platform/async.h"
#include "platform/inconclusive_error.h"
#include "tags/pooled_tag_reader.h"
#include "tags/taglib_tag_reader.h"
#include "tags/tests/tag_test_support.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <stdexcept>

#include <sys/stat.h>

using namespace tags;
using namespace std::chrono_literals;

namespace {

// A reader whose behaviour the address names: "name:ms" takes that long,
// "fail" fails. It logs where each request starts and ends.
class ScriptedReader : public PlatformTagReader
{
public:
    // The log is borrowed, not owned: it must outlive the reader and its running requests.
    ScriptedReader(int id, QStringList *log)
        : PlatformTagReader(tagReaderConfiguration()), m_id(id), m_log(log)
    {
    }

    QCoro::Task<TagMap> metadata(QString uri, std::optional<QString>, std::chrono::milliseconds) override
    {
        // Copied to a local so that the code after the suspension needs only the list, not this
        // reader object.
        QStringList *log = m_log;
        log->append(QStringLiteral("start %1 on %2").arg(uri.section(u':', 0, 0)).arg(m_id));
        // The text after the first colon is the delay: "b:5" sleeps 5 ms. Text that is no number,
        // or none at all, converts to 0.
        co_await QCoro::sleepFor(std::chrono::milliseconds(uri.section(u':', 1).toInt()));
        // Logged before the failure check, so a failing request leaves an "end" entry too.
        log->append(QStringLiteral("end %1").arg(uri.section(u':', 0, 0)));
        if (uri.startsWith(QLatin1String("fail")))
            throw std::runtime_error("scripted failure");
        // The whole address becomes the title, so a test can tell from the result which request it
        // answers: "a:30" comes back as the title "a:30".
        co_return TagMap{{QStringLiteral("TITLE"), uri}};
    }

    // A map without TITLE gives an empty title rather than an error.
    Tags serialize(const QString &uri, const TagMap &map) const override
    {
        Tags tags;
        tags.uri = uri;
        tags.title = map.value(QStringLiteral("TITLE")).value_or(QString());
        return tags;
    }

    QCoro::Task<> dispose() override
    {
        m_log->append(QStringLiteral("dispose %1").arg(m_id));
        co_return;
    }

private:
    int m_id;
    QStringList *m_log;
};

} // namespace

class PooledTagReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function, and for every data row. It also puts the
    // scripted factory back after a test that installed the real one, and restarts the ids so that
    // log entries can name readers from 0.
    void init()
    {
        m_log.clear();
        m_nextId = 0;
        platformTagReaderFactory = [this](const TagReaderConfiguration &) {
            return std::make_shared<ScriptedReader>(m_nextId++, &m_log);
        };
    }

    void refusesSizeBelowOne()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PooledTagReader(0));
        // The id counter moves once per reader built, so 0 shows that the size was rejected before
        // the factory was called.
        QCOMPARE(m_nextId, 0);
    }

    void sizeOneRunsStrictlyInOrder()
    {
        PooledTagReader pool(1);
        QStringList titles;
        // The coroutines refer to the lambda's captures, so the lambda, the pool and the titles
        // must all live until the tasks are done. The address is taken by value because it is used
        // across suspensions.
        auto read = [&](QString uri) -> QCoro::Task<> { titles.append((co_await pool.parse(uri, std::nullopt)).title); };
        auto a = read(QStringLiteral("a:30"));
        auto b = read(QStringLiteral("b:5"));
        auto c = read(QStringLiteral("c:1"));
        // Waiting in reverse shows that the order comes from the calls alone: c needs just 1 ms,
        // yet it ends after a (30 ms) and b (5 ms).
        testsupport::waitFor(std::move(c));
        testsupport::waitFor(std::move(b));
        testsupport::waitFor(std::move(a));
        QCOMPARE(m_log, (QStringList{u"start a on 0"_qs, u"end a"_qs, u"start b on 0"_qs, u"end b"_qs,
                                     u"start c on 0"_qs, u"end c"_qs}));
        QCOMPARE(titles, (QStringList{u"a:30"_qs, u"b:5"_qs, u"c:1"_qs}));
        QCOMPARE(pool.useCounts(), QList<std::uint64_t>{3});
    }

    // A waiting request takes the first idle slot in index order.
    void waitingRequestTakesFirstIdleSlot()
    {
        PooledTagReader pool(2);
        auto a = pool.parse(QStringLiteral("a:200"), std::nullopt);
        auto b = pool.parse(QStringLiteral("b:30"), std::nullopt);
        auto c = pool.parse(QStringLiteral("c:1"), std::nullopt);
        QCOMPARE(pool.busy(), (QList<bool>{true, true}));
        // Slot 1 is free after about 30 ms and c takes it for 1 ms, while a holds slot 0 until
        // about 200 ms. That is why slot 0 is still busy below and the counts end as 1 and 2.
        testsupport::waitFor(std::move(c));
        QCOMPARE(m_log, (QStringList{u"start a on 0"_qs, u"start b on 1"_qs, u"end b"_qs, u"start c on 1"_qs,
                                     u"end c"_qs}));
        QCOMPARE(pool.busy(), (QList<bool>{true, false}));
        testsupport::waitFor(std::move(a));
        QCOMPARE(pool.busy(), (QList<bool>{false, false}));
        QCOMPARE(pool.useCounts(), (QList<std::uint64_t>{1, 2}));
        // b ended long ago; this just collects its result.
        testsupport::waitFor(std::move(b));
    }

    void failedRequestFreesItsSlot()
    {
        PooledTagReader pool(1);
        auto failing = pool.parse(QStringLiteral("fail:10"), std::nullopt);
        // Queued while the failing request holds the single slot, so it can finish only if the
        // failure gives the slot back.
        auto next = pool.parse(QStringLiteral("next:1"), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(std::move(failing)));
        QCOMPARE(testsupport::waitFor(std::move(next)).title, QStringLiteral("next:1"));
        QCOMPARE(pool.busy(), QList<bool>{false});
        QCOMPARE(testsupport::waitFor(pool.parse(QStringLiteral("last:1"), std::nullopt)).title, QStringLiteral("last:1"));
    }

    void disposeDisposesAllAndClosesThePool()
    {
        PooledTagReader pool(3);
        testsupport::waitFor(pool.dispose());
        QCOMPARE(m_log, (QStringList{u"dispose 0"_qs, u"dispose 1"_qs, u"dispose 2"_qs}));
        // A request after dispose gets an exception at once instead of waiting for a slot.
        QVERIFY_THROWS_EXCEPTION(platform::SemaphoreClosedError,
                                 testsupport::waitFor(pool.parse(QStringLiteral("late:1"), std::nullopt)));
    }

    // Real files through real TagLib readers, more requests than readers.
    void readsFilesThroughTagLib()
    {
        platformTagReaderFactory = platformTagReaderFactoryImpl;
        PooledTagReader pool(3);
        std::vector<QCoro::Task<Tags>> reads;
        const QStringList names = tagtest::allFormats();
        for (const QString &name : names)
            reads.push_back(pool.parse(testsupport::fixture(name), std::nullopt));
        for (qsizetype i = 0; i < names.size(); ++i) {
            const Tags tags = testsupport::waitFor(std::move(reads[std::size_t(i)]));
            // The expected title ends in the file's extension: "tone.flac" gives "Tone flac".
            QCOMPARE(tags.title, QStringLiteral("Tone ") + names[i].section(u'.', -1));
            QCOMPARE(tags.album, QStringLiteral("Fixture Album"));
        }
        std::uint64_t total = 0;
        for (auto count : pool.useCounts())
            total += count;
        // Which reader serves which file depends on timing, so only the sum is fixed: one use per
        // file.
        QCOMPARE(total, std::uint64_t(names.size()));
        testsupport::waitFor(pool.dispose());
    }

    // A helper reader keeps two reads in flight. When the first outlasts
    // its time-out (a FIFO nobody writes to), it alone fails with
    // TimeoutError;
    // the read queued behind it on the same helper goes to the new helper.
    // When the helper is killed from outside, the read it was working on
    // fails at once with InconclusiveError and the queued read again goes to
    // the new helper.
    void readQueuedBehindAStoppedHelperIsSentAgain_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("time-out") << false;
        QTest::newRow("killed from outside") << true;
    }

    void readQueuedBehindAStoppedHelperIsSentAgain()
    {
        QFETCH(bool, killed);
        platformTagReaderFactory = platformTagReaderFactoryImpl;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("x.mp3"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString good = testsupport::fixture(QStringLiteral("tone.flac"));

        // Helpers already running are noted first, so that they can be subtracted to find the one
        // this pool starts.
        const auto others = tagtest::helperPids();
        PooledTagReader pool(1);
        // A finished read guarantees that the helper is up before its process id is looked for. It
        // also accounts for the first of the three uses counted below.
        QCOMPARE(testsupport::waitFor(pool.parse(good, std::nullopt)).title, QStringLiteral("Tone flac"));
        auto own = tagtest::helperPids();
        for (pid_t pid : others)
            own.removeAll(pid);
        QCOMPARE(own.size(), 1);
        const pid_t first = own.first();

        std::optional<Tags> hung;
        std::optional<Tags> queued;
        auto read = [&pool](QString uri, std::optional<Tags> &result) -> QCoro::Task<> {
            result = co_await pool.parse(uri, std::nullopt);
        };
        // Started before the reads are sent, so the elapsed time covers the whole time-out and the
        // lower bound below holds.
        QElapsedTimer timer;
        timer.start();
        auto hungRead = read(fifo, hung);
        auto queuedRead = read(good, queued);
        // Both are on the one reader at once, not waiting in the pool.
        QCOMPARE(pool.useCounts(), QList<std::uint64_t>{3});
        QCOMPARE(pool.busy(), QList<bool>{true});
        if (killed) {
            // Gives the helper time to take up the blocked read, and confirms that neither read
            // has been answered before the kill.
            QTest::qWait(200);
            QVERIFY(!hung && !queued);
            ::kill(first, SIGKILL);
        }
        if (killed) {
            QVERIFY_THROWS_EXCEPTION(platform::InconclusiveError, testsupport::waitFor(std::move(hungRead)));
            // Failing earlier than the time-out shows that the helper's death itself ended the
            // read.
            QVERIFY(timer.elapsed() < PooledTagReader::kParseTimeout.count() * 1000);
            QVERIFY(!hung.has_value());
        } else {
            QVERIFY_THROWS_EXCEPTION(platform::TimeoutError, testsupport::waitFor(std::move(hungRead)));
            QVERIFY(timer.elapsed() >= PooledTagReader::kParseTimeout.count() * 1000);
            QVERIFY(!hung.has_value());
        }

        testsupport::waitFor(std::move(queuedRead));
        QVERIFY(queued.has_value());
        QCOMPARE(queued->title, QStringLiteral("Tone flac"));
        QCOMPARE(queued->album, QStringLiteral("Fixture Album"));
        QCOMPARE(queued->artists, (QStringList{u"First Artist"_qs, u"Second Artist"_qs}));
        QCOMPARE(pool.busy(), QList<bool>{false});

        // The queued read ran on a new helper. The one stopped is gone once
        // the system has ended it (a busy machine takes a moment after the
        // kill).
        QTRY_VERIFY(!tagtest::helperPids().contains(first));
        own = tagtest::helperPids();
        for (pid_t pid : others)
            own.removeAll(pid);
        // Exactly one helper remains: the replacement, which took over the queued read.
        QCOMPARE(own.size(), 1);
        testsupport::waitFor(pool.dispose());
    }

    // The helper answers each read as soon as it is done: a good file sent
    // together with one that hangs (a FIFO nobody writes to) on the one
    // reader gets its tags, and only the hanging one runs out of time.
    void readAheadOfAHangingOneIsAnsweredAtOnce()
    {
        platformTagReaderFactory = platformTagReaderFactoryImpl;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("large.mp3"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString good = testsupport::fixture(QStringLiteral("tone.ogg"));

        PooledTagReader pool(1);
        std::optional<Tags> first;
        bool hungTimedOut = false;
        auto readGood = [&]() -> QCoro::Task<> { first = co_await pool.parse(good, std::nullopt); };
        // The time-out is caught inside the coroutine and turned into a flag; another exception
        // would still come out of the wait and fail the test.
        auto readHung = [&]() -> QCoro::Task<> {
            try {
                co_await pool.parse(fifo, std::nullopt);
            } catch (const platform::TimeoutError &) {
                hungTimedOut = true;
            }
        };
        QElapsedTimer timer;
        timer.start();
        // The good read has to be sent first, since the test is about a read ahead of the blocked
        // one.
        auto goodRead = readGood();
        auto hungRead = readHung();
        QCOMPARE(pool.busy(), QList<bool>{true});
        testsupport::waitFor(std::move(goodRead));
        QVERIFY(first.has_value());
        QCOMPARE(first->title, QStringLiteral("Tone ogg"));
        QVERIFY(timer.elapsed() < PooledTagReader::kParseTimeout.count() * 1000);
        testsupport::waitFor(std::move(hungRead));
        QVERIFY(hungTimedOut);
        testsupport::waitFor(pool.dispose());
    }

private:
    QStringList m_log;
    // Id for the next scripted reader, and so also the number built since init.
    int m_nextId = 0;
};

// Provides a main with a core application and no GUI, whose event loop the timers and coroutines
// need.
QTEST_GUILESS_MAIN(PooledTagReaderTest)
#include "tst_pooled_tag_reader.moc"
