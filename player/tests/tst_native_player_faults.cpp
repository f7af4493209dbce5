// The native player driven as a user would: early operations, disposal in
// the middle of event handling, failing loads and awkward addresses.
#include "player/errors.h"
#include "player/native/initializer.h"
#include "player/native_player.h"
#include "player/tests/native_test_support.h"
#include "player/vivaplay.h"
#include "platform/async.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace player;
using namespace nativetest;
using namespace std::chrono_literals;

namespace player {
// Hands an event to a player as its event delivery does.
struct NativePlayerEventProbe
{
    static QCoro::Task<> dispatch(NativePlayer &player, mpv_event *event) { return player.dispatch(event); }
};
} // namespace player

namespace {

// Runs a task and records how it ended, without waiting for it.
struct Outcome
{
    bool done = false;
    QString error;
};

QCoro::Task<> record(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

std::shared_ptr<Outcome> start(QCoro::Task<> task)
{
    auto outcome = std::make_shared<Outcome>();
    platform::runDetached(record(std::move(task), outcome), QStringLiteral("test"));
    return outcome;
}

// libmpv as the real one, except that some events never arrive.
std::shared_ptr<const MpvApi> realMpv;
bool dropIdleActive = false;

mpv_event *waitEventWithoutIdle(mpv_handle *handle, double timeout)
{
    for (;;) {
        mpv_event *event = realMpv->wait_event(handle, timeout);
        if (event && event->event_id == MPV_EVENT_IDLE)
            continue;
        if (dropIdleActive && event && event->event_id == MPV_EVENT_PROPERTY_CHANGE
            && qstrcmp(static_cast<mpv_event_property *>(event->data)->name, "idle-active") == 0)
            continue;
        return event;
    }
}

// A worker's wait that does not return on mpv_wakeup (for five seconds).
std::atomic<bool> stuckWaitLeft{false};
mpv_event *stuckWaitEvent(mpv_handle *, double)
{
    struct Leaving
    {
        ~Leaving() { stuckWaitLeft = true; }
    } leaving;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000)
        QThread::msleep(20);
    return nullptr;
}

// set_property_string as libmpv's, except that it refuses "start" and "end".
int setPropertyStringRefusingPositions(mpv_handle *handle, const char *name, const char *value)
{
    if (qstrcmp(name, "start") == 0 || qstrcmp(name, "end") == 0)
        return MPV_ERROR_PROPERTY_UNAVAILABLE;
    return realMpv->set_property_string(handle, name, value);
}

// command_async as libmpv's, noting the name of each command while asked to.
QStringList *sentCommands = nullptr;
int commandAsyncNoted(mpv_handle *handle, uint64_t id, const char **args)
{
    if (sentCommands && args && args[0])
        sentCommands->append(QString::fromUtf8(args[0]));
    return realMpv->command_async(handle, id, args);
}

std::shared_ptr<MpvApi> mpvCopy()
{
    realMpv = MpvApi::current();
    return std::make_shared<MpvApi>(*realMpv);
}

} // namespace

class TestNativePlayerFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("SONARELL_MPV_AO", "null");
        Vivaplay::ensureInitialized();
    }

    // A queue opened at once after construction starts at its chosen item.
    void openRightAfterConstructionKeepsTheIndex()
    {
        for (int round = 0; round < 3; ++round) {
            auto player = std::make_unique<NativePlayer>();
            testsupport::waitFor(player->open(Playlist{mediasOf(QStringLiteral("ABC")), 2}, false));
            QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*player, "playlist-playing-pos"), QStringLiteral("2"), kTimeout);
            QTest::qWait(100);
            QCOMPARE(mpvProperty(*player, "playlist-playing-pos"), QStringLiteral("2"));
            testsupport::waitFor(player->dispose());
        }
    }

    // libmpv's idle event is not promised: without it the player becomes
    // ready all the same, a little later, and opens at the chosen index.
    void readyWithoutTheIdleEvent()
    {
        auto mpv = mpvCopy();
        mpv->wait_event = &waitEventWithoutIdle;
        dropIdleActive = false;
        MpvApi::overrideCurrent(mpv);
        auto restore = qScopeGuard([] { MpvApi::overrideCurrent(nullptr); });
        auto player = std::make_unique<NativePlayer>();
        MpvApi::overrideCurrent(nullptr);
        auto opened = start(player->open(Playlist{mediasOf(QStringLiteral("ABC")), 1}, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->done, 8000);
        QCOMPARE(opened->error, QString());
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*player, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        testsupport::waitFor(player->dispose());
    }

    // A player that never becomes ready stalls nobody else, and its
    // operations fail with a clear error after a while.
    void unreadyPlayerStallsNoOtherPlayer()
    {
        auto mpv = mpvCopy();
        mpv->wait_event = &waitEventWithoutIdle;
        dropIdleActive = true;
        MpvApi::overrideCurrent(mpv);
        auto restore = qScopeGuard([] {
            MpvApi::overrideCurrent(nullptr);
            dropIdleActive = false;
        });
        QElapsedTimer clock;
        clock.start();
        auto stuck = std::make_unique<NativePlayer>();
        MpvApi::overrideCurrent(nullptr);
        auto waiting = start(stuck->play());
        QTest::qWait(200);
        QVERIFY(!waiting->done);

        auto other = std::make_unique<NativePlayer>();
        auto opened = start(other->open(Playlist{mediasOf(QStringLiteral("AB")), 1}, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->done, 5000);
        QCOMPARE(opened->error, QString());
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*other, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        testsupport::waitFor(other->dispose());
        QVERIFY(!waiting->done);

        QTRY_VERIFY_WITH_TIMEOUT(waiting->done, 15000);
        QVERIFY(clock.elapsed() >= 9000);
        QVERIFY2(waiting->error.contains(QStringLiteral("did not report itself ready")), qPrintable(waiting->error));
        // Disposal fails the same way; deleting the player releases it.
        auto disposal = start(stuck->dispose());
        QTRY_VERIFY(disposal->done);
        QVERIFY(disposal->error.contains(QStringLiteral("did not report itself ready")));
        stuck.reset();
        QVERIFY(!NativePlayer::lock().isLocked());
    }

    // dispose returns only once the handling of an event (here an unload
    // hook that takes a while, entered while dispose runs) has ended; the
    // object may then go at once.
    void disposeWaitsForTheRunningHook()
    {
        TestPlayer p;
        bool hookEntered = false;
        bool hookLeft = false;
        p->unloadHooks.push_back([&]() -> QCoro::Task<> {
            hookEntered = true;
            co_await QCoro::sleepFor(1000ms);
            hookLeft = true;
        });
        static mpv_event_hook hook{};
        hook.name = "on_unload";
        hook.id = 987654;
        static mpv_event event{};
        event.event_id = MPV_EVENT_HOOK;
        event.data = &hook;
        auto handled = start(NativePlayerEventProbe::dispatch(*p, &event));
        QTRY_VERIFY(hookEntered);
        testsupport::waitFor(p->dispose());
        QVERIFY(hookLeft);
        QVERIFY(handled->done);
        p.player.reset();
    }

    // Once the queue has played to its end, libmpv holds its last item at the
    // end; items appended then make it leave that item for them at once. A
    // request to play again that reaches libmpv while it unloads the ended
    // item (here held there by an unload hook) starts the chosen item; a seek
    // among its requests would make libmpv 0.35 abort the process.
    void playAgainWhileLibmpvLeavesTheEndedItem_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index"); // the item that plays then
        QTest::newRow("jump to an appended item") << QStringLiteral("jump") << 1;
        QTest::newRow("play") << QStringLiteral("play") << 0;
        QTest::newRow("play or pause") << QStringLiteral("playOrPause") << 0;
        // A seek goes to libmpv once it has left the item: the appended item
        // it goes on to plays.
        QTest::newRow("seek") << QStringLiteral("seek") << 1;
    }
    void playAgainWhileLibmpvLeavesTheEndedItem()
    {
        QFETCH(QString, operation);
        QFETCH(int, index);
        auto mpv = mpvCopy();
        mpv->command_async = &commandAsyncNoted;
        MpvApi::overrideCurrent(mpv);
        QStringList sent;
        auto restore = qScopeGuard([] {
            MpvApi::overrideCurrent(nullptr);
            sentCommands = nullptr;
        });
        TestPlayer p;
        MpvApi::overrideCurrent(nullptr);
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("A")), 0}));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().completed, kTimeout);
        QCOMPARE(mpvProperty(*p, "eof-reached"), QStringLiteral("yes"));

        bool unloading = false;
        Completer<bool> leave;
        p->unloadHooks.push_back([&]() -> QCoro::Task<> {
            unloading = true;
            co_await leave;
        });
        // Let go however the test ends: libmpv waits for the hook.
        auto letGo = qScopeGuard([&] { leave.complete(true); });
        testsupport::waitFor(p->addAll(mediasOf(QStringLiteral("BC"))));
        QTRY_VERIFY_WITH_TIMEOUT(unloading, kTimeout);
        QVERIFY(p->state().completed);

        // What reaches libmpv while it waits in the ended item's unload.
        sentCommands = &sent;
        std::shared_ptr<Outcome> played;
        if (operation == QLatin1String("jump"))
            played = start(p->jump(1));
        else if (operation == QLatin1String("play"))
            played = start(p->play());
        else if (operation == QLatin1String("playOrPause"))
            played = start(p->playOrPause());
        else
            played = start(p->seek(std::chrono::milliseconds(300)));
        const bool seeking = operation == QLatin1String("seek");
        if (seeking) {
            // Nothing reaches libmpv before the unload goes on.
            QTest::qWait(300);
            QVERIFY(!played->done);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), kTimeout);
        }
        sentCommands = nullptr;
        QVERIFY2(!sent.contains(QStringLiteral("seek")), qPrintable(sent.join(QLatin1Char(' '))));
        letGo.dismiss();
        leave.complete(true);
        p->unloadHooks.clear();

        QTRY_VERIFY_WITH_TIMEOUT(played->done, kTimeout);
        // (A seek sent between two items may be refused, and the refusal
        // reported: there is nothing to seek in then.)
        if (!seeking)
            QCOMPARE(played->error, QString());
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QString::number(index), kTimeout);
        QTRY_VERIFY2_WITH_TIMEOUT(mpvProperty(*p, "time-pos").toDouble() > 0.2,
                                  qPrintable(QStringLiteral("at %1, pause %2, idle %3")
                                                 .arg(mpvProperty(*p, "time-pos"), mpvProperty(*p, "pause"),
                                                      mpvProperty(*p, "core-idle"))),
                                  kTimeout);
        QCOMPARE(mpvProperty(*p, "pause"), QStringLiteral("no"));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().playing && p->state().playlist.index == index, kTimeout);
        QVERIFY(!p->state().completed);
        if (!seeking)
            QCOMPARE(p.errors, QStringList());
    }

    // Deleting a player whose creation has not finished leaves the lock
    // free for the players that come after it.
    void deletingDuringCreationFreesTheLock_data()
    {
        QTest::addColumn<bool>("whileWaitingForTheLock");
        QTest::newRow("waiting for the lock") << true;
        QTest::newRow("setting libmpv up") << false;
    }
    void deletingDuringCreationFreesTheLock()
    {
        QFETCH(bool, whileWaitingForTheLock);
        if (whileWaitingForTheLock) {
            auto guard = testsupport::waitFor(NativePlayer::lock().lock());
            auto player = std::make_unique<NativePlayer>();
            QTest::qWait(20);
            QVERIFY(!player->handle());
            player.reset();
            guard.unlock();
        } else {
            auto player = std::make_unique<NativePlayer>();
            auto created = start(player->waitForCreation());
            while (!player->handle())
                QCoreApplication::processEvents();
            QVERIFY(!created->done);
            QVERIFY(NativePlayer::lock().isLocked());
            player.reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!NativePlayer::lock().isLocked(), 2000);
        auto next = std::make_unique<NativePlayer>();
        auto ready = start(next->setVolume(40));
        QTRY_VERIFY_WITH_TIMEOUT(ready->done, kTimeout);
        QCOMPARE(ready->error, QString());
        testsupport::waitFor(next->dispose());
    }

    // A worker that does not stop at once holds nobody up, and is killed
    // two seconds after its stop.
    void stuckWorkerIsKilledAfterTwoSeconds()
    {
        Initializer::setDelivery(Initializer::Delivery::worker);
        auto restore = qScopeGuard([] { Initializer::setDelivery(std::nullopt); });
        auto mpv = mpvCopy();
        mpv->wait_event = &stuckWaitEvent;
        stuckWaitLeft = false;
        mpv_handle *handle = Initializer::create(mpv, [](mpv_event *) -> QCoro::Task<> { co_return; }, {});
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        Initializer::dispose(handle);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!Initializer::isDelivering(handle));
        QTest::qWait(1500);
        QVERIFY(!stuckWaitLeft);
        QTRY_VERIFY_WITH_TIMEOUT(stuckWaitLeft, 2000);
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100);
        realMpv->terminate_destroy(handle);
    }

    // After stop the player holds no queue, as libmpv holds none.
    void stopForgetsTheQueue()
    {
        TestPlayer p;
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("ABC")), 0}, false));
        testsupport::waitFor(p->stop());
        QVERIFY(p->medias().isEmpty());
        QVERIFY(errorOf([&] { testsupport::waitFor(p->remove(0)); }).contains(QStringLiteral("RangeError")));
        testsupport::waitFor(p->add(mediasOf(QStringLiteral("D")).first()));
        QCOMPARE(lettersOf(p->state().playlist.medias), QStringLiteral("D"));
        QCOMPARE(lettersOf(p->medias()), QStringLiteral("D"));
        QTRY_COMPARE_WITH_TIMEOUT(mpvPlaylist(*p), sanitized(mediasOf(QStringLiteral("D"))), kTimeout);
    }

    // An item that cannot be loaded leaves a state in which nothing plays.
    void failedLoadShowsNothingPlays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << QStringLiteral("missing");
        QTest::newRow("zero-byte file") << QStringLiteral("empty");
        QTest::newRow("text named .flac") << QStringLiteral("text");
        QTest::newRow("closed port") << QStringLiteral("port");
    }
    void failedLoadShowsNothingPlays()
    {
        QFETCH(QString, kind);
        QString address;
        if (kind == QLatin1String("missing")) {
            address = m_tmp.filePath(QStringLiteral("missing.flac"));
        } else if (kind == QLatin1String("empty") || kind == QLatin1String("text")) {
            address = m_tmp.filePath(kind + QStringLiteral(".flac"));
            QFile file(address);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text"))
                file.write("This is not audio at all, only a few words of text.\n");
        } else {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost));
            address = QStringLiteral("http://127.0.0.1:%1/song.mp3").arg(server.serverPort());
            server.close();
        }
        TestPlayer p;
        testsupport::waitFor(p->open(Media(address)));
        QTRY_VERIFY_WITH_TIMEOUT(!p->state().playing && !p->state().buffering, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "idle-active"), QStringLiteral("yes"), kTimeout);
        QTest::qWait(500);
        QVERIFY(!p->state().playing);
        QVERIFY(!p->state().buffering);
    }

    // An address that libmpv cannot take (a NUL inside) fails alone; the
    // others stay in the queue, in place.
    void nulInAddressLosesOnlyThatItem()
    {
        TestPlayer p;
        QList<Media> medias = mediasOf(QStringLiteral("A"));
        medias << Media(m_tmp.filePath(QStringLiteral("bad")) + QChar(u'\0') + QStringLiteral("name.mp3"));
        medias << mediasOf(QStringLiteral("B"));
        testsupport::waitFor(p->open(Playlist{medias, 2}, false));
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-count"), QStringLiteral("3"), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("2"), kTimeout);
        QCOMPARE(mpvPlaylist(*p)[0], NativePlayer::sanitizeUri(fixtureOf('A')));
        QCOMPARE(mpvPlaylist(*p)[2], NativePlayer::sanitizeUri(fixtureOf('B')));
        QVERIFY(!mpvPlaylist(*p)[1].contains(QChar(u'\0')));
        QCOMPARE(p->medias().size(), 3);
    }

    // On Linux a back-slash is part of a file name.
    void backslashInFileNamePlays_data()
    {
        QTest::addColumn<bool>("asFileAddress");
        QTest::newRow("path") << false;
        QTest::newRow("file address") << true;
    }
    void backslashInFileNamePlays()
    {
        QFETCH(bool, asFileAddress);
        const QString path = m_tmp.filePath(asFileAddress ? QStringLiteral("AC\\DC 2.flac") : QStringLiteral("AC\\DC.flac"));
        QFile::remove(path);
        QVERIFY(QFile::copy(fixtureOf('A'), path));
        const QString address = asFileAddress ? QStringLiteral("file://") + path : path;
        QCOMPARE(Media(address).uri(), path);
        QCOMPARE(NativePlayer::sanitizeUri(address), path);
        TestPlayer p;
        testsupport::waitFor(p->open(Media(address), false));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().duration > Duration::zero(), kTimeout);
        QCOMPARE(mpvProperty(*p, "path"), path);
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    // A fallback bit rate that cannot be computed (the file is not there
    // yet) is not kept: once the file is there, its real bit rate comes.
    void unknownFallbackBitrateIsNotKept()
    {
        const QString path = m_tmp.filePath(QStringLiteral("later.flac"));
        TestPlayer p;
        testsupport::waitFor(p->open(Media(path), false));
        double seconds = 1.0;
        mpv_event_property property{"duration", MPV_FORMAT_DOUBLE, &seconds};
        mpv_event event{};
        event.event_id = MPV_EVENT_PROPERTY_CHANGE;
        event.data = &property;
        QList<std::optional<double>> published;
        auto listener = p->stream().audioBitrate.listen([&](const std::optional<double> &v) { published << v; });
        testsupport::waitFor(NativePlayerEventProbe::dispatch(*p, &event));
        QVERIFY(!NativePlayer::audioBitrateCache().contains(path));
        QTest::qWait(50);
        for (const auto &value : std::as_const(published))
            QVERIFY(!value || *value > 0);

        QVERIFY(QFile::copy(fixtureOf('A'), path));
        testsupport::waitFor(p->open(Media(path), false));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().audioBitrate.value_or(0) > 0, kTimeout);
        QVERIFY(NativePlayer::audioBitrateCache().value(path) > 0);
        listener.cancel();
    }

    // Without a list file the queue is loaded item by item, and libmpv is
    // never left empty.
    void unwritableListFileLoadsItemByItem()
    {
        TestPlayer p;
        QFile blocker(m_tmp.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(blocker.fileName() + QStringLiteral("/tmp")));
        auto restore = qScopeGuard([oldTmp] {
            if (oldTmp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTmp);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot create a playlist file")));
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("ABC")), 1}, false));
        QTRY_COMPARE_WITH_TIMEOUT(mpvPlaylist(*p), sanitized(mediasOf(QStringLiteral("ABC"))), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
    }

    // Refused start and end writes of the hooks are printed.
    void refusedHookWritesArePrinted()
    {
        auto mpv = mpvCopy();
        mpv->set_property_string = &setPropertyStringRefusingPositions;
        MpvApi::overrideCurrent(mpv);
        auto restore = qScopeGuard([] { MpvApi::overrideCurrent(nullptr); });
        TestPlayer p;
        MpvApi::overrideCurrent(nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_load: cannot set start to 1\\.000")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_load: cannot set end to 2\\.500")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_unload: cannot set start to none")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_unload: cannot set end to none")));
        testsupport::waitFor(p->open(Media(fixtureOf('D'), {.start = 1000ms, .end = 2500ms}), false));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().duration > Duration::zero(), kTimeout);
        testsupport::waitFor(p->stop());
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "idle-active"), QStringLiteral("yes"), kTimeout);
        QTest::qWait(200);
    }

    // Creation writes "subs-fallback" too; libmpv 0.35 refuses it with
    // exactly one error record.
    void creationWritesSubsFallback()
    {
        auto player = std::make_unique<NativePlayer>();
        QStringList records;
        auto listener = player->channels().log.stream(false).listen([&](const PlayerLog &log) {
            if (log.text.contains(QLatin1String("subs-fallback")))
                records << log.text;
        });
        testsupport::waitFor(player->setVolume(50));
        QTest::qWait(100);
        QCOMPARE(records.size(), 1);
        QVERIFY(records.first().endsWith(QLatin1String("_setProperty(subs-fallback, 1)")));
        listener.cancel();
        testsupport::waitFor(player->dispose());
    }
};

QTEST_GUILESS_MAIN(TestNativePlayerFaults)
#include "tst_native_player_faults.moc"
