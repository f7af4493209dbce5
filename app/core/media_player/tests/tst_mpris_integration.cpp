// The media-player service as other programs see it: the real coordinator
// (libmpv on the null output, generated files) with the service started by
// the coordinator's integrations, driven through playerctl and gdbus on a
// private session bus. The window is faked.

#include "app/core/intent/intent.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/history_integration.h"
#include "app/core/media_player/mpris_integration.h"
#include "app/core/media_player/playback_state_autosave.h"
#include "app/mappers/media_player_state_mappers.h"
#include "platform/async.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "mpris/tests/bus_client.h"
#include "mpris/tests/bus_monitor.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QScopeGuard>
#include <QSignalSpy>

#include <algorithm>
#include <limits>
#include <stdexcept>

using namespace mediaplayertest;
using namespace bustest;
using namespace std::chrono;

namespace {

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QVariant busProperty(const QString &interface, const QString &name)
{
    const QDBusMessage reply = call(method(kProperties, QStringLiteral("Get"), {interface, name}));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QDBusMessage setBusProperty(const QString &interface, const QString &name, const QVariant &value)
{
    return call(method(kProperties, QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))}));
}

mpris::Dictionary busMetadata()
{
    mpris::Dictionary dictionary;
    busProperty(kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>() >> dictionary;
    return dictionary;
}

QString trackId(const QString &path)
{
    return MPRISMetadata::trackId(QUrl::fromLocalFile(path)).path();
}

qint64 wholeSeconds(microseconds value)
{
    return duration_cast<std::chrono::seconds>(value).count();
}

} // namespace

class TestMprisIntegration : public QObject
{
    Q_OBJECT

    Environment m_env;
    QString m_long1, m_long2;
    MediaPlayer *m_player = nullptr;
    MprisIntegration *m_mpris = nullptr;
    // The faked window.
    int m_raised = 0;
    int m_quit = 0;
    bool m_fullscreen = false;
    QList<mpris::Dictionary> m_metadataChanges;
    QStringList m_statusChanges;

    QString makeLongFile(const QString &name, const QString &title)
    {
        const QString path = m_env.dir.filePath(name);
        const Output made = run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=330:duration=30"), QStringLiteral("-metadata"),
                                 QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                                 QStringLiteral("artist=First Artist;Second Artist"), QStringLiteral("-metadata"),
                                 QStringLiteral("album=Long Album"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                 QStringLiteral("-q:a"), QStringLiteral("0"), path},
                                60000);
        if (made.exitCode != 0)
            qWarning().noquote() << made.err;
        return made.exitCode == 0 ? path : QString();
    }

    void openQueue(const QList<Playable> &playables, qint64 index = 0, bool play = true)
    {
        MediaPlayer::OpenOptions options;
        options.index = index;
        options.mix = false;
        options.play = play;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(m_player->open(playables, options));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().playables.size(), playables.size(), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().index, index, kTimeout);
    }

    // The queue L1, B (mp3 with a cover), L2, playing from index.
    void openLongQueue(qint64 index = 0, bool play = true)
    {
        openQueue({Playable{m_long1, QStringLiteral("L1"), {}, {}}, m_env.playable(QLatin1Char('B')),
                   Playable{m_long2, QStringLiteral("L2"), {}, {}}},
                  index, play);
        if (play)
            QTRY_VERIFY_WITH_TIMEOUT(m_player->state().playing, kTimeout);
    }

    void waitPosition(qint64 fromSeconds, qint64 toSeconds)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(wholeSeconds(m_player->state().position) >= fromSeconds
                                      && wholeSeconds(m_player->state().position) <= toSeconds,
                                  qPrintable(QString::number(m_player->state().position.count())), kTimeout);
    }

    void expectPlayerctl(const QStringList &arguments)
    {
        const Output output = playerctl(arguments);
        QVERIFY2(output.exitCode == 0, qPrintable(arguments.join(u' ') + QStringLiteral(": ") + output.err));
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        m_long1 = makeLongFile(QStringLiteral("long1.ogg"), QStringLiteral("Long Tone One"));
        m_long2 = makeLongFile(QStringLiteral("long2.ogg"), QStringLiteral("Long Tone Two"));
        QVERIFY(!m_long1.isEmpty() && !m_long2.isEmpty());

        // As at start-up: the restore (no saved queue) builds the engine
        // player, then the coordinator starts its integrations.
        m_player = &MediaPlayer::instance();
        MprisIntegration::setDefaultOpen(
            [](QString request) -> QCoro::Task<> { co_await Intent::instance().play(std::move(request)); });
        testsupport::waitFor(Intent::instance().notify(PlaybackState{}));
        QVERIFY(m_player->isPlayerReady());
        testsupport::waitFor(MediaPlayer::ensureInitialized());
        m_mpris = MprisIntegration::of(*m_player);
        QVERIFY(m_mpris);
        QVERIFY(m_mpris->service());
        MprisIntegration::Window window;
        window.raise = [this] { ++m_raised; };
        window.quit = [this] { ++m_quit; };
        window.setFullscreen = [this](bool enabled) {
            m_fullscreen = enabled;
            m_mpris->windowFullscreenChanged();
        };
        window.fullscreen = [this] { return m_fullscreen; };
        m_mpris->setWindow(window);
        QVERIFY(QDBusConnection::sessionBus().connect(kName, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                                      SLOT(onPropertiesChanged(QDBusMessage))));
    }

    // Started with the coordinator: the name is owned, the rate bounds are
    // set and the empty queue can go nowhere.
    void startsWithTheCoordinator()
    {
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));
        QCOMPARE(busProperty(kPlayer, QStringLiteral("MinimumRate")).toDouble(), 0.5);
        QCOMPARE(busProperty(kPlayer, QStringLiteral("MaximumRate")).toDouble(), 2.0);
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("CanGoNext")).toBool(), false, kTimeout);
        QCOMPARE(busProperty(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), false);
        QCOMPARE(busProperty(kPlayer, QStringLiteral("Volume")).toDouble(), 1.0);
        // Nothing to play is stopped, and Play does not change that.
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"), kTimeout);
        QCOMPARE(gdbusCall(kPlayer + QStringLiteral(".Play")).exitCode, 0);
        QCOMPARE(gdbusCall(kPlayer + QStringLiteral(".PlayPause")).exitCode, 0);
        QTest::qWait(300);
        QVERIFY(!m_player->state().playing);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        QCOMPARE(busMetadata().value(QStringLiteral("xesam:url")).toString(), QStringLiteral("default"));
    }

    // playerctl drives the coordinator: play-pause, absolute and relative
    // positions, volume, next and previous.
    void playerctlControls()
    {
        openLongQueue();
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"), kTimeout);
        expectPlayerctl({QStringLiteral("play-pause")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_player->state().playing, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"), kTimeout);
        expectPlayerctl({QStringLiteral("play-pause")});
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().playing, kTimeout);

        // Absolute (SetPosition with the current track id) and relative (Seek).
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                                  trackId(m_long1), kTimeout);
        expectPlayerctl({QStringLiteral("position"), QStringLiteral("10")});
        waitPosition(10, 12);
        expectPlayerctl({QStringLiteral("position"), QStringLiteral("5+")});
        waitPosition(15, 17);
        expectPlayerctl({QStringLiteral("position"), QStringLiteral("5-")});
        waitPosition(10, 12);
        const Output position = playerctl({QStringLiteral("position")});
        QVERIFY2(position.out.toDouble() >= 9.5 && position.out.toDouble() < 13.0, qPrintable(position.out));

        // Volume on the bus is the coordinator's volume / 100.
        expectPlayerctl({QStringLiteral("volume"), QStringLiteral("0.25")});
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().volume, 25.0, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("Volume")).toDouble(), 0.25, kTimeout);
        testsupport::waitFor(m_player->setVolume(50));
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("Volume")).toDouble(), 0.5, kTimeout);

        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), false, kTimeout);
        QCOMPARE(busProperty(kPlayer, QStringLiteral("CanGoNext")).toBool(), true);
        expectPlayerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().index, 1, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), true, kTimeout);
        expectPlayerctl({QStringLiteral("previous")});
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().index, 0, kTimeout);
    }

    // The metadata as playerctl shows it: title, artists as a list, the
    // track id as an object path, the length; the art of a file with a cover
    // is its cover file.
    void metadataOfTheCurrentItem()
    {
        // Paused: on libmpv's null output (these tests' audio), a loaded
        // machine may have an item that plays on after a pause end at once.
        openLongQueue(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out,
                                  QStringLiteral("Long Tone One"), kTimeout);
        const Output table = playerctl({QStringLiteral("metadata")});
        QVERIFY2(table.out.contains(QStringLiteral("sonarell mpris:trackid")), qPrintable(table.out));
        QVERIFY2(table.out.contains(QStringLiteral("sonarell xesam:url")), qPrintable(table.out));
        // The artists as a list (a row each), the track id as an object path
        // (printed quoted, as GLib prints one).
        QStringList artists;
        for (const QString &line : table.out.split(u'\n')) {
            if (line.startsWith(QStringLiteral("sonarell xesam:artist")))
                artists << line.mid(QStringLiteral("sonarell xesam:artist").size()).trimmed();
        }
        QCOMPARE(artists, (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")}).out,
                 QStringLiteral("'%1'").arg(trackId(m_long1)));
        // The length follows the item once it has been read.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).out.toLongLong() - 30000000)
                < 100000,
            kTimeout);

        const Output metadata = gdbusCall(kProperties + QStringLiteral(".Get"), {kPlayer, QStringLiteral("Metadata")});
        QVERIFY2(metadata.out.contains(QStringLiteral("'mpris:trackid': <objectpath '%1'>").arg(trackId(m_long1))),
                 qPrintable(metadata.out));
        QVERIFY2(metadata.out.contains(QStringLiteral("'xesam:artist': <['First Artist', 'Second Artist']>")),
                 qPrintable(metadata.out));
        QVERIFY2(metadata.out.contains(QStringLiteral("'xesam:album': <'Long Album'>")), qPrintable(metadata.out));
        QVERIFY2(metadata.out.contains(QStringLiteral("'xesam:url': <'%1'>")
                                           .arg(QUrl::fromLocalFile(m_long1).toString(QUrl::FullyEncoded))),
                 qPrintable(metadata.out));

        testsupport::waitFor(m_player->jump(1));
        const QString cover = QDir(m_env.dir.filePath(QStringLiteral("config/Covers")))
                                  .filePath(QString::fromLatin1(QCryptographicHash::hash(
                                      m_env.files.value(QLatin1Char('B')).toUtf8(), QCryptographicHash::Md5).toHex())
                                            + QStringLiteral(".JPG"));
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")}).out,
                                  QUrl::fromLocalFile(cover).toString(QUrl::FullyEncoded), kTimeout);
        QVERIFY(QFileInfo(cover).size() > 0);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out, QStringLiteral("Tone mp3"));
    }

    // A new item is published at once, without a length until its own
    // arrives, and never with the previous item's length.
    void metadataBeforeTheLength()
    {
        openLongQueue(1);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().duration > milliseconds(1500), kTimeout);
        const QString id = trackId(m_long2);
        // When the length is read as fast as the item is announced (a loaded
        // machine can hand both over in one turn), the two come together;
        // the jump is then tried again, a few times at most.
        bool publishedBeforeItsLength = false;
        for (int attempt = 0; attempt < 4 && !publishedBeforeItsLength; ++attempt) {
            if (attempt > 0) {
                testsupport::waitFor(m_player->jump(1));
                QTRY_VERIFY_WITH_TIMEOUT(m_player->state().duration > milliseconds(1500)
                                             && m_player->state().duration < seconds(20),
                                         kTimeout);
            }
            QTest::qWait(300);
            m_metadataChanges.clear();
            testsupport::waitFor(m_player->jump(2));
            QTRY_VERIFY_WITH_TIMEOUT(!m_metadataChanges.isEmpty()
                                         && m_metadataChanges.last().contains(QStringLiteral("mpris:length"))
                                         && m_metadataChanges.last().value(QStringLiteral("xesam:title"))
                                                == QStringLiteral("Long Tone Two"),
                                     kTimeout);
            QList<mpris::Dictionary> ofItem;
            for (const mpris::Dictionary &change : std::as_const(m_metadataChanges)) {
                if (change.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() == id)
                    ofItem << change;
            }
            QVERIFY(!ofItem.isEmpty());
            for (const mpris::Dictionary &change : std::as_const(ofItem)) {
                if (change.contains(QStringLiteral("mpris:length")))
                    QVERIFY(std::abs(change.value(QStringLiteral("mpris:length")).toLongLong() - 30000000) < 100000);
            }
            publishedBeforeItsLength = !ofItem.first().contains(QStringLiteral("mpris:length"));
        }
        QVERIFY2(publishedBeforeItsLength, "the item was never published before its length");
    }

    // An item as long as the one before gets its length as soon as it has
    // been read, also while nothing plays (its position stays at zero).
    void lengthOfAnItemAsLongAsThePrevious()
    {
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(m_player->open({Playable{m_long1, QStringLiteral("L1"), {}, {}}, m_env.playable(QLatin1Char('B')),
                                             Playable{m_long2, QStringLiteral("L2"), {}, {}}},
                                            options));
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("xesam:title")).toString(),
                                  QStringLiteral("Long Tone One"), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(busMetadata().value(QStringLiteral("mpris:length")).toLongLong() > 29000000, kTimeout);
        for (const qint64 index : {qint64(2), qint64(0)}) {
            testsupport::waitFor(m_player->jump(index));
            testsupport::waitFor(m_player->pause());
            const QString id = trackId(index == 2 ? m_long2 : m_long1);
            QTRY_VERIFY_WITH_TIMEOUT(
                busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() == id
                    && std::abs(busMetadata().value(QStringLiteral("mpris:length")).toLongLong() - 30000000) < 100000,
                kTimeout);
        }
        QVERIFY(!m_player->state().playing);
    }

    // No position before the start of an item reaches the state or the bus
    // (an Ogg Vorbis item starts a little below zero in libmpv).
    void positionNeverBelowZero()
    {
        microseconds lowest{0};
        const QMetaObject::Connection watch = connect(m_player, &MediaPlayer::positionChanged, this, [&] {
            lowest = std::min(lowest, m_player->state().position);
        });
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(m_player->open({Playable{m_long2, QStringLiteral("L2"), {}, {}}}, options));
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                                  trackId(m_long2), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().duration > seconds(29), kTimeout);
        QTest::qWait(500);
        disconnect(watch);
        QCOMPARE(lowest.count(), 0);
        QVERIFY2(busProperty(kPlayer, QStringLiteral("Position")).toLongLong() >= 0,
                 qPrintable(busProperty(kPlayer, QStringLiteral("Position")).toString()));
    }

    // Seek by the largest offset goes past the end (on to the next item),
    // never round to a negative target that would restart the item.
    void seekByTheLargestOffset()
    {
        openLongQueue();
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().duration > seconds(29), kTimeout);
        testsupport::waitFor(m_player->seek(seconds(5)));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().position > seconds(4), kTimeout);
        const QDBusMessage reply =
            call(method(kPlayer, QStringLiteral("Seek"), {QVariant::fromValue(std::numeric_limits<qint64>::max())}));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().index != 0 || m_player->state().completed, kTimeout);
    }

    // SetPosition seeks only the current item, only within it.
    void setPositionIsChecked_data()
    {
        QTest::addColumn<int>("item");      // whose track id: 0 the current, 1 another
        QTest::addColumn<qint64>("target"); // seconds
        QTest::addColumn<bool>("seeks");
        QTest::newRow("current") << 0 << qint64(20) << true;
        QTest::newRow("another item") << 1 << qint64(20) << false;
        QTest::newRow("beyond the end") << 0 << qint64(31) << false;
        QTest::newRow("negative") << 0 << qint64(-2) << false;
        QTest::newRow("the end") << 0 << qint64(-1) << true; // -1: the length itself
    }

    void setPositionIsChecked()
    {
        QFETCH(int, item);
        QFETCH(qint64, target);
        QFETCH(bool, seeks);
        openLongQueue();
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().duration > std::chrono::seconds(29), kTimeout);
        testsupport::waitFor(m_player->pause());
        testsupport::waitFor(m_player->seek(std::chrono::seconds(5)));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(m_player->state().position.count() - 5000000) < 200000, kTimeout);
        QTest::qWait(200);
        const microseconds before = m_player->state().position;
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                                  trackId(m_long1), kTimeout);
        const qint64 position = target == -1 ? m_player->state().duration.count() : target * 1000000;
        const QString id = item == 0 ? trackId(m_long1) : trackId(m_env.files.value(QLatin1Char('B')));
        const QDBusMessage reply = call(method(kPlayer, QStringLiteral("SetPosition"),
                                               {QVariant::fromValue(QDBusObjectPath(id)), QVariant::fromValue(position)}));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        if (seeks) {
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(m_player->state().position.count() - position) < 1000000
                                         || m_player->state().index != 0 || m_player->state().completed,
                                     kTimeout);
        } else {
            QTest::qWait(500);
            QVERIFY2(std::abs((m_player->state().position - before).count()) < 200000, qPrintable(QStringLiteral("%1 -> %2 playing %3").arg(before.count()).arg(m_player->state().position.count()).arg(m_player->state().playing)));
        }
    }

    // Rate and Volume requests are clamped to what the player offers.
    void ratesAndVolumesAreClamped_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("coordinator");
        QTest::addColumn<double>("bus");
        QTest::newRow("rate 1.5") << QStringLiteral("Rate") << 1.5 << 1.5 << 1.5;
        QTest::newRow("rate 5") << QStringLiteral("Rate") << 5.0 << 2.0 << 2.0;
        QTest::newRow("rate 0.1") << QStringLiteral("Rate") << 0.1 << 0.5 << 0.5;
        QTest::newRow("rate 0") << QStringLiteral("Rate") << 0.0 << 0.5 << 0.5;
        QTest::newRow("volume boost") << QStringLiteral("Volume") << 1.5 << 150.0 << 1.5;
        QTest::newRow("volume 3") << QStringLiteral("Volume") << 3.0 << 200.0 << 2.0;
        QTest::newRow("volume -1") << QStringLiteral("Volume") << -1.0 << 0.0 << 0.0;
    }

    void ratesAndVolumesAreClamped()
    {
        QFETCH(QString, property);
        QFETCH(double, requested);
        QFETCH(double, coordinator);
        QFETCH(double, bus);
        const QDBusMessage reply = setBusProperty(kPlayer, property, requested);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        if (property == QLatin1StringView("Rate"))
            QTRY_COMPARE_WITH_TIMEOUT(m_player->state().rate, coordinator, kTimeout);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_player->state().volume, coordinator, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, property).toDouble(), bus, kTimeout);
    }

    void restoreRateAndVolume()
    {
        testsupport::waitFor(m_player->setRate(1.0));
        testsupport::waitFor(m_player->setVolume(100));
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("Rate")).toDouble(), 1.0, kTimeout);
    }

    // Loop and shuffle through playerctl, both directions of the mapping.
    void loopAndShuffle()
    {
        openLongQueue();
        expectPlayerctl({QStringLiteral("loop"), QStringLiteral("Track")});
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().loop, Loop::one, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Track"), kTimeout);
        testsupport::waitFor(m_player->setLoop(Loop::all));
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Playlist"),
                                  kTimeout);
        // Looping the queue: both directions are open at the first item.
        QCOMPARE(m_player->state().index, 0);
        QTRY_VERIFY_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), kTimeout);
        QVERIFY(busProperty(kPlayer, QStringLiteral("CanGoNext")).toBool());
        expectPlayerctl({QStringLiteral("loop"), QStringLiteral("None")});
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().loop, Loop::off, kTimeout);

        expectPlayerctl({QStringLiteral("shuffle"), QStringLiteral("On")});
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().shuffle, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("shuffle")}).out, QStringLiteral("On"), kTimeout);
        expectPlayerctl({QStringLiteral("shuffle"), QStringLiteral("Off")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_player->state().shuffle, kTimeout);
    }

    // gdbus monitor: one PropertiesChanged per real change, none for the
    // position ticks, one Seeked per seek.
    void monitorSeesRealChangesOnly()
    {
        openLongQueue();
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().position > milliseconds(500), kTimeout);
        QTest::qWait(500);
        QProcess monitor;
        monitor.start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                                QStringLiteral("--dest"), kName});
        QString seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += QString::fromUtf8(monitor.readAllStandardOutput())).contains(QStringLiteral("owned by")),
                                 kTimeout);
        seen.clear();
        expectPlayerctl({QStringLiteral("volume"), QStringLiteral("0.75")});
        QTRY_COMPARE_WITH_TIMEOUT(m_player->state().volume, 75.0, kTimeout);
        const microseconds before = m_player->state().position;
        QTest::qWait(1500); // position ticks
        QVERIFY(m_player->state().position > before);
        expectPlayerctl({QStringLiteral("position"), QStringLiteral("4+")});
        QTest::qWait(1500);
        seen += QString::fromUtf8(monitor.readAllStandardOutput());
        monitor.kill();
        monitor.waitForFinished(2000);
        const QStringList lines = seen.split(u'\n', Qt::SkipEmptyParts);
        const QStringList changes = lines.filter(QStringLiteral("PropertiesChanged"));
        QCOMPARE(changes.size(), 1);
        QVERIFY2(changes.first().contains(QStringLiteral("{'Volume': <0.75>}")), qPrintable(changes.first()));
        QCOMPARE(lines.filter(QStringLiteral("Position")).size(), 0);
        const QStringList seeks = lines.filter(QStringLiteral(".Seeked"));
        QCOMPARE(seeks.size(), 1);
        testsupport::waitFor(m_player->setVolume(100));
    }

    // Raise, Quit and Fullscreen reach the window; Fullscreen shows its state.
    void windowRequests()
    {
        QCOMPARE(gdbusCall(kRoot + QStringLiteral(".Raise")).exitCode, 0);
        QCOMPARE(m_raised, 1);
        QCOMPARE(gdbusCall(kRoot + QStringLiteral(".Quit")).exitCode, 0);
        QCOMPARE(m_quit, 1);
        QCOMPARE(setBusProperty(kRoot, QStringLiteral("Fullscreen"), true).type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_fullscreen);
        QTRY_VERIFY_WITH_TIMEOUT(busProperty(kRoot, QStringLiteral("Fullscreen")).toBool(), kTimeout);
        QCOMPARE(setBusProperty(kRoot, QStringLiteral("Fullscreen"), false).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!busProperty(kRoot, QStringLiteral("Fullscreen")).toBool(), kTimeout);
    }

    // OpenUri plays a file through the launch requests, as a later launch
    // would; other addresses are refused.
    void openUri()
    {
        const QString file = m_env.files.value(QLatin1Char('C'));
        expectPlayerctl({QStringLiteral("open"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
        QTRY_VERIFY_WITH_TIMEOUT(m_player->current() && m_player->current()->uri == file, kTimeout);
        QCOMPARE(m_player->state().index, 0);
        QCOMPARE(m_player->state().playables.first().uri, file);
        const Output refused = gdbusCall(kPlayer + QStringLiteral(".OpenUri"), {QStringLiteral("mailto:someone@example.org")});
        QVERIFY(refused.err.contains(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")));
    }

    // OpenUri is answered once the request is taken, while the open still
    // runs (a large library's mix takes a while); the open goes on to its
    // end. Requests that come meanwhile are answered at once too, and only
    // the newest of them opens after it.
    void openUriAnswersBeforeTheOpenEnds()
    {
        // (The open of an earlier test may still be running: a request now
        // would wait behind it.)
        QTRY_VERIFY_WITH_TIMEOUT(!m_mpris->opening(), kTimeout);
        QStringList started;
        QStringList finished;
        player::Completer<bool> release;
        m_mpris->setOpen([&started, &finished, release](QString request) -> QCoro::Task<> {
            started << request;
            player::Completer<bool> waiting = release;
            co_await waiting;
            finished << request;
        });
        const QString file = m_env.files.value(QLatin1Char('A'));
        const QDBusMessage reply =
            call(method(kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(file).toString()}));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(started, QStringList{file});
        QVERIFY(finished.isEmpty());
        const QString second = m_env.files.value(QLatin1Char('B'));
        const QString third = m_env.files.value(QLatin1Char('C'));
        for (const QString &next : {second, third}) {
            const QDBusMessage answer =
                call(method(kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(next).toString()}));
            QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
        }
        QCOMPARE(started, QStringList{file});
        release.complete(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished, (QStringList{file, third}), kTimeout);
        QCOMPARE(started, (QStringList{file, third}));
        m_mpris->setOpen(MprisIntegration::defaultOpen());
    }

    // A request whose operation fails is answered at once with Failed.
    void failingRequestIsAnswered()
    {
        m_mpris->setOpen([](QString) -> QCoro::Task<> {
            throw std::runtime_error("cannot open");
            co_return;
        });
        const Output output = gdbusCall(kPlayer + QStringLiteral(".OpenUri"),
                                        {QUrl::fromLocalFile(m_env.files.value(QLatin1Char('A'))).toString()});
        m_mpris->setOpen(MprisIntegration::defaultOpen());
        QVERIFY2(output.err.contains(QStringLiteral("org.freedesktop.DBus.Error.Failed")), qPrintable(output.err));
        QVERIFY2(output.err.contains(QStringLiteral("OpenUri failed: cannot open")), qPrintable(output.err));
    }

    // A finished queue is "Stopped".
    void completedIsStopped()
    {
        openQueue({m_env.playable(QLatin1Char('A'))});
        QTRY_VERIFY_WITH_TIMEOUT(m_player->state().completed, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"), kTimeout);
    }

    // At the end of each short item (1.5 s, one format, as the tracks of an
    // album are), opened as a queue or handed over as a folder, a client on
    // the bus sees the next item playing straight after the ended one:
    // never the ended item paused, stopped or playing again in between, nor
    // the next one stopped. (Before, each end showed the ended item
    // "Paused", then "Stopped", then the next one "Stopped" or the ended
    // one "Playing" again, and only then the next one playing.)
    void endOfAnItemGoesStraightToTheNext_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("queue") << false;
        QTest::newRow("folder handed over") << true;
    }

    void endOfAnItemGoesStraightToTheNext()
    {
        QFETCH(bool, folder);
        const QString directory = m_env.dir.filePath(QStringLiteral("short"));
        QList<Playable> playables;
        QStringList expected;
        for (int i = 1; i <= 4; ++i) {
            const QString path = directory + QStringLiteral("/s%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            if (!QFileInfo::exists(path)) {
                QVERIFY(QDir().mkpath(directory));
                const Output made = run(QStringLiteral("ffmpeg"),
                                        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("sine=frequency=%1:duration=1.5").arg(220 * i),
                                         QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), path},
                                        60000);
                QVERIFY2(made.exitCode == 0, qPrintable(made.err));
            }
            playables << Playable{path, QFileInfo(path).fileName(), {}, {}};
            expected << QStringLiteral("Playing ") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        }
        ServiceMonitor client;
        QVERIFY(client.started());
        QTRY_VERIFY_WITH_TIMEOUT(client.following(), kTimeout);
        if (folder)
            testsupport::waitFor(Intent::instance().play(directory));
        else
            openQueue(playables);
        QTRY_VERIFY2_WITH_TIMEOUT(client.shown().contains(expected.last()),
                                  qPrintable(client.shown().join(QStringLiteral(" | "))), kTimeout);
        testsupport::waitFor(m_player->pause());
        // From the first item playing to the last: each playing, in order,
        // and nothing else.
        QStringList shown = client.shown().mid(client.shown().indexOf(expected.first()));
        shown = shown.mid(0, shown.indexOf(expected.last()) + 1);
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        QVERIFY2(shown == expected, qPrintable(shown.join(QStringLiteral(" | "))));
    }

    // The current-item hook rebuilds the metadata; a cover that cannot be
    // resolved gives metadata without art instead of the previous item's.
    void resetAndFailedCover()
    {
        openLongQueue(1);
        QTRY_VERIFY_WITH_TIMEOUT(busMetadata().contains(QStringLiteral("mpris:artUrl")), kTimeout);
        int resolved = 0;
        m_mpris->setCoverResolver([&resolved](QString) -> QCoro::Task<std::optional<QUrl>> {
            ++resolved;
            co_return std::nullopt;
        });
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent(m_env.files.value(QLatin1Char('B')));
        QTRY_COMPARE_WITH_TIMEOUT(resolved, 1, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!busMetadata().contains(QStringLiteral("mpris:artUrl")), kTimeout);

        m_mpris->setCoverResolver([](QString) -> QCoro::Task<std::optional<QUrl>> {
            throw std::runtime_error("the disk is gone");
            co_return std::nullopt;
        });
        testsupport::waitFor(m_player->jump(0));
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                                  trackId(m_long1), kTimeout);
        QVERIFY(!busMetadata().contains(QStringLiteral("mpris:artUrl")));
        m_mpris->setCoverResolver(PlayableMappers::defaultCoverResolver());
    }

    // Files the player rejects, whose rejection comes late (as on a slow
    // mount or a busy machine: the player's report is taken up 5 s late),
    // opened over the bus or handed over, with a queue playing or with
    // nothing queued: until the rejection, the bus shows the item from
    // before (or none) and never Playing for them, the stored state keeps
    // the queue from before, and the History takes none of them; once the
    // request is reported failed, none of its files is opened any more,
    // and the queue from before stays. (Before, the bus named a rejected
    // file after 3 s, the store took the folder after 2 s, and a folder's
    // next file could still be added after the failure.)
    void lateRejectionReachesNothing_data()
    {
        QTest::addColumn<QString>("request"); // a name in the folder "late", or "late" itself
        QTest::addColumn<bool>("overTheBus");  // else handed over to the launch requests
        QTest::addColumn<bool>("queued");      // a queue plays before it
        QTest::newRow("folder over the bus, a queue playing") << QStringLiteral("late") << true << true;
        QTest::newRow("folder over the bus, nothing queued") << QStringLiteral("late") << true << false;
        QTest::newRow("folder handed over, a queue playing") << QStringLiteral("late") << false << true;
        QTest::newRow("file over the bus, nothing queued") << QStringLiteral("late/text.ogg") << true << false;
    }

    void lateRejectionReachesNothing()
    {
        QFETCH(QString, request);
        QFETCH(bool, overTheBus);
        QFETCH(bool, queued);
        const QString folder = m_env.dir.filePath(QStringLiteral("late"));
        const QStringList rejected{folder + QStringLiteral("/empty.mp3"), folder + QStringLiteral("/noise.flac"),
                                   folder + QStringLiteral("/text.ogg")};
        if (!QFileInfo::exists(folder)) {
            QVERIFY(QDir().mkpath(folder));
            quint32 seed = 2463534242u;
            QByteArray noise;
            for (int i = 0; i < 65536; ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                noise.append(char(seed & 0xff));
            }
            const QList<QByteArray> contents{QByteArray(), noise,
                                             QByteArray("This is a text file, not Ogg Vorbis.\n").repeated(100)};
            for (int i = 0; i < rejected.size(); ++i) {
                QFile file(rejected.at(i));
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(contents.at(i)), contents.at(i).size());
            }
        }
        const QString target = m_env.dir.filePath(request);
        auto namesARejected = [&rejected](const QString &text) {
            for (const QString &uri : rejected) {
                if (text.contains(uri) || text.contains(QUrl::fromLocalFile(uri).toString(QUrl::FullyEncoded)))
                    return true;
            }
            return false;
        };

        if (queued) {
            openLongQueue(0);
            QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("xesam:title")).toString(),
                                      QStringLiteral("Long Tone One"), kTimeout);
        } else {
            MediaPlayer::OpenOptions options;
            options.mix = false;
            options.play = false;
            options.onOpen = MediaPlayer::OnOpen{};
            testsupport::waitFor(m_player->open({}, options));
            QTRY_VERIFY_WITH_TIMEOUT(m_player->state().playables.isEmpty(), kTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
                                      QStringLiteral("Stopped"), kTimeout);
        }
        QTest::qWait(300);
        const QList<Playable> before = m_player->state().playables;
        const qint64 indexBefore = m_player->state().index;

        // What is stored from now on, and what enters the History.
        QList<PlaybackState> stored;
        PlaybackStateAutosave autosave(
            *m_player,
            [&stored](PlaybackState state) -> QCoro::Task<> {
                stored << state;
                co_return;
            },
            milliseconds(300));
        autosave.start(MediaPlayerStateMappers::toPlaybackState(m_player->state()));
        auto *history = m_player->findChild<HistoryPlaylistIntegration *>();
        QVERIFY(history);
        QSignalSpy added(history, &HistoryPlaylistIntegration::added);
        QStringList failed;
        actions::intentPlayOnFailure = [&failed](const actions::IntentFailure &failure) { failed << failure.request; };
        m_player->setFailureDelay(seconds(5));
        auto reset = qScopeGuard([this] {
            m_player->setFailureDelay(milliseconds(0));
            actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
        });
        m_metadataChanges.clear();
        m_statusChanges.clear();

        QStringList currents;
        auto sampleCurrent = [&] {
            if (const std::optional<Playable> current = m_player->current())
                currents << current->uri;
        };
        if (overTheBus) {
            const Output opened = gdbusCall(kPlayer + QStringLiteral(".OpenUri"),
                                            {QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)});
            QVERIFY2(opened.exitCode == 0, qPrintable(opened.err));
        } else {
            platform::runDetached(Intent::instance().play(target), QStringLiteral("test"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
        QCOMPARE(failed, QStringList{target});
        // Whatever comes after the failure: the queue from before, at its item.
        const QDeadlineTimer after(3000);
        while (!after.hasExpired()) {
            QTest::qWait(50);
            sampleCurrent();
        }
        QCOMPARE(uris(m_player->state().playables), uris(before));
        if (queued) {
            QCOMPARE(m_player->state().index, indexBefore);
            QTRY_VERIFY_WITH_TIMEOUT(m_player->state().playing, kTimeout);
            // The end of the wait is announced: the bus plays the item from before.
            QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
                                      QStringLiteral("Playing"), kTimeout);
            QCOMPARE(busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                     trackId(before.at(indexBefore).uri));
        }
        for (const QString &current : std::as_const(currents))
            QVERIFY2(!namesARejected(current), qPrintable(QStringLiteral("current after the failure: ") + current));

        for (const mpris::Dictionary &metadata : std::as_const(m_metadataChanges)) {
            const QString url = metadata.value(QStringLiteral("xesam:url")).toString();
            QVERIFY2(!namesARejected(url), qPrintable(QStringLiteral("published: ") + url));
        }
        if (!queued)
            QVERIFY2(!m_statusChanges.contains(QStringLiteral("Playing")), qPrintable(m_statusChanges.join(u' ')));
        for (const PlaybackState &state : std::as_const(stored)) {
            QVERIFY2(uris(state.playables) == uris(before),
                     qPrintable(QStringLiteral("stored: ") + uris(state.playables).join(u' ')));
        }
        for (const QList<QVariant> &arguments : std::as_const(added)) {
            const QString uri = arguments.at(0).value<Playable>().uri;
            QVERIFY2(!namesARejected(uri), qPrintable(QStringLiteral("History: ") + uri));
        }
        autosave.stop();
    }

    // A request that plays is stored as soon as the player has loaded it,
    // without the wait that gathers a burst of changes, and the bus shows
    // it playing. (Before, it waited for the autosave's delay like any
    // other change.)
    void openThatPlaysIsStoredAtOnce()
    {
        openLongQueue(0);
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("xesam:title")).toString(),
                                  QStringLiteral("Long Tone One"), kTimeout);
        QList<PlaybackState> stored;
        PlaybackStateAutosave autosave(
            *m_player,
            [&stored](PlaybackState state) -> QCoro::Task<> {
                stored << state;
                co_return;
            },
            minutes(10), nullptr, minutes(10));
        autosave.start(MediaPlayerStateMappers::toPlaybackState(m_player->state()));
        const Output opened = gdbusCall(kPlayer + QStringLiteral(".OpenUri"),
                                        {QUrl::fromLocalFile(m_long2).toString(QUrl::FullyEncoded)});
        QVERIFY2(opened.exitCode == 0, qPrintable(opened.err));
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty(), kTimeout);
        QCOMPARE(uris(stored.first().playables).first(), m_long2);
        QTRY_COMPARE_WITH_TIMEOUT(busMetadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                                  trackId(m_long2), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(busProperty(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), kTimeout);
        autosave.stop();
    }

    // Disposing the coordinator releases the name.
    void disposeReleasesTheName()
    {
        m_player->dispose();
        QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kName), kTimeout);
    }

public slots:
    void onPropertiesChanged(const QDBusMessage &message)
    {
        if (message.arguments().size() < 2)
            return;
        mpris::Dictionary changed;
        message.arguments().at(1).value<QDBusArgument>() >> changed;
        if (changed.contains(QStringLiteral("Metadata"))) {
            mpris::Dictionary metadata;
            changed.value(QStringLiteral("Metadata")).value<QDBusArgument>() >> metadata;
            m_metadataChanges << metadata;
        }
        if (changed.contains(QStringLiteral("PlaybackStatus")))
            m_statusChanges << changed.value(QStringLiteral("PlaybackStatus")).toString();
    }
};

QTEST_GUILESS_MAIN(TestMprisIntegration)
#include "tst_mpris_integration.moc"
