// The queue dialog's rows over the coordinator's queue model, and drops
// applied to a real coordinator (libmpv on the null output, generated
// fixtures): each drop leaves the queue and the mix offset as the rows showed
// them after the drop.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/ui/now_playing/queue_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace mediaplayertest;

namespace {

QList<Playable> items(int count)
{
    QList<Playable> list;
    for (int i = 0; i < count; ++i)
        list << Playable{QStringLiteral("/music/%1.flac").arg(i), QStringLiteral("T%1").arg(i), {}, {}};
    return list;
}

} // namespace

class NowPlayingQueueTest : public QObject
{
    Q_OBJECT

    Environment m_env;

private slots:
    void initTestCase() { m_env.setUp(); }

    // Rows, queue indices and the opening scroll; no reset for a new index
    // or mix offset, only for a new queue.
    void rowsFollowTheQueue()
    {
        MediaPlayerQueueModel source;
        QueueModel model;
        QAbstractItemModelTester tester(&model);
        source.setPlayables(items(10));
        model.setSource(&source);
        QCOMPARE(model.rowCount(), 11);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setIndex(5);
        model.setMixOffset(3);
        QCOMPARE(resets.size(), 0);
        QVERIFY(changed.size() >= 3);
        QCOMPARE(model.initialScrollRow(), 6);
        QCOMPARE(model.mixRow(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model.queueIndexOf(row), row);
        QCOMPARE(model.queueIndexOf(3), -1);
        QCOMPARE(model.queueIndexOf(6), 5);
        const QModelIndex six = model.index(6);
        QCOMPARE(model.data(six, QueueModel::TitleRole).toString(), QStringLiteral("T5"));
        QCOMPARE(model.data(six, QueueModel::IsCurrentRole).toBool(), true);
        QCOMPARE(model.data(model.index(3), QueueModel::IsMixRole).toBool(), true);

        // The mix turns off: the mix row goes to the end, rows between shift.
        changed.clear();
        model.setMixOffset(QVariant());
        QCOMPARE(model.mixRow(), 10);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 10);
        QCOMPARE(model.initialScrollRow(), 5);
        QCOMPARE(resets.size(), 0);

        source.setPlayables(items(1));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.queueIndexOf(0), 0);
        QCOMPARE(model.queueIndexOf(1), -1);
        QCOMPARE(model.resetCount(), 2);
    }

    // A queue less one item removes that item's row alone, and the rows
    // then show the queue as it is (the coordinator's mix offset following
    // later); any other new queue, or an item before the first row of a
    // collapsed queue, resets the rows.
    void removalRemovesItsRow_data()
    {
        QTest::addColumn<QVariant>("mix");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<int>("row"); // -1: a reset
        QTest::newRow("mix off, the first") << QVariant() << 0 << QList<int>{0} << 0;
        QTest::newRow("mix off, the last") << QVariant() << 0 << QList<int>{9} << 9;
        QTest::newRow("mix 3, above it") << QVariant(3) << 0 << QList<int>{1} << 1;
        QTest::newRow("mix 3, right above it") << QVariant(3) << 0 << QList<int>{2} << 2;
        QTest::newRow("mix 3, below it") << QVariant(3) << 0 << QList<int>{5} << 6;
        QTest::newRow("from 4, after the start") << QVariant() << 4 << QList<int>{6} << 2;
        QTest::newRow("from 4, the start") << QVariant() << 4 << QList<int>{4} << 0;
        QTest::newRow("from 4, before the start") << QVariant() << 4 << QList<int>{2} << -1;
        QTest::newRow("from 4, mix 6, below it") << QVariant(6) << 4 << QList<int>{7} << 4;
        QTest::newRow("two items") << QVariant() << 0 << QList<int>{3, 4} << -1;
    }
    void removalRemovesItsRow()
    {
        QFETCH(QVariant, mix);
        QFETCH(int, start);
        QFETCH(QList<int>, removed);
        QFETCH(int, row);
        MediaPlayerQueueModel source;
        source.setPlayables(items(10));
        QueueModel model;
        QAbstractItemModelTester tester(&model);
        model.setSource(&source);
        model.setStart(start);
        model.setMixOffset(mix);
        model.setIndex(start);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy sourceResets(&source, &QAbstractItemModel::modelReset);

        QList<Playable> next = items(10);
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            next.removeAt(*it);
        QVERIFY(source.setPlayables(next));
        if (row < 0) {
            QCOMPARE(resets.size(), 1);
            QCOMPARE(rowsRemoved.size(), 0);
        } else {
            QCOMPARE(sourceResets.size(), 0);
            QCOMPARE(resets.size(), 0);
            QCOMPARE(rowsRemoved.size(), 1);
            QCOMPARE(rowsRemoved.at(0).at(1).toInt(), row);
            QCOMPARE(rowsRemoved.at(0).at(2).toInt(), row);
        }
        // The coordinator's offset with the new queue: the rows stay.
        const QVariant published = mix.isValid() && removed.first() < mix.toInt()
            ? QVariant(mix.toInt() - int(removed.size())) : mix;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setMixOffset(published);
        if (row >= 0)
            QCOMPARE(changed.size(), 0);
        QCOMPARE(model.count(), 10 - removed.size());
        const nowplaying::QueueRows rows{model.count(), model.mixOffset().isValid()
                                                            ? std::optional<qint64>(model.mixOffset().toLongLong())
                                                            : std::nullopt,
                                         start};
        QCOMPARE(model.rowCount(), int(rows.rowCount()));
        for (int r = 0; r < model.rowCount(); ++r) {
            const std::optional<qint64> queueIndex = rows.queueIndex(r);
            const QModelIndex at = model.index(r);
            QCOMPARE(model.data(at, QueueModel::IsMixRole).toBool(), !queueIndex.has_value());
            if (queueIndex)
                QCOMPARE(model.data(at, QueueModel::TitleRole).toString(), next.at(*queueIndex).title);
        }
    }

    // A drop in list rows (the row the item ends at) on the real
    // coordinator: the queue and the mix offset become what the rows show.
    void dropsOnTheCoordinator_data()
    {
        QTest::addColumn<bool>("mix");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("finalRow");
        QTest::addColumn<bool>("moves");
        QTest::newRow("mix off, down 1 to 3") << false << 1 << 3 << true;
        QTest::newRow("mix off, up 4 to 0") << false << 4 << 0 << true;
        QTest::newRow("mix off, to the last row") << false << 1 << 5 << true;
        QTest::newRow("mix off, where it started") << false << 2 << 2 << false;
        QTest::newRow("mix 3, up 5 to 1") << true << 5 << 1 << true;
        QTest::newRow("mix 3, down 1 to 4") << true << 1 << 4 << true;
        QTest::newRow("mix 3, down right above the mix row") << true << 0 << 2 << true;
        QTest::newRow("mix 3, down right below the mix row") << true << 0 << 3 << true;
        QTest::newRow("mix 3, up right below the mix row") << true << 6 << 4 << true;
        QTest::newRow("mix 3, up right above the mix row") << true << 6 << 3 << true;
        QTest::newRow("mix 3, the mix row") << true << 3 << 0 << false;
    }
    void dropsOnTheCoordinator()
    {
        QFETCH(bool, mix);
        QFETCH(int, from);
        QFETCH(int, finalRow);
        QFETCH(bool, moves);
        HookCounter hooks;
        MediaPlayer &player = MediaPlayer::instance();
        if (!player.isPlayerReady())
            testsupport::waitFor(player.ensureInitializedPlayer(std::chrono::microseconds(0)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = mix;
        const QList<Playable> opened = mix ? m_env.playables(QStringLiteral("ABC")) : m_env.playables(QStringLiteral("ABCDE"));
        testsupport::waitFor(player.open(opened, options));
        const int length = int(opened.size()) + (mix ? int(ApplicationMediaLibrary::instance().tracks().size()) : 0);
        QTRY_COMPARE_WITH_TIMEOUT(player.state().playables.size(), length, kTimeout);
        QCOMPARE(player.state().mixOffset.has_value(), mix);

        QueueModel model;
        model.setSource(player.queue());
        model.setIndex(player.index());
        model.setMixOffset(player.mixOffset());
        QCOMPARE(model.rowCount(), length + 1);

        // What the rows show after the drop: the rows moved as a list, the
        // mix row included.
        QStringList rows = uris(player.state().playables);
        const QString marker = QStringLiteral("<mix>");
        rows.insert(model.mixRow(), marker);
        rows.move(from, finalRow);
        const qint64 markerRow = rows.indexOf(marker);
        rows.removeAt(markerRow);
        if (!mix) // the mix row stays last while the mix is off
            QCOMPARE(rows.size(), length);
        const QStringList before = uris(player.state().playables);

        QCOMPARE(model.drop(from, finalRow), moves);
        if (!moves) {
            QTest::qWait(200);
            QCOMPARE(uris(player.state().playables), before);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(uris(player.state().playables), rows, kTimeout);
        if (mix)
            QTRY_COMPARE_WITH_TIMEOUT(player.state().mixOffset, std::optional<qint64>(markerRow), kTimeout);
        else
            QVERIFY(!player.state().mixOffset.has_value());
    }

    // An item dropped right above the mix row and one dropped right below it
    // both move with (6, 3): the plain move counts it into the mix, the side
    // decides.
    void sideDecidesTheMixOffset()
    {
        HookCounter hooks;
        MediaPlayer &player = MediaPlayer::instance();
        if (!player.isPlayerReady())
            testsupport::waitFor(player.ensureInitializedPlayer(std::chrono::microseconds(0)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = true;
        testsupport::waitFor(player.open(m_env.playables(QStringLiteral("ABC")), options));
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playables.size() > 6, kTimeout);
        testsupport::waitFor(player.move(6, 3));
        QTest::qWait(100);
        QCOMPARE(player.state().mixOffset, std::optional<qint64>(3));
        testsupport::waitFor(player.move(6, 3, std::optional<bool>(false)));
        QTRY_COMPARE_WITH_TIMEOUT(player.state().mixOffset, std::optional<qint64>(4), kTimeout);
        testsupport::waitFor(player.move(6, 4, std::optional<bool>(true)));
        QTRY_COMPARE_WITH_TIMEOUT(player.state().mixOffset, std::optional<qint64>(4), kTimeout);
    }

    void cleanupTestCase() { MediaPlayer::instance().dispose(); }
};

QTEST_MAIN(NowPlayingQueueTest)
#include "tst_now_playing_queue.moc"
