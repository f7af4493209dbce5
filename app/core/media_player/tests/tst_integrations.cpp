// The history, Last.fm and Discord integrations over a stand-in of the
// coordinator's state: the application library with a real "Playlists.DB",
// Last.fm and the web service as fakes on 127.0.0.1, Discord as a fake on its
// socket in a private runtime folder, and an injected clock.

#include "app/api/tests/fakes.h"
#include "app/api/tests/log_capture.h"
#include "app/core/media_player/discord_integration.h"
#include "app/core/media_player/history_integration.h"
#include "app/core/media_player/lastfm_integration.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "medialibrary/playlists/playlists.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <sys/resource.h>

using namespace mediaplayertest;
using namespace fakes;
using namespace std::chrono;

namespace {

// The same key and secret values go into the requests and are later searched for in the captured
// log, so each must be distinctive text that no ordinary log line could contain by chance.
const QString kApiKey = QStringLiteral("5e1f7c3a-2b4d-4e6f-8a9b-0c1d2e3f4a5b");
const QString kLastFmKey = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kLastFmSecret = QStringLiteral("ffeeddccbbaa99887766554433221100");
const QString kSessionKey = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");

// The coordinator as the integrations see it.
struct FakeCoordinator
{
    // Tests write to this directly and then call the integration's listener(). Nothing is
    // signalled on its own, so a change here has no effect until the next notification.
    MediaPlayerState state;
    std::optional<Playable> current;
    // A fixed start on a whole second. Time moves only when a test assigns a new value, which lets
    // expected time stamps be compared exactly instead of within a tolerance.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

    // Both functions capture this, so the coordinator has to outlive the integration reading from
    // it. The tests get that by declaring the coordinator first, since locals are destroyed in
    // reverse order. The state is handed out as a copy, and its playables list shares storage with
    // the original until one side changes. The isDetached() checks rely on that sharing.
    IntegrationSource source()
    {
        return IntegrationSource{[this] { return state; },
                                 [this]() -> std::optional<Playable> {
                                     // An explicitly set item wins over the queue, which is how a
                                     // test plays the arrival of tags for an item that the queue
                                     // still lists without them.
                                     if (current)
                                         return current;
                                     // An index outside the queue yields no item instead of an
                                     // assertion in at(). With an empty queue, index 0 already
                                     // fails the test 0 >= 0 and ends here.
                                     if (state.index < 0 || state.index >= state.playables.size())
                                         return std::nullopt;
                                     return state.playables.at(state.index);
                                 }};
    }
    IntegrationClock clock()
    {
        return [this] { return now; };
    }
};

// Without an address the title makes one: "n0" becomes "/music/n0.mp3". Several tests compare
// stored addresses against exactly that form, and distinct titles are what make items distinct. No
// such file needs to exist.
Playable item(const QString &title, const QStringList &artists = {QStringLiteral("Artist")},
              const QString &uri = {})
{
    return Playable{uri.isEmpty() ? QStringLiteral("/music/") + title + QStringLiteral(".mp3") : uri, title, artists,
                    {QStringLiteral("Album")}};
}

// Runs the event loop until the integration has no work left, so replies from the fakes can
// arrive. A timeout marks the test as failed but returns from this helper only; the calling test
// carries on with its next line.
template<typename Integration>
void settle(Integration &integration)
{
    QTRY_VERIFY_WITH_TIMEOUT(!integration.isBusy(), kTimeout);
}

// Computes the expected signature independently of the client: names and values joined in order of
// name, then the secret, hashed with MD5. QMap iterates in key order, which supplies the sorting.
// For artist=A and track=X the hashed text is "artistAtrackX" plus the secret. The form is taken
// by value, so removing fields leaves the caller's copy intact.
QString lastFmSignature(QMap<QString, QString> form, const QString &secret)
{
    // Last.fm leaves these two fields out of the signed text, and the signature could not cover
    // itself in any case.
    form.remove(QStringLiteral("format"));
    form.remove(QStringLiteral("api_sig"));
    QByteArray text;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        text += it.key().toUtf8() + it.value().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text + secret.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The peak resident size of the process, which Linux gives in KiB. It never goes down, so the
// difference of two readings shows only how far the peak rose between them; memory that was taken
// and freed again in that time still counts.
long maxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bitwise CRC-32 that PNG uses, with the reflected polynomial. The register starts with all
// bits set and is inverted at the end; leaving out either step gives a checksum that PNG readers
// reject.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char byte : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and flip the upper 24 bits as well.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out one PNG chunk: a big-endian length, the type, the data and a checksum. The length
// counts the data alone, while the checksum covers type and data. An empty chunk such as IEND thus
// has length 0 but still a real checksum.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(type + data), crc.data());
    return chunk + type + data + crc;
}

// A PNG whose (valid) header claims width x height; its picture data is a
// few bytes.
QByteArray hostilePng(quint32 width, quint32 height)
{
    // The IHDR data is always 13 bytes: width and height at offsets 0 and 4, then five single
    // bytes. The last three (compression, filter, interlace) stay 0, the ordinary values. A
    // correct checksum is added by pngChunk(), so a reader gets as far as believing the claimed
    // size.
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", QByteArray::fromHex("789c636000000002000185")) + pngChunk("IEND", {});
}

} // namespace

// A Last.fm step: the state after it and the requests made so far.
struct LastFmStep
{
    QString title; // the current item
    // A new index counts as a new play even when the title and length repeat. It also moves the
    // clock by 1000 s per step, which keeps the start times of successive items apart.
    qint64 index = 0;
    int position = 0; // seconds
    int duration = 180;
    bool playing = true;
    bool completed = false;
    QStringList artists{QStringLiteral("Artist")};
    // Compared with describe() after the step, so it holds the whole history of requests up to
    // there. A step that should send nothing repeats the previous text.
    QString requests; // "np:X sc:X", cumulative
};
// QTest data columns store values in a QVariant, which needs the list type registered. The macro
// has to stand at global scope, so the struct is declared outside the test class and the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<LastFmStep>)

class TestIntegrations : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Holds the fake Discord's socket. Its path becomes XDG_RUNTIME_DIR, so the client looks here
    // and cannot reach a Discord that really runs on the machine.
    QTemporaryDir m_runtime;
    // Becomes TMPDIR for the process, so whatever an integration leaves among the temporary files
    // can be seen by listing one folder that starts out empty.
    QTemporaryDir m_temp;
    QNetworkAccessManager m_network;
    // Path of the picture painted in initTestCase(). The default cover lookup in discordOptions()
    // answers with it for any item.
    QString m_cover;

    medialibrary::Playlists &playlists() { return ApplicationMediaLibrary::instance().playlists(); }

    // Reads the entries back from the store itself, newest first. Tests that have a local
    // integration called history must write this->history(), because the local name hides this
    // method.
    QList<medialibrary::PlaylistEntry> history()
    {
        return testsupport::waitFor(playlists().playlistEntries(playlists().historyPlaylist()));
    }

    // The library is shared by all tests in the process, so each history test starts by emptying
    // it. The entries are fetched once as a list and then deleted one by one, each deletion
    // awaited before the next.
    void clearHistory()
    {
        for (const medialibrary::PlaylistEntry &entry : history())
            testsupport::waitFor(playlists().deleteEntry(entry));
        QCOMPARE(history().size(), 0);
    }

    // Builds a client aimed at the fake server. It borrows the class's network manager, which
    // outlives it because the integration owning the client is local to a test. Without a session
    // the client is configured but not linked to an account.
    std::unique_ptr<api::LastFmClient> lastFmClient(const HttpServer &server, bool withSession = true)
    {
        api::LastFmClient::Options options;
        options.apiKey = kLastFmKey;
        options.apiSecret = kLastFmSecret;
        options.serviceUrl = server.url(QStringLiteral("/2.0/"));
        auto client = std::make_unique<api::LastFmClient>(&m_network, options);
        if (withSession)
            client->setSession({QStringLiteral("alice"), kSessionKey});
        return client;
    }

    // Requests as "np:<track>" and "sc:<track>", checking each signature.
    static QString describe(const QList<HttpRequest> &requests)
    {
        // Keeps the order in which the requests arrived, so a comparison checks the sequence as
        // well as the content. A wrong signature adds an extra word, which makes the caller's
        // comparison fail and shows the cause in its output.
        QStringList parts;
        for (const HttpRequest &request : requests) {
            const auto form = request.form();
            if (form.value(QStringLiteral("api_sig")) != lastFmSignature(form, kLastFmSecret))
                parts << QStringLiteral("bad-signature");
            const QString method = form.value(QStringLiteral("method"));
            // Every method other than track.scrobble is written as "np:".
            parts << (method == QLatin1String("track.scrobble") ? QStringLiteral("sc:") : QStringLiteral("np:"))
                         + form.value(QStringLiteral("track"));
        }
        return parts.join(QLatin1Char(' '));
    }

    // Options that direct each outside dependency to a fake. The clock refers back to the
    // coordinator, which must therefore outlive the presence, while the server's address is copied
    // at this point. The application id must not be empty, since an empty one turns the
    // integration off.
    DiscordRpcIntegration::Options discordOptions(FakeCoordinator &coordinator, const HttpServer &upload)
    {
        DiscordRpcIntegration::Options options;
        options.applicationId = QStringLiteral("1234567890");
        options.identifier = [] { return QStringLiteral("device-1"); };
        // Replacing this function is how the fallback tests offer no cover or an unusable one. It
        // is a coroutine whose captures live in the function object, so that object has to stay
        // alive while a lookup runs.
        options.cover = [this](QString) -> QCoro::Task<std::optional<QString>> {
            const QString copy = m_cover; // co_return would move the member away
            co_return copy;
        };
        options.network = &m_network;
        options.webService = [hostPort = upload.hostPort()] {
            return api::WebServiceClient::Options{hostPort, kApiKey, QStringLiteral("http")};
        };
        options.clock = coordinator.clock();
        options.playingText = [] { return QStringLiteral("Playing"); };
        options.pausedText = [] { return QStringLiteral("Paused"); };
        options.findText = [] { return QStringLiteral("Find"); };
        return options;
    }

    // Yields an empty object both when nothing was sent and when the last message was the null
    // that clears the presence. Tests that need to tell these apart look at the activities list
    // itself.
    static QJsonObject lastActivity(const DiscordServer &discord)
    {
        return discord.activities.isEmpty() ? QJsonObject{} : discord.activities.last().toObject();
    }

    // Includes hidden files, so a temporary file with a leading dot is found too. Folders are not
    // listed.
    QStringList temporaryFiles() const
    {
        return QDir(m_temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_temp.isValid());
        // The XDG rules want the runtime folder open to its owner alone, and Qt checks this when
        // it looks the folder up.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both variables are set before the environment is built, so that code reading them at
        // start-up already sees the private folders. The two QTemporaryDir members were created
        // earlier, with the class, and are not affected by the new TMPDIR.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        m_env.setUp();
        m_cover = m_env.dir.filePath(QStringLiteral("cover.png"));
        // Blue on the left half and red on the right, 600 x 400. The uneven sides show whether
        // scaling keeps the proportions, and the two colours show whether the picture was
        // mirrored, cropped or had its colour channels swapped on its way to the upload.
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 400; ++y)
                picture.setPixel(x, y, qRgb(0, 0, 255));
        QVERIFY(picture.save(m_cover, "PNG"));
    }

    // --- History -----------------------------------------------------------

    void historyAddsWhatPlays()
    {
        clearHistory();
        FakeCoordinator coordinator;
        HistoryPlaylistIntegration history(coordinator.source(), HistoryPlaylistIntegration::applicationLibrary());
        QSignalSpy added(&history, &HistoryPlaylistIntegration::added);
        const medialibrary::Track a = ApplicationMediaLibrary::instance().tracks().at(0);
        const medialibrary::Track b = ApplicationMediaLibrary::instance().tracks().at(1);
        const Playable pa = TrackMappers::toPlayable(a), pb = TrackMappers::toPlayable(b);
        coordinator.state.playables = {pa, pb};

        // A restored queue that does not play adds nothing.
        coordinator.state.index = 0;
        // The item is current but not playing. The listener still gets called, so this checks the
        // integration's own condition and not merely a missing notification.
        coordinator.state.playing = false;
        history.listener();
        settle(history);
        QCOMPARE(added.size(), 0);

        // A, A, B, A: three additions.
        const QList<std::pair<qint64, int>> steps{{0, 1}, {0, 1}, {1, 2}, {0, 3}};
        // Each pair is an index and the total of additions expected after it. The second {0, 1} is
        // only a later tick of the same item and adds nothing; the final {0, 3} returns to A after
        // B, which counts as a new play.
        for (const auto &[index, expected] : steps) {
            coordinator.state.index = index;
            coordinator.state.playing = true;
            coordinator.state.position += seconds(1);
            history.listener();
            settle(history);
            QCOMPARE(added.size(), expected);
        }
        const QList<medialibrary::PlaylistEntry> entries = this->history();
        QCOMPARE(entries.size(), 2); // the store keeps an item once, on top
        for (const medialibrary::PlaylistEntry &entry : entries) {
            // Library tracks are kept by hash, with their own file's address
            // (two files of the same tags are two entries).
            QVERIFY(entry.hash.has_value());
            QVERIFY(entry.uri == a.uri() || entry.uri == b.uri());
        }
        // A was added twice but is stored once. Its second addition moved it above B, so the order
        // of the store reflects the latest play.
        QCOMPARE(entries.first().uri, std::optional<QString>(a.uri()));
        QCOMPARE(added.last().at(0).value<Playable>().uri, a.uri());
    }

    void historyTitlesFilesOutsideTheLibrary()
    {
        clearHistory();
        FakeCoordinator coordinator;
        HistoryPlaylistIntegration history(coordinator.source(), HistoryPlaylistIntegration::applicationLibrary());
        // A copy under a new name in the test folder. The library knows the original file but not
        // this address, so the title has to be composed from the item itself.
        const QString outside = m_env.dir.filePath(QStringLiteral("outside.mp3"));
        QVERIFY(QFile::copy(m_env.files.value(QLatin1Char('B')), outside));
        coordinator.state.playables = {Playable{outside, QStringLiteral("Title"),
                                                {QStringLiteral("A"), QStringLiteral("B")}, {}}};
        coordinator.state.playing = true;
        history.listener();
        settle(history);
        const QList<medialibrary::PlaylistEntry> entries = this->history();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].uri.value_or(QString()), outside);
        // An item outside the library is stored under its title and artists, joined by a bullet,
        // with commas between the artists. This text is all that a reader of the playlist has to
        // show for it.
        QCOMPARE(entries[0].title, QStringLiteral("Title • A, B"));
    }

    void historyKeepsTheNewestHundred()
    {
        clearHistory();
        FakeCoordinator coordinator;
        HistoryPlaylistIntegration history(coordinator.source(), HistoryPlaylistIntegration::applicationLibrary());
        coordinator.state.playing = true;
        // Numbers 0 to 100 make 101 items, one more than the limit. The loop never returns to the
        // event loop, so the additions pile up behind the first and are worked off in settle().
        // The index is left alone and only the item changes, which must be enough to count as a
        // new play.
        for (int i = 0; i < 101; ++i) {
            coordinator.state.playables = {item(QStringLiteral("n%1").arg(i))};
            history.listener();
        }
        settle(history);
        const QList<medialibrary::PlaylistEntry> entries = this->history();
        QCOMPARE(entries.size(), medialibrary::Playlists::historyLimit);
        QCOMPARE(medialibrary::Playlists::historyLimit, 100);
        QSet<QString> uris;
        for (const medialibrary::PlaylistEntry &entry : entries)
            uris.insert(entry.uri.value_or(QString()));
        QVERIFY(!uris.contains(QStringLiteral("/music/n0.mp3"))); // the oldest went
        QVERIFY(uris.contains(QStringLiteral("/music/n100.mp3")));
        clearHistory();
    }

    // Notifications leave nothing of the coordinator's state behind: while an
    // addition runs, a thousand position ticks over a queue of 10,000 items
    // keep no copy of that queue and queue no work but the items that
    // played; items that play while the store is busy wait once each, and no
    // more of them than the History keeps.
    void historyKeepsNoStateWhileBusy()
    {
        clearHistory();
        FakeCoordinator coordinator;
        HistoryPlaylistIntegration history(coordinator.source(), HistoryPlaylistIntegration::applicationLibrary());
        QSignalSpy added(&history, &HistoryPlaylistIntegration::added);
        QList<Playable> queue;
        for (int i = 0; i < 10000; ++i)
            queue << item(QStringLiteral("q%1").arg(i));
        // Moves the list out and leaves the local one empty. A plain copy would keep a second
        // reference to the storage, and the isDetached() check below would fail whatever the
        // integration does.
        coordinator.state.playables = std::exchange(queue, {});
        coordinator.state.playing = true;
        // Four items play in turn, 250 ticks each; the first addition is still
        // with the store when the last tick arrives.
        for (int tick = 0; tick < 1000; ++tick) {
            // Integer division gives each item 250 ticks: ticks 0 to 249 are q0, and ticks 750 to
            // 999 are q3. The position restarts at 0 for each item and climbs to 24.9 s.
            coordinator.state.index = tick / 250;
            coordinator.state.position = milliseconds(100 * (tick % 250));
            history.listener();
        }
        // Holds because no event has been processed since the first notification, so that addition
        // cannot have finished. The two checks that follow only mean something while work is
        // pending.
        QVERIFY(history.isBusy());
        // A QList counts as detached when nobody else shares its storage. One retained copy of the
        // state, in a queued closure or a suspended coroutine, would raise the count and show up
        // here.
        QVERIFY2(coordinator.state.playables.isDetached(), "a notification's state is still held");
        // Four items played and the first is already with the store, so at most three can be
        // waiting. A higher number would mean that ticks were queued as well as items.
        QVERIFY(history.waitingAdditions() <= 3);
        settle(history);
        QCOMPARE(added.size(), 4);
        QList<medialibrary::PlaylistEntry> entries = this->history();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.first().uri.value_or(QString()), QStringLiteral("/music/q3.mp3"));

        // 300 items in a row while the store is busy: the newest hundred wait.
        clearHistory();
        added.clear();
        for (int i = 0; i < 300; ++i) {
            // Plays q1000 to q1299 with no chance for the store to catch up. The waiting list has
            // to drop its oldest entries to stay within the limit, which is checked after every
            // single step and not just at the end.
            coordinator.state.index = 1000 + i;
            history.listener();
            QVERIFY(history.waitingAdditions() <= medialibrary::Playlists::historyLimit);
        }
        QVERIFY(coordinator.state.playables.isDetached());
        settle(history);
        entries = this->history();
        QCOMPARE(entries.size(), medialibrary::Playlists::historyLimit);
        QCOMPARE(entries.first().uri.value_or(QString()), QStringLiteral("/music/q1299.mp3"));
        // The entries run from the newest down, so the last hundred of the 300 are q1299 first and
        // q1200 last.
        QCOMPARE(entries.last().uri.value_or(QString()), QStringLiteral("/music/q1200.mp3"));
        clearHistory();
    }

    void historyWithTheCoordinator()
    {
        clearHistory();
        HookCounter hooks;
        auto *player = new MediaPlayer(nullptr);
        // The player is passed as parent and so owns the integration, as in the program. The
        // connection is made before the queue is restored, so the notifications caused by the
        // restoring reach the listener too.
        auto *history = new HistoryPlaylistIntegration(IntegrationSource::of(*player),
                                                       HistoryPlaylistIntegration::applicationLibrary(), player);
        connect(player, &MediaPlayer::stateChanged, history, &HistoryPlaylistIntegration::listener);
        QSignalSpy added(history, &HistoryPlaylistIntegration::added);
        // The saved queue is restored, paused at B: nothing has played.
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("AB"));
        saved.index = 1;
        testsupport::waitFor(player->setPlaybackState(saved, MediaPlayer::OnOpen([] {})));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 2, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().index, 1, kTimeout);
        // Shows that something does not happen, which has no event to wait for. The pause gives
        // late notifications from the restored queue time to arrive before the counts are checked.
        QTest::qWait(500);
        settle(*history);
        QCOMPARE(added.size(), 0);
        QCOMPARE(this->history().size(), 0);
        // Played: B enters the history.
        testsupport::waitFor(player->play());
        QTRY_VERIFY_WITH_TIMEOUT(added.size() >= 1, kTimeout);
        settle(*history);
        // The first addition must be B, the saved index, and not A, the head of the queue. An
        // addition made too early, before the index was restored, would show up as A.
        QCOMPARE(added.first().at(0).value<Playable>().uri, m_env.files.value(QLatin1Char('B')));
        const QList<medialibrary::PlaylistEntry> entries = this->history();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries[0].hash.has_value());
        player->dispose();
    }

    // Items the player rejects (an empty file, a text file, an address
    // where nothing answers), opened to play, never enter the History; the
    // file opened after them, which plays, does.
    void historyLeavesOutWhatNeverPlayed()
    {
        clearHistory();
        HookCounter hooks;
        auto *player = new MediaPlayer(nullptr);
        auto *history = new HistoryPlaylistIntegration(IntegrationSource::of(*player),
                                                       HistoryPlaylistIntegration::applicationLibrary(), player);
        connect(player, &MediaPlayer::stateChanged, history, &HistoryPlaylistIntegration::listener);
        QSignalSpy added(history, &HistoryPlaylistIntegration::added);
        testsupport::waitFor(player->setPlaybackState(PlaybackState{}, MediaPlayer::OnOpen([] {})));

        const QString empty = m_env.dir.filePath(QStringLiteral("never-empty.mp3"));
        const QString text = m_env.dir.filePath(QStringLiteral("never-text.ogg"));
        {
            // The inner block closes both files, and so flushes them, before the player opens
            // them.
            QFile emptyFile(empty);
            QVERIFY(emptyFile.open(QIODevice::WriteOnly));
            QFile textFile(text);
            QVERIFY(textFile.open(QIODevice::WriteOnly));
            textFile.write(QByteArray("This is a text file, not Ogg Vorbis.\n").repeated(100));
        }
        const QStringList rejected{empty, text, QStringLiteral("http://127.0.0.1:9/stream.mp3")};
        for (const QString &uri : rejected) {
            // A new spy for each address, created before open() so that an early failure is not
            // missed.
            QSignalSpy failed(player, &MediaPlayer::openFailed);
            MediaPlayer::OpenOptions options;
            options.mix = false;
            testsupport::waitFor(player->open({Playable{uri, QFileInfo(uri).fileName(), {}, {}}}, options));
            // Asks for exactly one failure; a second signal would make the condition false and end
            // in a timeout. The queue must also have stopped coming back, or its size on the next
            // line could still change.
            QTRY_VERIFY_WITH_TIMEOUT(failed.size() == 1 && !player->isQueueComingBack(), kTimeout);
            QCOMPARE(player->state().playables.size(), 0);
        }
        // Additions keep their order: once the playing file is in, any of
        // the rejected ones would be in before it.
        MediaPlayer::OpenOptions options;
        options.mix = false;
        testsupport::waitFor(player->open({m_env.playable(QLatin1Char('B'))}, options));
        QTRY_VERIFY_WITH_TIMEOUT(added.size() >= 1, kTimeout);
        settle(*history);
        QStringList uris;
        for (const QList<QVariant> &arguments : std::as_const(added))
            uris << arguments.at(0).value<Playable>().uri;
        // The whole list is compared, so a rejected address before the playable file fails the
        // test even if it has since left the store.
        QCOMPARE(uris, QStringList{m_env.files.value(QLatin1Char('B'))});
        QCOMPARE(this->history().size(), 1);
        player->dispose();
    }

    // --- Last.fm -----------------------------------------------------------

    void lastFmReports_data()
    {
        QTest::addColumn<QList<LastFmStep>>("steps");
        using S = LastFmStep;
        // A scrobble needs more than half of the length: half of 180 is 90, so position 90 is not
        // enough and 91 is. The last step, at 170, shows that it is sent once only.
        QTest::newRow("3:00 scrobbled after 1:30") << QList<S>{
            {"X", 0, 0, 180, true, false, {"Artist"}, ""},
            {"X", 0, 6, 180, true, false, {"Artist"}, "np:X"},
            {"X", 0, 90, 180, true, false, {"Artist"}, "np:X"},
            {"X", 0, 91, 180, true, false, {"Artist"}, "np:X sc:X"},
            {"X", 0, 170, 180, true, false, {"Artist"}, "np:X sc:X"}};
        // Half of 600 would be 300, but the wait is capped at 4 minutes. Position 240 is still too
        // early and 241 is enough.
        QTest::newRow("10:00 scrobbled after 4:00") << QList<S>{
            {"X", 0, 6, 600, true, false, {"Artist"}, "np:X"},
            {"X", 0, 240, 600, true, false, {"Artist"}, "np:X"},
            {"X", 0, 241, 600, true, false, {"Artist"}, "np:X sc:X"}};
        // Below 30 s nothing is reported, not even by the completed step at the end. The next row
        // has the shortest length that counts; its half is 15, so 16 is enough for the scrobble.
        QTest::newRow("29 s never") << QList<S>{
            {"X", 0, 6, 29, true, false, {"Artist"}, ""},
            {"X", 0, 20, 29, true, false, {"Artist"}, ""},
            {"X", 0, 29, 29, false, true, {"Artist"}, ""}};
        QTest::newRow("30 s reported") << QList<S>{
            {"X", 0, 6, 30, true, false, {"Artist"}, "np:X"},
            {"X", 0, 16, 30, true, false, {"Artist"}, "np:X sc:X"}};
        // Completion counts as heard: at 7 s of 180 the item is far from its half, yet it is
        // scrobbled. Playing is already false in that step, so the scrobble cannot depend on it.
        QTest::newRow("a completed item") << QList<S>{
            {"X", 0, 6, 180, true, false, {"Artist"}, "np:X"},
            {"X", 0, 7, 180, false, true, {"Artist"}, "np:X sc:X"}};
        // Y is only 4 s long and so stays below the minimum even at position 5. Z then starts with
        // a clean record and is announced at 6 s, still well short of the 100 s its scrobble would
        // need.
        QTest::newRow("skipped within 5 s: nothing") << QList<S>{
            {"X", 0, 6, 180, true, false, {"Artist"}, "np:X"},
            {"X", 0, 100, 180, true, false, {"Artist"}, "np:X sc:X"},
            {"Y", 1, 3, 4, true, false, {"Artist"}, "np:X sc:X"},
            {"Y", 1, 5, 4, true, false, {"Artist"}, "np:X sc:X"},
            {"Z", 2, 6, 200, true, false, {"Artist"}, "np:X sc:X np:Z"}};
        // With equal lengths only the index and the item tell the two apart. If the record were
        // renewed on a change of duration alone, Y would inherit X's sent marks and never be
        // reported.
        QTest::newRow("two items of equal length") << QList<S>{
            {"X", 0, 6, 180, true, false, {"Artist"}, "np:X"},
            {"X", 0, 100, 180, true, false, {"Artist"}, "np:X sc:X"},
            {"Y", 1, 0, 180, true, false, {"Artist"}, "np:X sc:X"},
            {"Y", 1, 6, 180, true, false, {"Artist"}, "np:X sc:X np:Y"},
            {"Y", 1, 100, 180, true, false, {"Artist"}, "np:X sc:X np:Y sc:Y"}};
        QTest::newRow("the same item at the next index") << QList<S>{
            {"X", 0, 6, 180, true, false, {"Artist"}, "np:X"},
            {"X", 0, 100, 180, true, false, {"Artist"}, "np:X sc:X"},
            {"X", 1, 6, 180, true, false, {"Artist"}, "np:X sc:X np:X"}};
        // The two reports have different conditions. Announcing an item needs it to be playing,
        // while a scrobble looks only at the position; 120 is past the half of 180, so here the
        // scrobble comes first. After playback starts, the announcement follows and nothing is
        // sent twice.
        QTest::newRow("a paused seek to 2:00") << QList<S>{
            {"X", 0, 0, 180, false, false, {"Artist"}, ""},
            {"X", 0, 120, 180, false, false, {"Artist"}, "sc:X"},
            {"X", 0, 120, 180, true, false, {"Artist"}, "sc:X np:X"},
            {"X", 0, 130, 180, true, false, {"Artist"}, "sc:X np:X"}};
        // An artist made of blanks counts as none, so neither kind of report goes out even when
        // the position is past the half.
        QTest::newRow("no artist") << QList<S>{
            {"X", 0, 6, 180, true, false, {}, ""},
            {"X", 0, 100, 180, true, false, {" "}, ""}};
        QTest::newRow("a skipped item is not scrobbled on the next one's ticks") << QList<S>{
            {"X", 0, 6, 180, true, false, {"Artist"}, "np:X"},
            {"Y", 1, 3, 4, true, false, {"Artist"}, "np:X"}};
    }
    void lastFmReports()
    {
        QFETCH(QList<LastFmStep>, steps);
        LogCapture log;
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{200, "{\"scrobbles\":{}}"}; };
        FakeCoordinator coordinator;
        LastFmIntegration lastFm(coordinator.source(), lastFmClient(server), coordinator.clock());
        const QDateTime start = coordinator.now;
        for (const LastFmStep &step : steps) {
            coordinator.state.index = step.index;
            // Fills the queue with empty items up to the wanted index, so that a step for index 2
            // works whatever steps came before it.
            while (coordinator.state.playables.size() <= step.index)
                coordinator.state.playables.append(Playable{});
            coordinator.state.playables[step.index] = item(step.title, step.artists);
            coordinator.state.position = seconds(step.position);
            coordinator.state.duration = seconds(step.duration);
            coordinator.state.playing = step.playing;
            coordinator.state.completed = step.completed;
            // Clock and position advance together, so clock minus position is constant for an
            // item. For Y at 6 s the clock shows start + 1006, which puts its beginning at start +
            // 1000. The time stamp check after the loop expects this sum.
            coordinator.now = start.addSecs(step.position + 1000 * step.index);
            lastFm.listener();
            // Each step is allowed to finish before the next one. The expected text can then name
            // an exact order, and a wrong request is traced to the step that caused it.
            settle(lastFm);
            QCOMPARE(describe(server.requests), step.requests);
        }
        for (const HttpRequest &request : server.requests) {
            const auto form = request.form();
            QCOMPARE(form.value(QStringLiteral("artist")), QStringLiteral("Artist"));
            QCOMPARE(form.value(QStringLiteral("album")), QStringLiteral("Album"));
            QVERIFY(form.contains(QStringLiteral("duration")));
            if (form.value(QStringLiteral("method")) == QLatin1String("track.scrobble")) {
                // The start: the clock when recorded minus the position then.
                const qint64 index = form.value(QStringLiteral("track")) == QLatin1String("X") ? 0
                                     : form.value(QStringLiteral("track")) == QLatin1String("Y") ? 1 : 2;
                QCOMPARE(form.value(QStringLiteral("timestamp")).toLongLong(),
                         start.toSecsSinceEpoch() + 1000 * index);
            }
        }
        for (const QString &secret : {kLastFmSecret, kSessionKey})
            QVERIFY(!log.text().contains(secret));
    }

    // Notifications waiting behind a report in flight hold no copy of the
    // queue (a library mix of many items).
    void lastFmKeepsNoQueueWhileBusy()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{200, "{\"scrobbles\":{}}"}; };
        FakeCoordinator coordinator;
        LastFmIntegration lastFm(coordinator.source(), lastFmClient(server), coordinator.clock());
        QList<Playable> queue;
        for (int i = 0; i < 10000; ++i)
            queue << item(QStringLiteral("q%1").arg(i));
        coordinator.state.playables = std::exchange(queue, {});
        coordinator.state.duration = seconds(200);
        coordinator.state.playing = true;
        for (int tick = 0; tick < 100; ++tick) {
            // Positions run from 6 s to 15.9 s of 200 s: late enough to announce the item, far
            // below the 100 s a scrobble needs. A hundred notifications must therefore come down
            // to a single request.
            coordinator.state.position = seconds(6) + milliseconds(100 * tick);
            lastFm.listener();
        }
        QVERIFY(lastFm.isBusy()); // the report of q0 is with the server
        QVERIFY2(coordinator.state.playables.isDetached(), "a notification's queue is still held");
        settle(lastFm);
        QCOMPARE(describe(server.requests), QStringLiteral("np:q0"));
    }

    void lastFmTagsReplaceTheQueueItem()
    {
        HttpServer server;
        FakeCoordinator coordinator;
        LastFmIntegration lastFm(coordinator.source(), lastFmClient(server), coordinator.clock());
        // The queue item knows no artist; its tags arrive after 6 s.
        coordinator.state.playables = {Playable{QStringLiteral("/m/x.mp3"), QStringLiteral("x.mp3"), {}, {}}};
        coordinator.state.duration = seconds(200);
        coordinator.state.playing = true;
        coordinator.state.position = seconds(6);
        lastFm.listener();
        settle(lastFm);
        QCOMPARE(describe(server.requests), QString());
        // The tagged item takes precedence over the queue's entry at the same address. The
        // listener judges the item anew on each notification, so a missing artist at 6 s does not
        // rule out a report at 8 s.
        coordinator.current = Playable{QStringLiteral("/m/x.mp3"), QStringLiteral("Tagged"), {QStringLiteral("Artist")}, {}};
        coordinator.state.position = seconds(8);
        coordinator.now = coordinator.now.addSecs(2);
        lastFm.listener();
        settle(lastFm);
        QCOMPARE(describe(server.requests), QStringLiteral("np:Tagged"));
        // Another tag-derived item of the same address: the same record.
        coordinator.current = Playable{QStringLiteral("/m/x.mp3"), QStringLiteral("Retagged"), {QStringLiteral("Artist")}, {}};
        coordinator.state.position = seconds(150);
        // Position and clock both move on by 142 s, from 8 to 150, which keeps the calculated
        // start unchanged.
        coordinator.now = coordinator.now.addSecs(142);
        lastFm.listener();
        settle(lastFm);
        // New tags do not lead to a second announcement, because the address still matches the
        // record. The scrobble, however, takes the title current at the time it is sent.
        QCOMPARE(describe(server.requests), QStringLiteral("np:Tagged sc:Retagged"));
        QCOMPARE(server.requests.last().form().value(QStringLiteral("timestamp")).toLongLong(),
                 coordinator.now.toSecsSinceEpoch() - 150); // not recorded again
    }

    void lastFmNeedsASession()
    {
        HttpServer server;
        FakeCoordinator coordinator;
        LastFmIntegration lastFm(coordinator.source(), lastFmClient(server, false), coordinator.clock());
        coordinator.state.playables = {item(QStringLiteral("X"))};
        coordinator.state.duration = seconds(180);
        coordinator.state.playing = true;
        // The two positions would be enough for an announcement and a scrobble of a 180 s item, so
        // the missing session is the only reason for silence.
        for (int position : {6, 100}) {
            coordinator.state.position = seconds(position);
            lastFm.listener();
            settle(lastFm);
        }
        QCoreApplication::processEvents();
        QCOMPARE(server.requests.size(), 0);
        // Linking while it plays: reports start with the next notification.
        lastFm.client().setSession({QStringLiteral("alice"), kSessionKey});
        // A single notification past the half sends both reports, the announcement first. Nothing
        // was marked as sent while there was no session, so nothing is lost by linking late.
        coordinator.state.position = seconds(101);
        lastFm.listener();
        settle(lastFm);
        QCOMPARE(describe(server.requests), QStringLiteral("np:X sc:X"));
        // Disposal forgets the session.
        lastFm.disposeLastFm();
        QVERIFY(!lastFm.client().hasSession());
    }

    void lastFmFailuresArePrintedWithoutSecrets()
    {
        LogCapture log;
        HttpServer server;
        // The server repeats the session key and the signature in its error message. Printing that
        // message unchanged would put them in the log, so the printed text has to be stripped of
        // them while "bad key" remains readable.
        server.handler = [](const HttpRequest &request) {
            const auto form = request.form();
            return HttpResponse{400, "{\"error\":9,\"message\":\"bad key " + form.value(QStringLiteral("sk")).toUtf8() + ' '
                                         + form.value(QStringLiteral("api_sig")).toUtf8() + "\"}"};
        };
        FakeCoordinator coordinator;
        LastFmIntegration lastFm(coordinator.source(), lastFmClient(server), coordinator.clock());
        coordinator.state.playables = {item(QStringLiteral("X"))};
        coordinator.state.duration = seconds(180);
        coordinator.state.playing = true;
        coordinator.state.position = seconds(100);
        lastFm.listener();
        settle(lastFm);
        // A refused announcement does not keep the scrobble from being sent. Both appear once,
        // although both were answered with an error.
        QCOMPARE(describe(server.requests), QStringLiteral("np:X sc:X")); // no retry
        QVERIFY(log.text().contains(QStringLiteral("bad key")));
        for (const QString &secret : {kLastFmSecret, kSessionKey, kLastFmKey})
            QVERIFY2(!log.text().contains(secret), qPrintable(log.text()));
    }

    // --- Discord -----------------------------------------------------------

    void discordActivity_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("details"); // "-": left out
        QTest::addColumn<QString>("state");
        const QString t128(128, QLatin1Char('t'));
        const QString t129(129, QLatin1Char('t'));
        QTest::newRow("128 characters whole") << t128 << QStringList{"A"} << t128 << "A";
        // The limit of 128 includes the three dots: 125 characters of the title are kept. The row
        // before shows that a title of exactly 128 is left alone.
        QTest::newRow("129 characters shortened") << t129 << QStringList{"A"} << QString(125, QLatin1Char('t')) + "..."
                                                  << "A";
        QTest::newRow("three artists show two") << "T" << QStringList{"A", "B", "C"} << "T" << "A, B";
        QTest::newRow("blank title, no artists") << "  " << QStringList{} << "-" << "-";
    }
    void discordActivity()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, details);
        QFETCH(QString, state);
        MediaPlayerState playerState;
        playerState.playing = true;
        playerState.position = seconds(30);
        playerState.duration = seconds(200);
        // Has a fraction of a second, 123 ms, so rounding to whole seconds anywhere in the
        // calculation would be noticed.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
        const Playable playable{QStringLiteral("/m/a.mp3"), title, artists,
                                {QStringLiteral("Album"), QStringLiteral("2001")}};
        const QJsonObject activity = DiscordRpcIntegration::buildActivity(
            playable, playerState, now, QStringLiteral("key"), {"Playing", "Paused", "Find"});
        // The default value "-" comes back only if the key is missing. An empty string sent in its
        // place would differ from it, so the blank row really checks that the field is left out.
        QCOMPARE(activity.value(QStringLiteral("details")).toString(QStringLiteral("-")), details);
        QCOMPARE(activity.value(QStringLiteral("state")).toString(QStringLiteral("-")), state);
        QCOMPARE(activity.value(QStringLiteral("type")).toInt(), 2);
        const QJsonObject assets = activity.value(QStringLiteral("assets")).toObject();
        QCOMPARE(assets.value(QStringLiteral("large_image")).toString(), QStringLiteral("key"));
        QCOMPARE(assets.value(QStringLiteral("large_text")).toString(), QStringLiteral("Album • 2001"));
        QCOMPARE(assets.value(QStringLiteral("small_image")).toString(), QStringLiteral("play"));
        QCOMPARE(assets.value(QStringLiteral("small_text")).toString(), QStringLiteral("Playing"));
        const QJsonObject timestamps = activity.value(QStringLiteral("timestamps")).toObject();
        // Start is the clock minus the position and end is start plus the length: 30 s in, with
        // 200 s in all, they lie 30 s before and 170 s after the clock. Both are in milliseconds.
        QCOMPARE(timestamps.value(QStringLiteral("start")).toInteger(), 1'700'000'000'123 - 30'000);
        QCOMPARE(timestamps.value(QStringLiteral("end")).toInteger(), 1'700'000'000'123 - 30'000 + 200'000);
        const QJsonObject button = activity.value(QStringLiteral("buttons")).toArray().at(0).toObject();
        QCOMPARE(button.value(QStringLiteral("label")).toString(), QStringLiteral("Find"));
        QStringList terms;
        // The search uses the title and at most two artists, the same ones the activity shows,
        // joined by blanks. Empty parts are dropped here, but a title of blanks is not empty and
        // stays in the expected query.
        for (const QString &text : QStringList{title} + artists.mid(0, 2))
            if (!text.isEmpty())
                terms << text;
        const QUrl url(button.value(QStringLiteral("url")).toString());
        QCOMPARE(url.path(), QStringLiteral("/search"));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), terms.join(QLatin1Char(' ')));
    }

    void discordButtonStaysWithinDiscordsLimit()
    {
        // The character takes three bytes in UTF-8 and each byte becomes three characters such as
        // %E9, so 200 of them encode to 1800 characters.
        const QString title = QString(200, QChar(0x97F3)); // 9 encoded bytes each
        const QJsonObject activity = DiscordRpcIntegration::buildActivity(
            Playable{QStringLiteral("/m/a.mp3"), title, {QStringLiteral("A")}, {}}, MediaPlayerState{},
            QDateTime::currentDateTimeUtc(), QStringLiteral("key"), {"Playing", "Paused", "Find"});
        const QString url =
            activity.value(QStringLiteral("buttons")).toArray().at(0).toObject().value(QStringLiteral("url")).toString();
        QVERIFY(url.size() <= DiscordRpcIntegration::kMaximumButtonUrl);
        // The address may be less than one encoded character below the limit, so the cut keeps as
        // much of the title as fits.
        QVERIFY(url.size() > DiscordRpcIntegration::kMaximumButtonUrl - 9);
        const QString query = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        // The decoded query must be a true prefix of the title. A cut in the middle of an encoded
        // character would leave a damaged one at the end and break this.
        QVERIFY(title.startsWith(query));
        QVERIFY(!query.isEmpty());
    }

    void discordPresenceFollowsThePlayer()
    {
        LogCapture log;
        // The fake listens before the presence starts, so the first attempt to connect succeeds
        // and the clock does not need to be moved on for a retry.
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        HttpServer upload;
        upload.handler = [](const HttpRequest &) { return HttpResponse{200, "{\"cover\":\"uploaded-key\"}"}; };
        FakeCoordinator coordinator;
        DiscordRpcIntegration presence(coordinator.source(), discordOptions(coordinator, upload));
        testsupport::waitFor(presence.ensureInitializedDiscordRpc());
        QTRY_VERIFY_WITH_TIMEOUT(presence.client()->isConnected(), kTimeout);
        settle(presence);
        QCOMPARE(discord.activities.size(), 0); // nothing queued yet

        coordinator.state.playables = {item(QStringLiteral("X"), {QStringLiteral("A"), QStringLiteral("B")})};
        coordinator.state.duration = seconds(180);
        coordinator.state.playing = true;
        presence.listener();
        settle(presence);
        QCOMPARE(discord.activities.size(), 1);
        QCOMPARE(discord.pids.last(), QCoreApplication::applicationPid());
        QJsonObject activity = lastActivity(discord);
        QCOMPARE(activity.value(QStringLiteral("details")).toString(), QStringLiteral("X"));
        QCOMPARE(activity.value(QStringLiteral("assets")).toObject().value(QStringLiteral("large_image")).toString(),
                 QStringLiteral("uploaded-key"));
        QCOMPARE(activity.value(QStringLiteral("timestamps")).toObject().value(QStringLiteral("start")).toInteger(),
                 coordinator.now.toMSecsSinceEpoch());

        // The upload: its fields and a 256-pixel-wide JPEG of the cover.
        QCOMPARE(upload.requests.size(), 1);
        const auto parts = upload.requests[0].multipart();
        QCOMPARE(parts.value(QStringLiteral("device-id")).body, QByteArray("device-1"));
        // Only the file name is sent, not the folder: "/music/X.mp3" arrives as "X.mp3".
        QCOMPARE(QJsonDocument::fromJson(parts.value(QStringLiteral("playable")).body).object().value(QStringLiteral("uri")).toString(),
                 QStringLiteral("X.mp3"));
        QVERIFY(parts.value(QStringLiteral("cover")).headers.contains("image/jpeg"));
        // A named copy, because QBuffer works on the array it is given by pointer and does not own
        // it. It has to stay alive as long as the reader.
        QByteArray jpeg = parts.value(QStringLiteral("cover")).body;
        QBuffer buffer(&jpeg);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage sent = reader.read();
        // The height follows the proportions: 400 * 256 / 600 is 170.67, rounded to 171. The
        // boundary between the colours is now at column 128, so columns 10 and 240 lie well away
        // from it, and the loose limits allow for JPEG's losses.
        QCOMPARE(sent.size(), QSize(256, 171));
        QVERIFY(qBlue(sent.pixel(10, 80)) > 200 && qRed(sent.pixel(10, 80)) < 60);  // the left half is blue
        QVERIFY(qRed(sent.pixel(240, 80)) > 200 && qBlue(sent.pixel(240, 80)) < 60); // the right half red
        QCOMPARE(temporaryFiles(), QStringList());

        // 9 s on: nothing new; 11 s on: sent again.
        coordinator.state.position = seconds(9);
        coordinator.now = coordinator.now.addSecs(9);
        presence.listener();
        settle(presence);
        QCOMPARE(discord.activities.size(), 1);
        coordinator.state.position = seconds(11);
        // Two more seconds bring the time since the last message to 11 s, past the resend interval
        // that 9 s had not reached. The start time stays the same, as position and clock have
        // moved by the same amount.
        coordinator.now = coordinator.now.addSecs(2);
        presence.listener();
        settle(presence);
        QCOMPARE(discord.activities.size(), 2);
        activity = lastActivity(discord);
        QCOMPARE(activity.value(QStringLiteral("timestamps")).toObject().value(QStringLiteral("start")).toInteger(),
                 coordinator.now.toMSecsSinceEpoch() - 11'000);
        QCOMPARE(upload.requests.size(), 1); // the same item: no new upload

        // Pause: no time stamps, the "pause" image.
        coordinator.state.playing = false;
        // The clock has not moved since the last message, so a change between playing and paused
        // is sent at once and does not wait for the interval.
        presence.listener();
        settle(presence);
        QCOMPARE(discord.activities.size(), 3);
        activity = lastActivity(discord);
        QVERIFY(!activity.contains(QStringLiteral("timestamps")));
        QCOMPARE(activity.value(QStringLiteral("assets")).toObject().value(QStringLiteral("small_image")).toString(),
                 QStringLiteral("pause"));
        QCOMPARE(activity.value(QStringLiteral("assets")).toObject().value(QStringLiteral("small_text")).toString(),
                 QStringLiteral("Paused"));
        // Resume: time stamps again.
        coordinator.state.playing = true;
        presence.listener();
        settle(presence);
        QVERIFY(lastActivity(discord).contains(QStringLiteral("timestamps")));

        // Disposal clears the presence.
        presence.disposeDiscordRpc();
        // The fifth message is the null that clears the presence, after the first one, the resend
        // at 11 s, the pause and the resume. The connection is closed after it; closing first
        // would lose the message.
        QTRY_COMPARE_WITH_TIMEOUT(discord.activities.size(), 5, kTimeout);
        QVERIFY(discord.activities.last().isNull());
        QTRY_COMPARE_WITH_TIMEOUT(discord.connectedClients(), 0, kTimeout);
        QVERIFY(!log.text().contains(kApiKey));
    }

    void discordCoverFallsBack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hostile");
        QTest::addColumn<bool>("noCover");
        QTest::newRow("server error") << 500 << QByteArray("{\"cover\":\"k\"}") << false << false;
        // The length is given because the text begins with a zero byte; without it the array would
        // come out empty and the row would test an empty reply.
        QTest::newRow("garbage") << 200 << QByteArray("\x00\xff garbage", 10) << false << false;
        QTest::newRow("hostile picture") << 200 << QByteArray("{\"cover\":\"k\"}") << true << false;
        QTest::newRow("no cover") << 200 << QByteArray("{\"cover\":\"k\"}") << false << true;
        QTest::newRow("the web service off") << 200 << QByteArray("{\"cover\":\"k\"}") << false << false;
    }
    void discordCoverFallsBack()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, hostile);
        QFETCH(bool, noCover);
        LogCapture log;
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        HttpServer upload;
        upload.handler = [&](const HttpRequest &) { return HttpResponse{status, reply}; };
        FakeCoordinator coordinator;
        DiscordRpcIntegration::Options options = discordOptions(coordinator, upload);
        const QString hostileFile = m_env.dir.filePath(QStringLiteral("hostile.png"));
        if (hostile) {
            QFile file(hostileFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(hostilePng(40000, 40000));
        }
        if (hostile)
            options.cover = [hostileFile](QString) -> QCoro::Task<std::optional<QString>> {
                const QString copy = hostileFile;
                co_return copy;
            };
        if (noCover)
            options.cover = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        // The row is recognised by its name, so renaming it in the data function means changing
        // this text too.
        const bool off = QByteArray(QTest::currentDataTag()) == "the web service off";
        if (off)
            options.webService = [] { return api::WebServiceClient::Options{}; };
        const int savedLimit = QImageReader::allocationLimit();
        // The limit is a setting for the whole process, so it is saved and put back once the work
        // is done. Zero switches it off, leaving the integration's own check as the only bound on
        // the claimed 40000 x 40000 picture.
        QImageReader::setAllocationLimit(0); // our own limit must hold without Qt's
        const long residentBefore = maxResidentKiB();

        DiscordRpcIntegration presence(coordinator.source(), options);
        testsupport::waitFor(presence.ensureInitializedDiscordRpc());
        QTRY_VERIFY_WITH_TIMEOUT(presence.client()->isConnected(), kTimeout);
        coordinator.state.playables = {item(QStringLiteral("X"))};
        coordinator.state.playing = true;
        presence.listener();
        settle(presence);
        QImageReader::setAllocationLimit(savedLimit);

        QCOMPARE(discord.activities.size(), 1);
        QCOMPARE(lastActivity(discord).value(QStringLiteral("assets")).toObject().value(QStringLiteral("large_image")).toString(),
                 QStringLiteral("cover_default"));
        // Only the two rows with a bad answer from the server get as far as an upload. In the
        // others there is no usable cover or no service, so the server must not be contacted at
        // all.
        QCOMPARE(upload.requests.size(), hostile || noCover || off ? 0 : 1);
        // The bound is 200 MiB, given in KiB like the readings. At four bytes a pixel the claimed
        // picture needs 6.4 GB, so even a small part of it being decoded would exceed the bound.
        QVERIFY(maxResidentKiB() - residentBefore < 200 * 1024); // 40000² pixels would take 6 GB
        QCOMPARE(temporaryFiles(), QStringList());
        QVERIFY(!log.text().contains(kApiKey));
        presence.disposeDiscordRpc();
    }

    void discordCoverFoundWithTheTags()
    {
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        HttpServer upload;
        upload.handler = [](const HttpRequest &) { return HttpResponse{200, "{\"cover\":\"found\"}"}; };
        FakeCoordinator coordinator;
        DiscordRpcIntegration::Options options = discordOptions(coordinator, upload);
        bool coverKnown = false;
        // The flag is captured by reference, so the test can change the answer while the presence
        // runs. It is declared before the presence and therefore outlives it.
        options.cover = [this, &coverKnown](QString) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> cover;
            if (coverKnown)
                cover = m_cover;
            co_return cover;
        };
        DiscordRpcIntegration presence(coordinator.source(), options);
        testsupport::waitFor(presence.ensureInitializedDiscordRpc());
        QTRY_VERIFY_WITH_TIMEOUT(presence.client()->isConnected(), kTimeout);
        coordinator.state.playables = {item(QStringLiteral("X"))};
        coordinator.state.playing = true;
        presence.listener();
        settle(presence);
        QCOMPARE(lastActivity(discord).value(QStringLiteral("assets")).toObject().value(QStringLiteral("large_image")).toString(),
                 QStringLiteral("cover_default"));
        // Another address's tags change nothing.
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent(QStringLiteral("/music/other.mp3"));
        settle(presence);
        QCOMPARE(discord.activities.size(), 1);
        // The tags of the item brought its cover: the presence shows it.
        coverKnown = true;
        // Announces new tags for the current address with no call to the listener and no change of
        // the clock. The second message thus comes from this action alone, and the lookup is
        // repeated because the first had found nothing.
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent(coordinator.state.playables[0].uri);
        settle(presence);
        QCOMPARE(discord.activities.size(), 2);
        QCOMPARE(lastActivity(discord).value(QStringLiteral("assets")).toObject().value(QStringLiteral("large_image")).toString(),
                 QStringLiteral("found"));
        // With a real image, a later read keeps it.
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent(coordinator.state.playables[0].uri);
        settle(presence);
        QCOMPARE(discord.activities.size(), 2);
        // The first lookup had no cover to send and the last action found a real image in place,
        // which leaves one upload in all.
        QCOMPARE(upload.requests.size(), 1);
        presence.disposeDiscordRpc();
    }

    void discordStartedLaterIsFound()
    {
        HttpServer upload;
        FakeCoordinator coordinator;
        DiscordRpcIntegration presence(coordinator.source(), discordOptions(coordinator, upload));
        // The first attempt finds no socket and fails without an error. It also sets the time from
        // which the wait for the next attempt is counted.
        testsupport::waitFor(presence.ensureInitializedDiscordRpc());
        QVERIFY(!presence.client()->isConnected());
        coordinator.state.playables = {item(QStringLiteral("X"))};
        coordinator.state.playing = true;

        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        // Within 30 s of the last try: no new one.
        coordinator.now = coordinator.now.addSecs(29);
        presence.listener();
        QTest::qWait(200);
        QCOMPARE(discord.handshakes.size(), 0);
        QVERIFY(!presence.client()->isConnected());
        // After 30 s: found, and the presence is sent.
        coordinator.now = coordinator.now.addSecs(2);
        // 29 + 2 makes 31 s since the failed attempt, just over the wait. The retry is driven by a
        // notification and the injected clock, not by a timer, so moving the clock alone would do
        // nothing.
        presence.listener();
        QTRY_COMPARE_WITH_TIMEOUT(discord.handshakes.size(), 1, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(discord.activities.size(), 1, kTimeout);
        settle(presence);
        presence.disposeDiscordRpc();
        QTRY_COMPARE_WITH_TIMEOUT(discord.activities.size(), 2, kTimeout);
    }

    // The web-service address and key are read for every upload: settings
    // changed while the presence runs apply to the next cover.
    void discordReadsTheWebServiceSettingsEachTime()
    {
        // Writes both settings to the database and then refreshes the configuration, waiting for
        // each step. Without the refresh a reader could still get the earlier values.
        auto setWebService = [](const QString &address, const QString &key) {
            for (const auto &[name, value] : {std::pair{QStringLiteral("API_BASE_URL"), address},
                                              std::pair{QStringLiteral("API_KEY"), key}}) {
                configuration::EntryValues values;
                values.stringValue = value;
                testsupport::waitFor(Configuration::instance().database().setValue(
                    name, configuration::EntryType::string, values));
            }
            testsupport::waitFor(Configuration::instance().refresh());
        };
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        HttpServer upload;
        upload.handler = [](const HttpRequest &) { return HttpResponse{200, "{\"cover\":\"uploaded-key\"}"}; };
        FakeCoordinator coordinator;
        setWebService(QString(), QString()); // off when the presence starts
        DiscordRpcIntegration::Options options = discordOptions(coordinator, upload);
        // The program's own reader of the settings; only the scheme is the
        // local fake's.
        options.webService = [settings = DiscordRpcIntegration::defaultOptions(&m_network).webService] {
            api::WebServiceClient::Options service = settings();
            service.scheme = QStringLiteral("http");
            return service;
        };
        DiscordRpcIntegration presence(coordinator.source(), options);
        testsupport::waitFor(presence.ensureInitializedDiscordRpc());
        QTRY_VERIFY_WITH_TIMEOUT(presence.client()->isConnected(), kTimeout);
        coordinator.state.playables = {item(QStringLiteral("X"))};
        coordinator.state.playing = true;
        presence.listener();
        settle(presence);
        QCOMPARE(upload.requests.size(), 0);

        setWebService(upload.hostPort(), kApiKey);
        // A new item is needed, because the listener looks for a cover when the item changes;
        // another notification for X would keep the image already chosen.
        coordinator.state.playables = {item(QStringLiteral("Y"))};
        presence.listener();
        settle(presence);
        QCOMPARE(upload.requests.size(), 1);
        QCOMPARE(lastActivity(discord).value(QStringLiteral("assets")).toObject().value(QStringLiteral("large_image")).toString(),
                 QStringLiteral("uploaded-key"));
        // The configuration is shared by the whole process, so the service is switched off again
        // for the tests that follow.
        setWebService(QString(), QString());
    }

    void discordIsOffWithoutApplicationId()
    {
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        HttpServer upload;
        FakeCoordinator coordinator;
        DiscordRpcIntegration::Options options = discordOptions(coordinator, upload);
        options.applicationId.clear();
        DiscordRpcIntegration presence(coordinator.source(), options);
        testsupport::waitFor(presence.ensureInitializedDiscordRpc());
        // Without an id no client is created at all, so later notifications have nothing to
        // connect with even though the fake is listening.
        QVERIFY(presence.client() == nullptr);
        coordinator.state.playables = {item(QStringLiteral("X"))};
        presence.listener();
        QTest::qWait(100);
        QCOMPARE(discord.handshakes.size(), 0);
        QVERIFY(DiscordRpcIntegration::defaultOptions().applicationId.isEmpty()); // the build's default
    }

    // --- The coordinator ---------------------------------------------------

    void theCoordinatorStartsAndDisposesThem()
    {
        // Uses the program's own player rather than one built by the test, because the
        // integrations are created in its initialisation. They are then found through the player
        // itself, with its defaults in force.
        testsupport::waitFor(MediaPlayer::ensureInitialized());
        MediaPlayer &player = MediaPlayer::instance();
        QVERIFY(player.findChild<HistoryPlaylistIntegration *>() != nullptr);
        QVERIFY(LastFmIntegration::of(player) != nullptr);
        QVERIFY(!LastFmIntegration::of(player)->client().isConfigured()); // no key by default
        QVERIFY(DiscordRpcIntegration::of(player) != nullptr);            // DISCORD_RPC is on by default
        QVERIFY(DiscordRpcIntegration::of(player)->client() == nullptr);  // but no application id
        // Disposal reaches the integrations: the Last.fm client forgets its session.
        LastFmIntegration::of(player)->client().setSession({QStringLiteral("alice"), kSessionKey});
        player.dispose();
        QVERIFY(!LastFmIntegration::of(player)->client().hasSession());
    }
};

// Supplies main() with an application object and its event loop, which the waits and local sockets
// need. The class is declared in a source file, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(TestIntegrations)
#include "tst_integrations.moc"
