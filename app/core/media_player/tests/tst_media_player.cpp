#include "app/core/media_player/media_player_p.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/mappers/media_player_state_mappers.h"
#include "platform/async.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <QMutex>
#include <QScopeGuard>
#include <QUrl>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace mediaplayertest;
using namespace std::chrono;

namespace {

// Turns the engine's playlist updates back on, and notes when that is done.
QCoro::Task<> enableUpdatesAndNote(MediaPlayer *player, bool *done)
{
    co_await player->enablePlayerPlaylistUpdates();
    *done = true;
}

// What is logged while it lives: lines() the warnings and errors, all()
// every line, debug lines included.
class MessageLog
{
public:
    MessageLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    QStringList all() const
    {
        QMutexLocker locker(&m_mutex);
        return m_all;
    }
    QStringList matching(const QString &text) const { return lines().filter(text); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (MessageLog *log = s_current) {
            QMutexLocker locker(&log->m_mutex);
            log->m_all << message;
            if (type != QtDebugMsg && type != QtInfoMsg)
                log->m_lines << message;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline MessageLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_all;
};

} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT

    Environment m_env;

private slots:
    void initTestCase() { m_env.setUp(); }

    // The queue opens and the state follows the engine: index, playing,
    // position, duration, audio format. One queue publication per open; a
    // position tick touches neither the queue nor the index.
    void openPlaysAndStateFollows()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        QAbstractItemModelTester tester(player->queue());
        QSignalSpy queue(player, &MediaPlayer::playablesChanged);
        QSignalSpy resets(player->queue(), &QAbstractItemModel::modelReset);
        QSignalSpy index(player, &MediaPlayer::indexChanged);
        MediaPlayer::OpenOptions options;
        options.index = 1;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        QCOMPARE(hooks.open, 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        QCOMPARE(titles(player->state().playables), QStringLiteral("ABC"));
        QCOMPARE(player->state().index, 1);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().duration > milliseconds(1500), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().position > microseconds(0), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().audioParams.sampleRate.has_value(), kTimeout);
        QVERIFY(!player->audioFormatLabel().isEmpty());
        QVERIFY(player->hasCurrent());
        QCOMPARE(player->current()->uri, m_env.files.value(QLatin1Char('B')));
        QCOMPARE(player->queue()->count(), 3);
        QCOMPARE(player->queue()->data(player->queue()->index(2), MediaPlayerQueueModel::TitleRole).toString(),
                 QStringLiteral("C"));

        QCOMPARE(queue.size(), 1);
        QCOMPARE(resets.size(), 1);
        const qsizetype indexChanges = index.size();
        QSignalSpy position(player, &MediaPlayer::positionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(position.size() >= 3, kTimeout);
        QCOMPARE(queue.size(), 1);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(index.size(), indexChanges);
        player->dispose();
    }

    // The engine items carry the queue items both ways: the coordinator's
    // own extras read back through the shared mapper, and extras made from
    // the JSON form read back by the coordinator.
    void queueItemsRoundTrip()
    {
        const Playable playable{QStringLiteral("/m/a b.flac"), QStringLiteral("T <b>"),
                                {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("Album"), QStringLiteral("2021")}};
        QCOMPARE(MediaMappers::toPlayable(mediaplayer::detail::toMedia(playable)), playable);
        QCOMPARE(mediaplayer::detail::toQueuePlayable(PlayableMappers::toMedia(playable)), playable);
        QCOMPARE(mediaplayer::detail::toQueuePlayable(mediaplayer::detail::toMedia(playable)), playable);
        // Extras of another shape: the plain playable of the address.
        const player::Media bare(QStringLiteral("https://example.org/radio/stream%201.mp3"),
                                 {.extras = QVariantMap{{QStringLiteral("uri"), 5}}});
        const Playable plain = mediaplayer::detail::toQueuePlayable(bare);
        QCOMPARE(plain.uri, bare.uri());
        QCOMPARE(plain.title, QStringLiteral("stream 1.mp3"));
        QVERIFY(plain.subtitle.isEmpty());
    }

    // An engine item of a queue item reads the item's fields as a map of the
    // same shape as ever, and keeps them when the playable it was made from
    // changes or goes (a library track renamed or removed meanwhile); a bare
    // item of its address (as libmpv's own playlist gives back) reads them
    // too while it lives.
    void queueItemsReadTheirFieldsOnDemand()
    {
        auto playable = std::make_unique<Playable>(Playable{QStringLiteral("/m/held.flac"), QStringLiteral("Held"),
                                                            {QStringLiteral("A")}, {QStringLiteral("Album"), QStringLiteral("2021")}});
        const Playable original = *playable;
        const player::Media media = mediaplayer::detail::toMedia(*playable);
        const QVariantMap expected{{QStringLiteral("uri"), original.uri},
                                   {QStringLiteral("title"), original.title},
                                   {QStringLiteral("subtitle"), original.subtitle},
                                   {QStringLiteral("description"), original.description}};
        QCOMPARE(media.extras(), std::optional<QVariantMap>(expected));
        playable->title = QStringLiteral("Renamed");
        playable->subtitle[0] = QStringLiteral("B");
        playable.reset();
        QCOMPARE(media.extras(), std::optional<QVariantMap>(expected));
        QCOMPARE(mediaplayer::detail::toQueuePlayable(media), original);
        QCOMPARE(MediaMappers::toPlayable(media), original);
        const player::Media bare(original.uri);
        QCOMPARE(bare.extras(), std::optional<QVariantMap>(expected));
        QCOMPARE(mediaplayer::detail::toQueuePlayable(bare), original);
        QCOMPARE(player::Media::cacheEntry(original.uri)->extras, std::optional<QVariantMap>(expected));
    }

    // The engine items of a long queue hold each item's fields as a reference
    // to its playable, not as a map of copies, and its address is the
    // playable's own text (a map of the four fields alone took about 450
    // bytes, and each address was a copy of its own). Items made together
    // (as an open makes them) read their playables in one list shared with
    // the queue, and keep it when the queue's list changes or goes. The heap
    // an item takes is printed; the queue's memory as a whole is measured by
    // the start-up benchmark.
    void queueItemsAreCompact_data()
    {
        QTest::addColumn<bool>("together");
        QTest::newRow("one by one") << false;
        QTest::newRow("together") << true;
    }
    void queueItemsAreCompact()
    {
        QFETCH(bool, together);
        constexpr int count = 20000;
        QList<Playable> playables;
        playables.reserve(count);
        const QStringList artist{QStringLiteral("Artist")};
        const QStringList album{QStringLiteral("Album"), QStringLiteral("2021")};
        for (int i = 0; i < count; ++i)
            playables.append(Playable{QStringLiteral("/music/compact/%1.flac").arg(i),
                                      QStringLiteral("Title %1").arg(i), artist, album});
        auto inUse = [] {
            const struct mallinfo2 info = ::mallinfo2();
            return qint64(info.uordblks + info.hblkhd);
        };
        const qint64 before = inUse();
        QList<player::Media> medias;
        if (together) {
            medias = mediaplayer::detail::toMedias(playables);
        } else {
            medias.reserve(count);
            for (const Playable &playable : std::as_const(playables))
                medias.append(mediaplayer::detail::toMedia(playable));
        }
        const double perItem = double(inUse() - before) / count;
        qInfo("heap per engine item (%s): %.0f bytes", together ? "together" : "one by one", perItem);
        QCOMPARE(medias.size(), playables.size());
        const QList<int> checked{0, count / 2, count - 1};
        for (int i : checked) {
            QCOMPARE(mediaplayer::detail::toQueuePlayable(medias.at(i)), playables.at(i));
            // The fields are built when read, from a source the item holds.
            QVERIFY(medias.at(i).extrasSource());
            // The address is the playable's own text, not a copy of it.
            QCOMPARE(medias.at(i).uri().constData(), playables.at(i).uri.constData());
        }
        // The queue's list changed, then gone: the items read what they
        // were made from.
        QList<Playable> originals;
        for (int i : checked)
            originals << playables.at(i);
        for (int i : checked)
            playables[i].title = QStringLiteral("Renamed");
        playables.clear();
        playables.squeeze();
        for (qsizetype k = 0; k < checked.size(); ++k) {
            QCOMPARE(mediaplayer::detail::toQueuePlayable(medias.at(checked[k])), originals.at(k));
            QCOMPARE(medias.at(checked[k]).extras()->value(QStringLiteral("title")).toString(), originals.at(k).title);
        }
    }

    // The integrations start once, side by side; one that fails is printed
    // and the others still start. They are disposed with the process's
    // coordinator only.
    void integrationsStartOnce()
    {
        static int started = 0, failed = 0, disposed = 0;
        MediaPlayer::addIntegration({QStringLiteral("counting"),
                                     [](MediaPlayer &player) -> QCoro::Task<> {
                                         if (&player == &MediaPlayer::instance())
                                             ++started;
                                         co_return;
                                     },
                                     [](MediaPlayer &) { ++disposed; }});
        MediaPlayer::addIntegration({QStringLiteral("failing"),
                                     [](MediaPlayer &) -> QCoro::Task<> {
                                         ++failed;
                                         throw std::runtime_error("no service");
                                         co_return;
                                     },
                                     {}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("MediaPlayer: failing.*no service")));
        testsupport::waitFor(MediaPlayer::ensureInitialized());
        testsupport::waitFor(MediaPlayer::ensureInitialized());
        QCOMPARE(started, 1);
        QCOMPARE(failed, 1);
        makePlayer()->dispose();
        QCOMPARE(disposed, 0);
    }

    // With an empty queue nothing throws: no current item.
    void gettersNeverThrow()
    {
        MediaPlayer player(nullptr);
        QVERIFY(!player.hasCurrent());
        QVERIFY(!player.current().has_value());
        QVERIFY(player.currentMap().isEmpty());
        QVERIFY(player.isFirst());
        QVERIFY(player.isLast());
        QVERIFY(player.audioFormatLabel().isEmpty());
        QVERIFY(!player.mixOffset().isValid());
        QCOMPARE(player.queue()->count(), 0);
    }

    // An operation issued before the engine player exists waits for it; one
    // that never gets a player fails clearly after its bound.
    void earlyCallWaits()
    {
        HookCounter hooks;
        auto *player = new MediaPlayer(nullptr);
        player->setPlayerWaitTimeout(milliseconds(300));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(player->setVolume(50)));

        player->setPlayerWaitTimeout(milliseconds(kTimeout));
        QCoro::Task<> early = player->setVolume(40);
        QVERIFY(!player->isPlayerReady());
        PlaybackState saved;
        saved.volume = 70;
        testsupport::waitFor(player->setPlaybackState(saved));
        testsupport::waitFor(early);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, 40.0, kTimeout);
        player->dispose();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(player->next()));
    }

    // A playlist event that only moves the index keeps the same queue list
    // and starts the new item from zero.
    void indexOnlyEventKeepsTheList()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        // (The engine's own record holds the list again once it has loaded.)
        QTRY_COMPARE_WITH_TIMEOUT(player->player()->state().playlist.medias.size(), 3, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().duration > microseconds(0), kTimeout);
        const QList<Playable> before = player->state().playables;
        const QList<player::Media> engineBefore = player->player()->state().playlist.medias;
        QSignalSpy queue(player, &MediaPlayer::playablesChanged);
        std::optional<microseconds> positionAtNewIndex;
        connect(player, &MediaPlayer::indexChanged, this, [&] { positionAtNewIndex = player->state().position; });
        testsupport::waitFor(player->jump(2));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().index, 2, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().duration > microseconds(0), kTimeout); // loaded
        QVERIFY(player->state().playables.isSharedWith(before));
        // Loading an item does not copy the engine's list either, so the
        // event is recognised without comparing the queue item by item.
        QVERIFY(player->player()->state().playlist.medias.isSharedWith(engineBefore));
        QCOMPARE(queue.size(), 0);
        QCOMPARE(positionAtNewIndex, std::optional<microseconds>(microseconds(0))); // the new item starts at zero
        player->dispose();
    }

    // An event that keeps the current address (an item appended) keeps the
    // position.
    void appendKeepsThePosition()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("DE")), options));
        QTRY_VERIFY_WITH_TIMEOUT(player->state().position > milliseconds(300), kTimeout);
        QList<microseconds> seen;
        connect(player, &MediaPlayer::positionChanged, this, [&] { seen << player->state().position; });
        const microseconds before = player->state().position;
        testsupport::waitFor(player->add({m_env.playable(QLatin1Char('A'))}));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        QCOMPARE(player->state().index, 0);
        QTest::qWait(100);
        for (microseconds position : std::as_const(seen))
            QVERIFY(position >= before - milliseconds(50));
        player->dispose();
    }

    // The mix decision: the argument, else the setting; never at 100 items
    // or more. The library's tracks follow the user's items.
    void openMix_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mix"); // -1: not given
        QTest::addColumn<bool>("setting");
        QTest::addColumn<int>("offset"); // -1: no mix
        QTest::newRow("99, setting on") << 99 << -1 << true << 99;
        QTest::newRow("100, setting on") << 100 << -1 << true << -1;
        QTest::newRow("99, setting off") << 99 << -1 << false << -1;
        QTest::newRow("mix false ignores the setting") << 3 << 0 << true << -1;
        QTest::newRow("mix true ignores the setting") << 3 << 1 << false << 3;
        QTest::newRow("100, mix true") << 100 << 1 << true << -1;
    }
    void openMix()
    {
        QFETCH(int, count);
        QFETCH(int, mix);
        QFETCH(bool, setting);
        QFETCH(int, offset);
        HookCounter hooks;
        ConfigurationChanges changes;
        changes.nowPlayingStartMixAfterEnding = setting;
        testsupport::waitFor(Configuration::instance().set(changes));
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setShuffle(true));
        QVERIFY(player->state().shuffle);
        QList<Playable> items;
        for (int i = 0; i < count; ++i)
            items << m_env.playable(QChar(char16_t(u'A' + i % 3)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        if (mix >= 0)
            options.mix = mix == 1;
        testsupport::waitFor(player->open(items, options));
        QVERIFY(!player->state().shuffle);
        const int library = int(ApplicationMediaLibrary::instance().tracks().size());
        const int expected = offset < 0 ? count : count + library;
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), expected, kTimeout);
        QCOMPARE(player->state().mixOffset.has_value(), offset >= 0);
        if (offset >= 0) {
            QCOMPARE(*player->state().mixOffset, offset);
            QCOMPARE(player->mixOffset().toLongLong(), offset);
            QStringList tail;
            for (const Playable &playable : player->state().playables.mid(count))
                tail << playable.uri;
            QStringList all;
            for (const medialibrary::Track &track : ApplicationMediaLibrary::instance().tracks())
                all << track.uri();
            tail.sort();
            all.sort();
            QCOMPARE(tail, all);
        }
        player->dispose();
        changes.nowPlayingStartMixAfterEnding = true;
        testsupport::waitFor(Configuration::instance().set(changes));
    }

    // With a mix offset of 3, the queue operations keep it equal to the
    // number of the user's items.
    void mixOffsetFollows_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("offset");
        QTest::newRow("add two") << "add" << 2 << 0 << 5;
        QTest::newRow("insert at 1") << "insert" << 1 << 0 << 4;
        QTest::newRow("insert at 3") << "insert" << 3 << 0 << 3;
        QTest::newRow("remove 0") << "remove" << 0 << 0 << 2;
        QTest::newRow("remove 3") << "remove" << 3 << 0 << 3;
        QTest::newRow("move 0 to 5") << "move" << 0 << 5 << 2;
        QTest::newRow("move 5 to 0") << "move" << 5 << 0 << 4;
        QTest::newRow("move 4 to 6") << "move" << 4 << 6 << 3;
    }
    void mixOffsetFollows()
    {
        QFETCH(QString, operation);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, offset);
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = true;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        const int length = 3 + int(ApplicationMediaLibrary::instance().tracks().size());
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length, kTimeout);
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(3));
        if (operation == QLatin1String("add")) {
            testsupport::waitFor(player->add(m_env.playables(QStringLiteral("DE"))));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length + 2, kTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.at(4).title, QStringLiteral("E"), kTimeout);
            QCOMPARE(player->state().playables.at(3).title, QStringLiteral("D"));
        } else if (operation == QLatin1String("insert")) {
            testsupport::waitFor(player->insert(a, m_env.playable(QLatin1Char('E'))));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length + 1, kTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.at(a + 1).title, QStringLiteral("E"), kTimeout);
        } else if (operation == QLatin1String("remove")) {
            testsupport::waitFor(player->remove(a));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length - 1, kTimeout);
        } else {
            const QString moved = player->state().playables.at(a).uri;
            testsupport::waitFor(player->move(a, b));
            // The item lands just before the one that was at the target.
            const int landed = b > a ? b - 1 : b;
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.at(landed).uri, moved, kTimeout);
        }
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(offset));
        player->dispose();
    }

    // Every state the coordinator publishes while the queue changes under a
    // mix pairs the queue with the offset that belongs to it: the state goes
    // from the queue before the operation to the one after it (through the
    // one-item steps of a longer add), never a queue with another one's
    // offset. When an operation ends, its queue and offset are both visible.
    void mixOffsetComesWithItsQueue()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = true;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        const int library = int(ApplicationMediaLibrary::instance().tracks().size());
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3 + library, kTimeout);
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(3));

        using Published = std::pair<QStringList, std::optional<qint64>>;
        auto published = [player] {
            QStringList items;
            for (const Playable &playable : player->state().playables)
                items << playable.uri + QLatin1Char('|') + playable.title;
            return Published{items, player->state().mixOffset};
        };
        QList<Published> seen{published()};
        QObject context;
        connect(player, &MediaPlayer::stateChanged, &context, [&] {
            const Published now = published();
            if (now != seen.last())
                seen << now;
        });
        auto key = [](const Playable &playable) { return playable.uri + QLatin1Char('|') + playable.title; };
        // The engine's move: the item lands just before the one at the target.
        auto moved = [](QStringList items, int from, int to) {
            const QString item = items.takeAt(from);
            items.insert(to > from ? to - 1 : to, item);
            return items;
        };

        struct Step
        {
            QString name;
            std::function<QCoro::Task<>()> run;
            QList<Published> allowed; // the states it may publish, the last one its result
        };
        QList<Step> steps;
        Published expected = seen.last();
        auto then = [&](Published next) {
            expected = next;
            return next;
        };
        {
            // The first user item to just behind the mix boundary.
            const Published before = expected;
            const Published after = then({moved(before.first, 0, 5), 2});
            steps << Step{QStringLiteral("move across the mix"), [=] { return player->move(0, 5); }, {before, after}};
        }
        {
            const Published before = expected;
            QStringList items = before.first;
            items.insert(2, key(m_env.playable(QLatin1Char('D'))));
            const Published middle{items, 3};
            items.insert(3, key(m_env.playable(QLatin1Char('E'))));
            const Published after = then({items, 4});
            steps << Step{QStringLiteral("add before the mix"),
                          [=, this] { return player->add(m_env.playables(QStringLiteral("DE"))); },
                          {before, middle, after}};
        }
        {
            const Published before = expected;
            QStringList items = before.first;
            items.insert(1, key(m_env.playable(QLatin1Char('E'))));
            const Published after = then({items, 5});
            steps << Step{QStringLiteral("insert"), [=, this] { return player->insert(0, m_env.playable(QLatin1Char('E'))); },
                          {before, after}};
        }
        {
            const Published before = expected;
            QStringList items = before.first;
            items.removeAt(0);
            const Published after = then({items, 4});
            steps << Step{QStringLiteral("remove"), [=] { return player->remove(0); }, {before, after}};
        }
        {
            // Two moves issued at once, each across the boundary: the second
            // counts from the offset the first leaves.
            const Published before = expected;
            const Published middle{moved(before.first, 0, 5), 3};
            const Published after = then({moved(middle.first, 0, 4), 2});
            steps << Step{QStringLiteral("two moves at once"),
                          [=]() -> QCoro::Task<> {
                              QCoro::Task<> first = player->move(0, 5);
                              QCoro::Task<> second = player->move(0, 4);
                              co_await first;
                              co_await second;
                          },
                          {before, middle, after}};
        }
        {
            // The last mixed item to the front.
            const Published before = expected;
            const int last = int(before.first.size()) - 1;
            const Published after = then({moved(before.first, last, 0), 3});
            steps << Step{QStringLiteral("move out of the mix"), [=] { return player->move(last, 0); }, {before, after}};
        }

        for (const Step &step : std::as_const(steps)) {
            seen = {published()};
            QCOMPARE(seen.first(), step.allowed.first());
            testsupport::waitFor(step.run());
            QVERIFY2(published() == step.allowed.last(), qPrintable(step.name));
            QTest::qWait(100); // anything published late is recorded too
            for (const Published &state : std::as_const(seen)) {
                QVERIFY2(step.allowed.contains(state),
                         qPrintable(QStringLiteral("%1: a queue of %2 items published with the mix offset %3")
                                        .arg(step.name)
                                        .arg(state.first.size())
                                        .arg(state.second ? QString::number(*state.second) : QStringLiteral("none"))));
            }
            QCOMPARE(seen.last(), step.allowed.last());
        }
        player->dispose();
    }

    // Turning the mix off inside the user's part reopens it; inside the
    // mixed tail it only forgets the offset.
    void unmix()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = true;
        options.index = 1;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        const int length = 3 + int(ApplicationMediaLibrary::instance().tracks().size());
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length, kTimeout);

        testsupport::waitFor(player->setMix(false));
        QCOMPARE(hooks.mix, QList<bool>{false});
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        QCOMPARE(player->state().index, 1);
        QVERIFY(!player->state().mixOffset);

        testsupport::waitFor(player->setMix(true));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length, kTimeout);
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(3));
        testsupport::waitFor(player->jump(5));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().index, 5, kTimeout);
        testsupport::waitFor(player->setMix(false));
        QVERIFY(!player->state().mixOffset);
        QCOMPARE(player->state().playables.size(), length);
        QCOMPARE(hooks.mix, (QList<bool>{false, true, false}));
        player->dispose();
    }

    // A queue of 100 items or more is not reopened by setMix(true): the
    // setting is stored, the track goes on.
    void mixAtTheLimitOnlyStoresTheSetting()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        QList<Playable> items;
        for (int i = 0; i < 100; ++i)
            items << m_env.playable(QLatin1Char('A'));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = false;
        testsupport::waitFor(player->open(items, options));
        QCOMPARE(hooks.open, 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 100, kTimeout);
        testsupport::waitFor(player->setMix(true));
        QCOMPARE(hooks.mix, QList<bool>{true});
        QCOMPARE(hooks.open, 1); // not reopened
        QVERIFY(!player->state().mixOffset);
        QCOMPARE(player->state().playables.size(), 100);
        player->dispose();
    }

    // A second setMix while the first still opens its queue is dropped.
    void overlappingSetMixIsDropped()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB")), options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 2, kTimeout);
        QCoro::Task<> first = player->setMix(true);
        QCoro::Task<> second = player->setMix(false);
        testsupport::waitFor(second);
        testsupport::waitFor(first);
        QCOMPARE(hooks.mix, QList<bool>{true});
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(2));
        player->dispose();
    }

    // Items added one by one while updates are off reach the state as one
    // new queue when they are turned on again.
    void tenAddsOneQueueChange()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("A")), options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 1, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().duration > microseconds(0), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(hooks.updateCurrent, 1, kTimeout);
        QTest::qWait(200);
        QSignalSpy queue(player, &MediaPlayer::playablesChanged);
        QSignalSpy index(player, &MediaPlayer::indexChanged);
        const QList<Playable> before = player->state().playables;
        testsupport::waitFor(player->disablePlayerPlaylistUpdates());
        for (int i = 0; i < 10; ++i)
            testsupport::waitFor(player->add({m_env.playable(QChar(char16_t(u'A' + i % 5)))}));
        QTest::qWait(200);
        QCOMPARE(queue.size(), 0);
        QCOMPARE(index.size(), 0);
        QVERIFY(player->state().playables.isSharedWith(before));
        testsupport::waitFor(player->enablePlayerPlaylistUpdates());
        QCOMPARE(queue.size(), 1);
        QCOMPARE(player->state().playables.size(), 11);
        QTest::qWait(200);
        QCOMPARE(queue.size(), 1);
        player->dispose();
    }

    // An item that libmpv expanded from a playlist file carries no playable
    // (the engine learns of it when it reads libmpv's list back, as its
    // shuffle does): it is shown by its address, and the queue keeps
    // following the engine.
    void expandedPlaylistFileItems()
    {
        HookCounter hooks;
        // Files that no other item names, so that no living item lends them
        // its playable.
        const QString x1 = m_env.dir.filePath(QStringLiteral("x1.flac"));
        const QString x2 = m_env.dir.filePath(QStringLiteral("x2.mp3"));
        QVERIFY(QFile::copy(m_env.files.value(QLatin1Char('A')), x1));
        QVERIFY(QFile::copy(m_env.files.value(QLatin1Char('B')), x2));
        const QString list = m_env.dir.filePath(QStringLiteral("two.m3u"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((x1 + QLatin1Char('\n') + x2 + QLatin1Char('\n')).toUtf8());
        file.close();
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        testsupport::waitFor(player->open({Playable{list, QStringLiteral("two"), {}, {}}}, options));
        QTRY_VERIFY_WITH_TIMEOUT(player->state().duration > microseconds(0), kTimeout);
        testsupport::waitFor(player->setShuffle(true));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 2, kTimeout);
        QStringList shown;
        for (const Playable &playable : player->state().playables)
            shown << playable.title + QLatin1Char('=') + playable.uri;
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("x1.flac=") + x1, QStringLiteral("x2.mp3=") + x2}));
        // Later events still reach the state.
        testsupport::waitFor(player->add({m_env.playable(QLatin1Char('C'))}));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        QCOMPARE(player->state().playables.at(2).title, QStringLiteral("C"));
        player->dispose();
    }

    // The current item's tags are read once per address: the artists come
    // from the file, and the hook runs once.
    void currentFromTags()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        QSignalSpy current(player, &MediaPlayer::currentChanged);
        MediaPlayer::OpenOptions options;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB")), options));
        QTRY_COMPARE_WITH_TIMEOUT(hooks.updateCurrent, 1, kTimeout);
        QCOMPARE(player->current()->uri, m_env.files.value(QLatin1Char('A')));
        QCOMPARE(player->current()->title, QStringLiteral("Tone flac"));
        QCOMPARE(player->current()->subtitle, (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
        QCOMPARE(player->currentMap().value(QStringLiteral("title")).toString(), QStringLiteral("Tone flac"));
        QVERIFY(current.size() >= 2);
        QTest::qWait(300); // position ticks: no further reads
        QCOMPARE(hooks.updateCurrent, 1);
        player->dispose();
    }

    // A file whose name is not UTF-8 comes as a "file:" address whose
    // escapes carry the name's bytes: its tags are read from that very file
    // (not from a name decoded with replacement characters).
    void currentOfANameInAnotherEncodingReadsItsTags()
    {
        HookCounter hooks;
        const QByteArray name = QFile::encodeName(m_env.dir.path()) + "/caf\xe9 tags.flac";
        QFile source(m_env.files.value(QLatin1Char('A')));
        QVERIFY(source.open(QIODevice::ReadOnly));
        {
            QFile target;
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            QVERIFY(fd >= 0);
            QVERIFY(target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(target.write(source.readAll()), source.size());
        }
        auto removeFile = qScopeGuard([&name] { ::unlink(name.constData()); });
        const QString address = QStringLiteral("file://") + QString::fromLatin1(name.toPercentEncoding("/"));
        QVERIFY2(address.contains(QLatin1String("caf%E9")), qPrintable(address));
        MessageLog log;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        testsupport::waitFor(player->open({Playable{address, QStringLiteral("caf\ufffd tags.flac"), {}, {}}}, options));
        QTRY_COMPARE_WITH_TIMEOUT(hooks.updateCurrent, 1, kTimeout);
        QCOMPARE(player->current()->uri, address);
        QCOMPARE(player->current()->title, QStringLiteral("Tone flac"));
        QCOMPARE(player->current()->subtitle, (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
        QVERIFY2(log.matching(QStringLiteral("No such file")).isEmpty(), qPrintable(log.lines().join(u'\n')));
        player->dispose();
    }

    // A current file that cannot be read is one line in the log, not an
    // error with a stack trace; the next item's tags are still read.
    void currentThatCannotBeReadLogsOneLine()
    {
        HookCounter hooks;
        const QString missing = m_env.dir.filePath(QStringLiteral("gone/away.flac"));
        MessageLog log;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open({Playable{missing, QStringLiteral("away"), {}, {}}}, options));
        // What the tag reading logged about it (the player's own line about
        // a file it cannot play is another matter).
        auto aboutTheRead = [&] {
            const QStringList lines = log.matching(missing);
            return lines.filter(QStringLiteral("updateCurrent")) + lines.filter(QStringLiteral("metadata"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(!aboutTheRead().isEmpty(), kTimeout);
        // Reads of the current item run one after another: once the next
        // one is done, the first is over.
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("B")), options));
        QTRY_COMPARE_WITH_TIMEOUT(hooks.updateCurrent, 1, kTimeout);
        QCOMPARE(player->current()->title, QStringLiteral("Tone mp3"));
        QVERIFY2(aboutTheRead().size() == 1, qPrintable(log.lines().join(u'\n')));
        QVERIFY2(log.all().filter(QStringLiteral("Stack trace")).isEmpty(), qPrintable(log.all().join(u'\n')));
        player->dispose();
    }

    // An open that follows one whose file is missing is the queue that
    // stays: the failure of the file before it is not its failure, even
    // when it is taken up only after the open began, and the queue that
    // comes back after that failure gives way to it.
    void openRightAfterAFailedOneStays_data()
    {
        QTest::addColumn<bool>("lateFailure");
        QTest::newRow("failure taken up after the next open began") << true;
        QTest::newRow("next open begins as the queue before comes back") << false;
    }

    void openRightAfterAFailedOneStays()
    {
        QFETCH(bool, lateFailure);
        MediaPlayer *player = makePlayer();
        auto disposing = qScopeGuard([player] { player->dispose(); });
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        // A long queue before (bringing it back takes a moment).
        QList<Playable> before;
        const QList<Playable> four = m_env.playables(QStringLiteral("ACDE"));
        for (int i = 0; i < 5000; ++i)
            before += four;
        testsupport::waitFor(player->open(before, options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), before.size(), kTimeout);

        const QList<Playable> next = m_env.playables(QStringLiteral("B"));
        QSignalSpy failedOpens(player, &MediaPlayer::openFailed);
        bool nextSent = false;
        QObject context;
        MediaPlayer::OpenOptions playing;
        playing.mix = false;
        auto openNext = [&] {
            nextSent = true;
            platform::runDetached(player->open(next, playing), QStringLiteral("test"));
        };
        if (!lateFailure)
            connect(player, &MediaPlayer::openFailed, &context, openNext);
        else
            player->setFailureDelay(milliseconds(800));
        const QString missing = m_env.dir.filePath(QStringLiteral("gone/away.flac"));
        testsupport::waitFor(player->open({Playable{missing, QStringLiteral("away"), {}, {}}}, playing));
        if (lateFailure) {
            // (The missing file's failure is reported at once, and taken
            // up late.)
            QTest::qWait(100);
            openNext();
        }
        QTRY_VERIFY_WITH_TIMEOUT(nextSent, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing && player->state().position >= milliseconds(1100), kTimeout);
        player->setFailureDelay(milliseconds(0));
        // It stays (to its end: it is 2 s long).
        const QDeadlineTimer after(1500);
        while (!after.hasExpired()) {
            QCOMPARE(uris(player->state().playables), uris(next));
            QTest::qWait(50);
        }
        QVERIFY(player->current().has_value());
        QCOMPARE(player->current()->uri, next.first().uri);
        QCOMPARE(failedOpens.size(), lateFailure ? 0 : 1);
    }

    // Two opens that play nothing, the second made before the first has
    // failed (or played): the queue played before both comes back, playing
    // at its place, not the first failed open's. (Before, the second open
    // took the first one's queue for the queue before it, and the player
    // was left on an item it could not play.)
    void secondFailedOpenBringsBackTheQueueBeforeBoth()
    {
        MediaPlayer *player = makePlayer();
        auto disposing = qScopeGuard([player] { player->dispose(); });
        MediaPlayer::OpenOptions playing;
        playing.mix = false;
        const QList<Playable> before = m_env.playables(QStringLiteral("EC"));
        testsupport::waitFor(player->open(before, playing));
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing && player->state().position > milliseconds(200), kTimeout);
        QSignalSpy failedOpens(player, &MediaPlayer::openFailed);

        // Each failure is taken up late: the second open comes while the
        // first has played nothing and has not failed yet.
        player->setFailureDelay(milliseconds(800));
        const QString first = m_env.dir.filePath(QStringLiteral("gone/first.flac"));
        testsupport::waitFor(player->open({Playable{first, QStringLiteral("first"), {}, {}}}, playing));
        QTRY_COMPARE_WITH_TIMEOUT(uris(player->state().playables), QStringList{first}, kTimeout);
        QVERIFY(player->isOpenUnproven());
        const QString second = m_env.dir.filePath(QStringLiteral("gone/second.flac"));
        testsupport::waitFor(player->open({Playable{second, QStringLiteral("second"), {}, {}}}, playing));
        QTRY_VERIFY_WITH_TIMEOUT(!failedOpens.isEmpty() && !player->isQueueComingBack(), kTimeout);
        player->setFailureDelay(milliseconds(0));
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing, kTimeout);
        QCOMPARE(uris(player->state().playables), uris(before));
        QCOMPARE(player->state().index, 0);
        QVERIFY(player->current().has_value());
        QCOMPARE(player->current()->uri, before.first().uri);
    }

    // A folder's first file is taken for playing and the rest of the folder
    // is added with the updates of the queue held back; then the file
    // fails. The updates turned back on as the queue before comes back
    // (the folder's open giving up) leave that queue in the state, not the
    // failed folder's, however long the folder's items take to map. (Before,
    // the engine's queue read as the updates came back was applied after the
    // queue brought back, and stayed: the failed file was shown, and taken
    // for the queue to come back to by the next open.)
    void updatesBackWhileTheQueueBeforeComesBackKeepIt()
    {
        MediaPlayer *player = makePlayer();
        auto disposing = qScopeGuard([player] { player->dispose(); });
        MediaPlayer::OpenOptions paused;
        paused.mix = false;
        paused.play = false;
        const QList<Playable> before = m_env.playables(QStringLiteral("AC"));
        testsupport::waitFor(player->open(before, paused));
        QTRY_COMPARE_WITH_TIMEOUT(uris(player->state().playables), uris(before), kTimeout);

        // (Taken up late: the rest of the folder is added first.)
        player->setFailureDelay(milliseconds(800));
        const QString missing = m_env.dir.filePath(QStringLiteral("gone/first.flac"));
        MediaPlayer::OpenOptions playing;
        playing.mix = true;
        testsupport::waitFor(player->open({Playable{missing, QStringLiteral("first"), {}, {}}}, playing));
        const quint64 open = player->latestOpen();
        testsupport::waitFor(player->disablePlayerPlaylistUpdates());
        QList<Playable> rest;
        const QList<Playable> others = m_env.playables(QStringLiteral("BD"));
        for (int i = 0; i < 25000; ++i)
            rest += others;
        platform::runDetached(player->add(rest, open), QStringLiteral("test"));
        bool enabled = false;
        QObject context;
        connect(player, &MediaPlayer::openFailed, &context, [&](quint64 failed) {
            if (failed == open)
                platform::runDetached(enableUpdatesAndNote(player, &enabled), QStringLiteral("test"));
        });
        QTRY_VERIFY_WITH_TIMEOUT(enabled && !player->isQueueComingBack(), kTimeout);
        player->setFailureDelay(milliseconds(0));
        QVERIFY(player->openFailedAt(open));
        // (Both are done: nothing of the folder's open is left to apply.)
        QCOMPARE(uris(player->state().playables), uris(before));
    }

    // An opened file is queued under its file name; once its tags are read
    // the queue's row shows them, as the bar does, and keeps them after the
    // player moved on. Rows not read yet keep the queue's own text.
    void queueRowsTakeTheReadTags()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayerQueueModel *queue = player->queue();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB")), options));
        QTRY_COMPARE_WITH_TIMEOUT(queue->count(), 2, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(hooks.updateCurrent, 1, kTimeout);
        const auto text = [queue](int row, int role) { return queue->data(queue->index(row), role).toString(); };
        QTRY_COMPARE(text(0, MediaPlayerQueueModel::TitleRole), QStringLiteral("Tone flac"));
        QCOMPARE(text(0, MediaPlayerQueueModel::DisplaySubtitleRole), QStringLiteral("First Artist, Second Artist"));
        QCOMPARE(queue->data(queue->index(0), MediaPlayerQueueModel::SubtitleRole).toStringList(),
                 (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
        QCOMPARE(queue->get(0).value(QStringLiteral("title")).toString(), QStringLiteral("Tone flac"));
        QCOMPARE(text(1, MediaPlayerQueueModel::TitleRole), QStringLiteral("B"));
        // The queue itself keeps what was opened.
        QCOMPARE(player->state().playables.at(0).title, QStringLiteral("A"));

        QSignalSpy changed(queue, &QAbstractItemModel::dataChanged);
        testsupport::waitFor(player->jump(1));
        QTRY_COMPARE_WITH_TIMEOUT(text(1, MediaPlayerQueueModel::TitleRole), QStringLiteral("Tone mp3"), kTimeout);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(text(0, MediaPlayerQueueModel::TitleRole), QStringLiteral("Tone flac"));
        player->dispose();
    }

    // Indexes outside the queue fail clearly and reach no engine call.
    void indexesOutsideTheQueueFail_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("jump 7") << "jump" << 7 << 0;
        QTest::newRow("jump -1") << "jump" << -1 << 0;
        QTest::newRow("remove 3") << "remove" << 3 << 0;
        QTest::newRow("move to 4") << "move" << 0 << 4;
        QTest::newRow("move from -1") << "move" << -1 << 0;
        QTest::newRow("insert after 3") << "insert" << 3 << 0;
        QTest::newRow("open at 3") << "open" << 3 << 0;
    }
    void indexesOutsideTheQueueFail()
    {
        QFETCH(QString, operation);
        QFETCH(int, a);
        QFETCH(int, b);
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        auto run = [&]() -> QCoro::Task<> {
            if (operation == QLatin1String("jump"))
                return player->jump(a);
            if (operation == QLatin1String("remove"))
                return player->remove(a);
            if (operation == QLatin1String("move"))
                return player->move(a, b);
            if (operation == QLatin1String("insert"))
                return player->insert(a, m_env.playable(QLatin1Char('D')));
            MediaPlayer::OpenOptions at;
            at.index = a;
            return player->open(m_env.playables(QStringLiteral("ABC")), at);
        };
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, testsupport::waitFor(run()));
        QTest::qWait(100);
        QCOMPARE(titles(player->state().playables), QStringLiteral("ABC"));
        QCOMPARE(player->state().index, 0);
        player->dispose();
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_media_player.moc"
