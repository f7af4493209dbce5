// The close handler over a real settings store: when it stores, when it
// refuses, that overlapping requests run one flow, and that nothing is stored
// before the saved state was restored. Also the hand-over of a later launch's
// arguments.

#include "app/core/configuration/configuration.h"
#include "app/utils/window/window_lifecycle.h"
#include "tags/running_saves.h"
#include "tags/tag_writer.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Runs the close flow of a WindowLifecycle whose surroundings are all replaced by callbacks, and
// checks its answer, what it called and what ended up on disk. Before each test a previous state
// is saved in a temporary store, so a close that stores nothing can be told from one that stores
// the sample state. The default callbacks read flags and raise counters in the test object; some
// tests replace the whole set to control timing. Several tests start a second request while the
// first is suspended, which relies on QCoro tasks running at once up to their first suspension.
PlaybackState sampleState()
{
    PlaybackState state;
    state.playables = {Playable{QStringLiteral("/music/a.flac"), QStringLiteral("A"), {}, {}},
                       Playable{QStringLiteral("/music/b.flac"), QStringLiteral("B"), {}, {}}};
    state.index = 1;
    state.volume = 42.0;
    return state;
}

// What the previous run saved.
PlaybackState previousState()
{
    // Differs from the sample state in its playables and volume, so comparing the stored row with
    // either one tells which was written last.
    PlaybackState state;
    state.playables = {Playable{QStringLiteral("/music/saved.flac"), QStringLiteral("Saved"), {}, {}}};
    state.volume = 77.0;
    return state;
}

} // namespace

class WindowLifecycleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Configuration> m_configuration;
    // Its callbacks use the members above through this. Being declared after the store and the
    // folder, it is destroyed before them.
    std::unique_ptr<WindowLifecycle> m_lifecycle;
    // This and the next two flags are read when a callback runs, so a test may change them after
    // the dependencies are set.
    bool m_refreshing = false;
    bool m_restored = true;
    bool m_storeThrows = false;
    int m_dialogs = 0;
    int m_stores = 0;
    int m_disposals = 0;
    QStringList m_played;

    // Builds a fresh lifecycle with callbacks that count their calls. A granted close stays
    // granted, so an instance cannot be reused for the next row.
    void setUpLifecycle()
    {
        m_lifecycle = std::make_unique<WindowLifecycle>();
        // Delays in milliseconds let a close whose saves or disposal never end be answered within
        // a test run.
        m_lifecycle->setDelays(std::chrono::milliseconds(200), std::chrono::milliseconds(10));
        WindowLifecycle::Dependencies d;
        d.refreshing = [this] { return m_refreshing; };
        d.showRefreshingDialog = [this]() -> QCoro::Task<> {
            ++m_dialogs;
            // The suspension also leaves a gap of 50 ms in which a second request can arrive while
            // the dialog is open.
            co_await QCoro::sleepFor(std::chrono::milliseconds(50)); // the user reads, then closes it
        };
        d.playbackState = [] { return sampleState(); };
        d.storePlaybackState = [this](PlaybackState state) -> QCoro::Task<> {
            // Counted before the throw, so this is the number of attempts, not of successful
            // stores.
            ++m_stores;
            if (m_storeThrows)
                throw std::runtime_error("disk full");
            ConfigurationChanges changes;
            changes.mediaPlayerPlaybackState = std::move(state);
            co_await m_configuration->set(std::move(changes));
        };
        d.disposePlayer = [this]() -> QCoro::Task<> {
            ++m_disposals;
            // Without a co_return or co_await the lambda would not be a coroutine and would have
            // no task to return.
            co_return;
        };
        d.restored = [this] { return m_restored; };
        d.play = [this](QString request) -> QCoro::Task<> {
            // Noted before the throw, so a request that fails still shows up in the list.
            m_played << request;
            if (request == QStringLiteral("boom"))
                throw std::runtime_error("cannot play");
            co_return;
        };
        m_lifecycle->setDependencies(std::move(d));
    }

    // Tells what really reached the disk, apart from what m_configuration holds in memory.
    PlaybackState storedState()
    {
        // A second store over the same folder reads the row back from disk.
        Configuration reader(m_dir->path());
        testsupport::waitFor(reader.refresh());
        return reader.mediaPlayerPlaybackState();
    }

private slots:
    // Qt Test calls this before each test function and each data row. All rows share one test
    // object, so flags and counters have to be reset by hand.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_configuration = std::make_unique<Configuration>(m_dir->path());
        testsupport::waitFor(m_configuration->refresh());
        // Gives the row a known content; the tests that expect nothing to be stored look for
        // exactly this state afterwards.
        ConfigurationChanges saved;
        saved.mediaPlayerPlaybackState = previousState();
        testsupport::waitFor(m_configuration->set(std::move(saved)));
        m_refreshing = false;
        m_restored = true;
        m_storeThrows = false;
        m_dialogs = m_stores = m_disposals = 0;
        m_played.clear();
        setUpLifecycle();
    }

    void closeTable_data()
    {
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("storeThrows");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("disposals");

        QTest::newRow("idle") << false << false << true << false << true << 0 << true << 1;
        // The only refusal in the table: one dialog, no store, no disposal, and the window stays
        // open.
        QTest::newRow("scan") << true << false << true << false << false << 1 << false << 0;
        QTest::newRow("scan, forced") << true << true << true << false << true << 0 << true << 1;
        // Before the restore the player does not yet hold the saved state, so storing would
        // overwrite it. The close is still granted and the player disposed; force changes nothing
        // about this in the next row.
        QTest::newRow("before restore") << false << false << false << false << true << 0 << false << 1;
        QTest::newRow("forced before restore") << false << true << false << false << true << 0 << false << 1;
        // A failed store must not keep the window open: the answer is true and the disposal still
        // happens.
        QTest::newRow("store fails") << false << false << true << true << true << 0 << false << 1;
    }

    void closeTable()
    {
        QFETCH(bool, refreshing);
        QFETCH(bool, force);
        QFETCH(bool, restored);
        QFETCH(bool, storeThrows);
        QFETCH(bool, answer);
        QFETCH(int, dialogs);
        QFETCH(bool, stored);
        QFETCH(int, disposals);
        m_refreshing = refreshing;
        m_restored = restored;
        m_storeThrows = storeThrows;

        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler(force)), answer);
        QCOMPARE(m_dialogs, dialogs);
        QCOMPARE(m_disposals, disposals);
        // A refused close has to leave closing unset, or a later request would be taken as already
        // granted.
        QCOMPARE(m_lifecycle->closing(), answer);
        if (stored)
            QCOMPARE(storedState(), sampleState());
        else
            QCOMPARE(storedState(), previousState()); // the row holds what it held before
    }

    // Two requests at once: one flow, one store, one disposal, both granted.
    void twiceStoresOnce()
    {
        QCoro::Task<bool> first = m_lifecycle->windowCloseHandler();
        QCoro::Task<bool> second = m_lifecycle->windowCloseHandler();
        // The second request is awaited first, so it has to get its answer from the shared flow
        // without the test waiting on the first.
        QCOMPARE(testsupport::waitFor(second), true);
        QCOMPARE(testsupport::waitFor(first), true);
        // And once granted, a third asks nothing again.
        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler(true)), true);
        QCOMPARE(m_stores, 1);
        QCOMPARE(m_disposals, 1);
    }

    // A request while the warning is open gets its answer; no second dialog.
    void requestDuringDialog()
    {
        m_refreshing = true;
        // Runs up to the open dialog and suspends there, so the next request arrives while the
        // warning is showing.
        QCoro::Task<bool> first = m_lifecycle->windowCloseHandler();
        QCoro::Task<bool> second = m_lifecycle->windowCloseHandler();
        QCOMPARE(testsupport::waitFor(first), false);
        QCOMPARE(testsupport::waitFor(second), false);
        QCOMPARE(m_dialogs, 1);
        QCOMPARE(m_stores, 0);
        // After the scan, closing works.
        m_refreshing = false;
        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler()), true);
        QCOMPARE(m_stores, 1);
    }

    // A forced close (a signal, the end of the session) while the warning of
    // a refused close waits for the user: the warning is closed, the state
    // stored, and both requests are answered without the user.
    void forcedCloseDuringWarning()
    {
        m_refreshing = true;
        // Stands in for the dialog: it counts as open until its object name changes. Setting an
        // equal name emits nothing, so the name must start out different from "closed".
        QObject dialog;
        bool shown = false;
        int closed = 0;
        // The default dialog closes by itself after 50 ms; this one waits until the lifecycle
        // closes it. The lambdas refer to locals of this test, so every request has to be answered
        // before it returns.
        WindowLifecycle::Dependencies d;
        d.refreshing = [this] { return m_refreshing; };
        d.showRefreshingDialog = [&]() -> QCoro::Task<> {
            ++m_dialogs;
            // Set before the suspension, so that the test and closeRefreshingDialog can see that
            // someone is waiting for the signal.
            shown = true;
            co_await qCoro(&dialog, &QObject::objectNameChanged); // until it is closed
            shown = false;
        };
        d.closeRefreshingDialog = [&] {
            ++closed;
            if (shown)
                dialog.setObjectName(QStringLiteral("closed"));
        };
        d.playbackState = [] { return sampleState(); };
        d.storePlaybackState = [this](PlaybackState state) -> QCoro::Task<> {
            ++m_stores;
            ConfigurationChanges changes;
            changes.mediaPlayerPlaybackState = std::move(state);
            co_await m_configuration->set(std::move(changes));
        };
        d.disposePlayer = [this]() -> QCoro::Task<> {
            ++m_disposals;
            co_return;
        };
        d.restored = [] { return true; };
        m_lifecycle->setDependencies(std::move(d));

        // This request opens the warning and the next one waits behind it; the forced one below
        // then has to get past both.
        QCoro::Task<bool> refused = m_lifecycle->windowCloseHandler(false);
        QCoro::Task<bool> waiting = m_lifecycle->windowCloseHandler(false);
        QTRY_VERIFY(shown);
        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler(true)), true);
        QCOMPARE(closed, 1);
        QVERIFY(!shown);
        // The request that showed the warning keeps its refusal, while the one that waited shares
        // the forced close's grant. One store and one disposal serve them all.
        QCOMPARE(testsupport::waitFor(refused), false);
        QCOMPARE(testsupport::waitFor(waiting), true);
        QCOMPARE(m_dialogs, 1);
        QCOMPARE(m_stores, 1);
        QCOMPARE(m_disposals, 1);
        QVERIFY(m_lifecycle->closing());
        QCOMPARE(storedState(), sampleState());
    }

    // A close asked for while a tag save runs stores and disposes only once
    // the save has ended; the save completes.
    void closeWaitsForARunningSave()
    {
        QTemporaryDir music;
        // Works on a copy, so the edit leaves the fixture alone. If nothing was copied, value(0)
        // gives an empty path and the next check stops the test.
        const QString path = testsupport::copyFixtures(music.path(), {QStringLiteral("tone.flac")}).value(0);
        QVERIFY(!path.isEmpty());
        QStringList events;
        WindowLifecycle::Dependencies d;
        d.restored = [] { return true; };
        d.playbackState = [] { return sampleState(); };
        d.storePlaybackState = [&events](PlaybackState) -> QCoro::Task<> {
            events << QStringLiteral("stored");
            co_return;
        };
        d.disposePlayer = [&events]() -> QCoro::Task<> {
            events << QStringLiteral("disposed");
            co_return;
        };
        // Ties the close to the real register of running saves, so the order of events below comes
        // from an actual save.
        d.waitForSaves = []() -> QCoro::Task<> { co_await tags::RunningSaves::instance().idle(); };
        m_lifecycle->setDependencies(std::move(d));

        tags::TagWriter writer(path);
        testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Edited")}));
        // The writer and the list are passed as parameters instead of captured: captures live in
        // the lambda object, a temporary that is gone after this statement, while the coroutine
        // goes on. The references stay valid because both locals outlive the task.
        QCoro::Task<> save = [](tags::TagWriter &writer, QStringList &events) -> QCoro::Task<> {
            co_await writer.save();
            events << QStringLiteral("saved");
        }(writer, events);
        // Makes sure the save is under way before the close is requested; with no save running,
        // the order of events would prove nothing.
        QCOMPARE(tags::RunningSaves::instance().count(), 1);
        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler()), true);
        testsupport::waitFor(std::move(save));
        QCOMPARE(events, (QStringList{"saved", "stored", "disposed"}));
        QCOMPARE(tags::RunningSaves::instance().count(), 0);
        // A second writer on the same path has to find the new title, which shows that the close
        // did not cut the save short.
        tags::TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("TITLE")), QStringList{"Edited"});
    }

    // A forced close waits for a save only as long as for the disposal.
    void forcedCloseWaitsBoundedForSaves()
    {
        WindowLifecycle::Dependencies d;
        // Not restored means nothing to store, so the playback callbacks can stay unset.
        d.restored = [] { return false; };
        // An hour stands for a save that never ends; only a bounded wait can answer before it.
        d.waitForSaves = []() -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::hours(1)); };
        m_lifecycle->setDependencies(std::move(d));
        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler(true)), true);
    }

    // A disposal that never ends does not keep the window open.
    void disposalIsBounded()
    {
        WindowLifecycle::Dependencies d;
        d.restored = [] { return false; };
        d.disposePlayer = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::hours(1));
        };
        m_lifecycle->setDependencies(std::move(d));
        // Not forced, unlike the test above: the limit on the disposal holds for an ordinary close
        // too.
        QCOMPARE(testsupport::waitFor(m_lifecycle->windowCloseHandler()), true);
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("one") << QStringList{"/music/a.flac"} << QStringList{"/music/a.flac"};
        // Only the first argument that is not an option is played; the second file is dropped.
        QTest::newRow("many") << QStringList{"/music/a.flac", "/music/b.flac"} << QStringList{"/music/a.flac"};
        // Arguments with a leading dash are skipped, so the file is found in second place.
        QTest::newRow("option first") << QStringList{"--x", "/music/a.flac"} << QStringList{"/music/a.flac"};
        QTest::newRow("only options") << QStringList{"-v", "--x"} << QStringList{};
        // The request is noted although playing it throws, and the handler is expected to finish
        // all the same.
        QTest::newRow("play fails") << QStringList{"boom"} << QStringList{"boom"};
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, played);
        testsupport::waitFor(m_lifecycle->singleInstanceArgumentsHandler(arguments));
        QCOMPARE(m_played, played);
    }
};

// No window is created here; a core application is enough for the event loop that the timers and
// coroutines need.
QTEST_GUILESS_MAIN(WindowLifecycleTest)
#include "window_lifecycle_test.moc"
