// The cover tables over a real library database and covers folder.
#include "app/core/media_player/discord_integration.h"
#include "app/core/media_player/mpris_metadata_mappers.h"
#include "app/mappers/playlist_entry_mappers.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/covers/integration_covers.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/playlists/playlist.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/track.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using medialibrary::Track;

namespace {

Track makeTrack(const QString &uri, const QString &title)
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.album = QStringLiteral("Album");
    fields.albumArtist = QStringLiteral("Artist");
    fields.artists = {QStringLiteral("Artist")};
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000);
    return Track(fields);
}

void writeImage(const QString &path, Qt::GlobalColor color, const QSize &size = QSize(64, 64))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

void writeEmpty(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
}

} // namespace

class TestCoverResolver : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<medialibrary::testing::TagReadingLibrary> m_library;
    QString m_default;
    std::chrono::steady_clock::time_point m_now;
    std::optional<QString> m_current;
    int m_integrationResets = 0;
    int m_paletteResets = 0;
    std::unique_ptr<CoverResolver> m_resolver;

    QString coverFileOf(const QString &uri) const
    {
        return medialibrary::MediaLibrary::trackUriToCoverFile(m_library->covers(), uri);
    }
    QString musicFile(const QString &name) const { return m_dir.filePath(QStringLiteral("music/") + name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("music"));
        QDir(m_dir.path()).mkpath(QStringLiteral("cache"));
        medialibrary::FileSystemMediaLibraryOptions options;
        options.cache = m_dir.filePath(QStringLiteral("cache"));
        options.directories = {m_dir.filePath(QStringLiteral("music"))};
        m_library = std::make_unique<medialibrary::testing::TagReadingLibrary>(options, 1);
        QDir().mkpath(m_library->covers());
        m_default = m_dir.filePath(QStringLiteral("Album.JPG"));
        writeImage(m_default, Qt::gray);
    }

    void cleanupTestCase()
    {
        m_resolver.reset();
        if (m_library)
            testsupport::waitFor(m_library->dispose());
        m_library.reset();
    }

    void init()
    {
        m_now = std::chrono::steady_clock::time_point(100s);
        m_current.reset();
        m_integrationResets = 0;
        m_paletteResets = 0;
        m_resolver = std::make_unique<CoverResolver>(nullptr);
        m_resolver->setClock([this] { return m_now; });
        CoverResolver::Environment environment;
        environment.library = m_library.get();
        const QString fallback = m_default;
        environment.defaultCoverFile = [fallback]() -> QCoro::Task<QString> { co_return fallback; };
        environment.coverFallback = [] { return false; };
        environment.currentUri = [this] { return m_current; };
        environment.resetIntegrations = [this] { ++m_integrationResets; };
        environment.resetPalette = [this] { ++m_paletteResets; };
        m_resolver->setEnvironment(environment);
    }

    // A track whose cover arrives later: the default first, then (after the
    // first check has only recorded the time, and a second has passed) the
    // real cover; four tries in all; reset after the spent tries looks the
    // key up once more.
    void lateCoverAndTheFourTryCap()
    {
        const QString uri = musicFile(QStringLiteral("late.mp3"));
        const Track track = makeTrack(uri, QStringLiteral("Late"));
        testsupport::waitFor(m_library->database().insertTrack(track));
        const QString key = CoverResolver::itemKey(track);

        const QString first = m_resolver->cover(&track);
        QVERIFY(first.startsWith(QStringLiteral("image://cover/")));
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(key)), m_default);
        QVERIFY(m_resolver->isFallback(key));

        // Four tries, each a second after the previous check; the first call
        // only records the time.
        for (int attempt = 0; attempt < 6; ++attempt) {
            m_resolver->cover(&track);
            QTest::qWait(10);
            m_now += 1100ms;
        }
        QVERIFY(m_resolver->isFallback(key));

        // Spent: the cover appears, nothing looks for it any more and the
        // address stays the one that shows the fallback.
        writeImage(coverFileOf(uri), Qt::red);
        const QString spent = m_resolver->cover(&track);
        m_now += 5s;
        QTest::qWait(10);
        QVERIFY(m_resolver->isFallback(key));
        QCOMPARE(m_resolver->getFileImage(key), std::optional<QString>(m_default));
        QCOMPARE(m_resolver->cover(&track), spent);

        // reset: the next load looks the key up again and finds the cover.
        const quint64 before = m_resolver->generation(key);
        QSignalSpy revision(m_resolver.get(), &CoverResolver::revisionChanged);
        m_resolver->reset(key);
        QCOMPARE(revision.count(), 1);
        QVERIFY(m_resolver->generation(key) > before);
        QVERIFY(m_resolver->cover(&track) != first);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(key)), coverFileOf(uri));
        QVERIFY(!m_resolver->isFallback(key));
        QFile::remove(coverFileOf(uri));
    }

    void lateCoverFoundWithinTries()
    {
        const QString uri = musicFile(QStringLiteral("found.mp3"));
        const Track track = makeTrack(uri, QStringLiteral("Found"));
        testsupport::waitFor(m_library->database().insertTrack(track));
        const QString key = CoverResolver::itemKey(track);
        m_current = uri;
        m_resolver->cover(&track);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(key)), m_default);
        m_resolver->cover(&track); // records the time
        writeImage(coverFileOf(uri), Qt::blue);
        m_now += 1500ms;
        const QString before = m_resolver->address(key);
        m_resolver->cover(&track);
        QTRY_VERIFY(!m_resolver->getFileImage(key).has_value());
        QVERIFY(m_resolver->address(key) != before);
        // The playing track's integrations and colours are told.
        QCOMPARE(m_integrationResets, 1);
        QCOMPARE(m_paletteResets, 1);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(key)), coverFileOf(uri));
        QVERIFY(!m_resolver->isFallback(key));
    }

    // The media-player service's art and the rich presence's picture are
    // the file the views show: a real cover by its file (found once, shared
    // with the views' table), nothing while only the fallback shows.
    void integrationArt()
    {
        installIntegrationCovers(*m_resolver);
        const QString uri = musicFile(QStringLiteral("art.mp3"));
        writeImage(coverFileOf(uri), Qt::green);
        const QString bare = musicFile(QStringLiteral("bare.mp3"));
        const DiscordRpcIntegration::Options discord = DiscordRpcIntegration::defaultOptions();

        const MPRISMetadata art = testsupport::waitFor(
            PlayableMappers::toMPRISMetadata(Playable{uri, QStringLiteral("Art"), {}, {}}, MediaPlayerState{}));
        QCOMPARE(art.artUrl, std::optional<QUrl>(QUrl::fromLocalFile(coverFileOf(uri))));
        QCOMPARE(m_resolver->getFileImage(uri), std::optional<QString>(coverFileOf(uri)));
        QVERIFY(!m_resolver->isFallback(uri));
        QCOMPARE(testsupport::waitFor(discord.cover(uri)), std::optional<QString>(coverFileOf(uri)));

        const MPRISMetadata none = testsupport::waitFor(
            PlayableMappers::toMPRISMetadata(Playable{bare, QStringLiteral("Bare"), {}, {}}, MediaPlayerState{}));
        QVERIFY(!none.artUrl.has_value());
        QVERIFY(m_resolver->isFallback(bare));
        QCOMPARE(testsupport::waitFor(discord.cover(bare)), std::optional<QString>());

        // Without the resolver, nothing is found before the library is ready.
        PlayableMappers::setDefaultCoverResolver({});
        const MPRISMetadata unresolved = testsupport::waitFor(
            PlayableMappers::toMPRISMetadata(Playable{uri, QStringLiteral("Art"), {}, {}}, MediaPlayerState{}));
        QVERIFY(!unresolved.artUrl.has_value());
        QFile::remove(coverFileOf(uri));
    }

    // An empty file is not remembered: the next request finds the real one.
    void zeroByteThenRealFile()
    {
        const QString uri = musicFile(QStringLiteral("empty.mp3"));
        writeEmpty(coverFileOf(uri));
        const QString key = uri;
        m_resolver->coverForUri(uri);
        // The library itself skips empty covers: the fallback is given.
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(key)), m_default);

        // An empty picture behind a subject's own look-up fails the load and
        // leaves the key unresolved.
        const QString emptyFile = m_dir.filePath(QStringLiteral("zero.png"));
        writeEmpty(emptyFile);
        CoverSubject subject;
        subject.key = QStringLiteral("zero-key");
        subject.getFile = [emptyFile]() -> QCoro::Task<std::optional<QString>> { co_return emptyFile; };
        subject.getFallbackFile = [this]() -> QCoro::Task<QString> {
            QString copy = m_default;
            co_return copy;
        };
        m_resolver->cover(subject);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 testsupport::waitFor(m_resolver->resolveFile(QStringLiteral("zero-key"))));
        QVERIFY(!m_resolver->getFileImage(QStringLiteral("zero-key")).has_value());
        writeImage(emptyFile, Qt::green);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(QStringLiteral("zero-key"))), emptyFile);
        QVERIFY(!m_resolver->isFallback(QStringLiteral("zero-key")));
    }

    void concurrentLoadsAreSerialised()
    {
        int running = 0;
        int most = 0;
        int calls = 0;
        const QString file = m_dir.filePath(QStringLiteral("slow.png"));
        writeImage(file, Qt::yellow);
        CoverSubject subject;
        subject.key = QStringLiteral("slow-key");
        subject.getFile = [&, file]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            most = std::max(most, ++running);
            QTimer timer;
            timer.start(30ms);
            co_await timer;
            --running;
            co_return file;
        };
        subject.getFallbackFile = [this]() -> QCoro::Task<QString> {
            QString copy = m_default;
            co_return copy;
        };
        m_resolver->cover(subject);
        std::optional<QString> a;
        std::optional<QString> b;
        auto load = [this](std::optional<QString> &out) -> QCoro::Task<> {
            out = co_await m_resolver->resolveFile(QStringLiteral("slow-key"));
        };
        auto first = load(a);
        auto second = load(b);
        QTRY_VERIFY(a.has_value() && b.has_value());
        QCOMPARE(calls, 2);
        QCOMPARE(most, 1);
        QCOMPARE(*a, file);
        QCOMPARE(*b, file);
    }

    // The resolver keeps at most its capacity of keys: the least recently
    // asked-for key is forgotten with what was found for it, and is looked
    // up afresh when it is asked for again.
    void keysAreKeptByUseUpToTheCapacity()
    {
        QCOMPARE(m_resolver->capacity(), CoverResolver::defaultCapacity);
        // Scrolling far past the capacity keeps only the capacity.
        for (int i = 0; i < CoverResolver::defaultCapacity + 500; ++i) {
            const Track track = makeTrack(musicFile(QStringLiteral("row%1.mp3").arg(i)), QStringLiteral("Row"));
            m_resolver->cover(&track);
        }
        QCOMPARE(m_resolver->registeredCount(), CoverResolver::defaultCapacity);
        m_resolver->setCapacity(3);
        QCOMPARE(m_resolver->registeredCount(), 3);

        QList<Track> tracks;
        QStringList keys;
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
            tracks << makeTrack(musicFile(QString::fromLatin1(name)), QString::fromLatin1(name));
            keys << CoverResolver::itemKey(tracks.last());
        }
        for (int i = 0; i < 3; ++i)
            m_resolver->cover(&tracks[i]);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(keys[1])), m_default);
        QVERIFY(m_resolver->isFallback(keys[1]));
        // "a" asked for again: "b" is the least recently asked for, and goes
        // when "d" comes.
        const QString addressOfA = m_resolver->cover(&tracks[0]);
        m_resolver->cover(&tracks[3]);
        QCOMPARE(m_resolver->registeredCount(), 3);
        QCOMPARE(m_resolver->cover(&tracks[0]), addressOfA);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(keys[0])), m_default);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(m_resolver->resolveFile(keys[1])));
        QVERIFY(!m_resolver->getFileImage(keys[1]).has_value());
        QVERIFY(!m_resolver->isFallback(keys[1]));

        // Asked for again, "b" is looked up afresh and finds the cover that
        // appeared meanwhile, under the same address as before.
        const QString uri = musicFile(QStringLiteral("b.mp3"));
        writeImage(coverFileOf(uri), Qt::yellow);
        const quint64 generation = m_resolver->generation(keys[1]);
        m_resolver->cover(&tracks[1]);
        QCOMPARE(m_resolver->generation(keys[1]), generation);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(keys[1])), coverFileOf(uri));
        QFile::remove(coverFileOf(uri));
    }

    void itemBeforeAddress()
    {
        const QString uri = musicFile(QStringLiteral("item.mp3"));
        const Track track = makeTrack(uri, QStringLiteral("Item"));
        const QString address = m_resolver->cover(&track, nullptr, QStringLiteral("/other/address.mp3"));
        QVERIFY(address.contains(QString::fromLatin1(QUrl::toPercentEncoding(CoverResolver::itemKey(track)))));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_resolver->cover(nullptr, nullptr, std::nullopt));
    }

    // A playlist entry whose track is gone shows the fallback; its look-ups
    // again print the failure and stay inside.
    void goneTrack()
    {
        medialibrary::PlaylistEntry entry;
        entry.hash = QStringLiteral("no-such-hash");
        entry.title = QStringLiteral("Gone");
        const QString key = PlaylistEntryMappers::toImageKey(entry);
        m_resolver->cover(nullptr, &entry);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(key)), m_default);
        QVERIFY(m_resolver->isFallback(key));
        m_resolver->cover(nullptr, &entry);
        m_now += 2s;
        m_resolver->cover(nullptr, &entry);
        QTest::qWait(20);
        QVERIFY(m_resolver->isFallback(key));

        // An entry of a stored track finds the track's cover by its hash.
        const QString uri = musicFile(QStringLiteral("hashed.mp3"));
        const Track track = makeTrack(uri, QStringLiteral("Hashed"));
        testsupport::waitFor(m_library->database().insertTrack(track));
        writeImage(coverFileOf(uri), Qt::cyan);
        medialibrary::PlaylistEntry stored;
        stored.hash = medialibrary::HashEncoder::trackToHash(track);
        stored.title = QStringLiteral("Hashed");
        m_resolver->cover(nullptr, &stored);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(PlaylistEntryMappers::toImageKey(stored))),
                 coverFileOf(uri));
    }

    // A found cover while the queue is empty tells nobody.
    void emptyQueue()
    {
        const QString uri = musicFile(QStringLiteral("queue.mp3"));
        m_current.reset();
        m_resolver->coverForUri(uri);
        QCOMPARE(testsupport::waitFor(m_resolver->resolveFile(uri)), m_default);
        m_resolver->coverForUri(uri);
        writeImage(coverFileOf(uri), Qt::magenta);
        m_now += 2s;
        m_resolver->coverForUri(uri);
        QTRY_VERIFY(!m_resolver->isFallback(uri));
        QCOMPARE(m_integrationResets, 0);
        QCOMPARE(m_paletteResets, 0);
    }

    void addressRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("path") << QStringLiteral("/music/a b/ç%3F?.mp3");
        QTest::newRow("entry") << QStringLiteral("_PlaylistEntry-null-abc");
        QTest::newRow("url") << QStringLiteral("https://host/x?y=1&z=%20");
    }
    void addressRoundTrip()
    {
        QFETCH(QString, key);
        const QUrl url(m_resolver->address(key));
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        QString parsed;
        quint64 generation = 99;
        QVERIFY(CoverImageProvider::parseId(id, parsed, generation));
        QCOMPARE(parsed, key);
        QCOMPARE(generation, m_resolver->generation(key));
    }

    // The address cover() gives follows every change of the key's
    // generation: reset changes that key's only, clear every key's.
    void addressFollowsResetAndClear()
    {
        const Track one = makeTrack(musicFile(QStringLiteral("one.mp3")), QStringLiteral("One"));
        const Track two = makeTrack(musicFile(QStringLiteral("two.mp3")), QStringLiteral("Two"));
        const QString oneKey = CoverResolver::itemKey(one);
        const QString first = m_resolver->cover(&one);
        const QString other = m_resolver->cover(&two);
        QCOMPARE(m_resolver->cover(&one), first);

        m_resolver->reset(oneKey);
        const QString afterReset = m_resolver->cover(&one);
        QVERIFY(afterReset != first);
        QCOMPARE(afterReset, m_resolver->address(oneKey));
        QVERIFY(afterReset.endsWith(QStringLiteral("?g=") + QString::number(m_resolver->generation(oneKey))));
        QCOMPARE(m_resolver->cover(&two), other);

        m_resolver->clear();
        QVERIFY(m_resolver->cover(&one) != afterReset);
        QVERIFY(m_resolver->cover(&two) != other);
        QCOMPARE(m_resolver->cover(&two), m_resolver->address(CoverResolver::itemKey(two)));
    }

    // The views ask in device pixels: a cover is decoded as large as it is
    // drawn, never larger than the picture.
    void decodesAtTheAskedSize()
    {
        const QString file = m_dir.filePath(QStringLiteral("big.png"));
        writeImage(file, Qt::red, QSize(400, 200));
        QString error;
        QCOMPARE(CoverImageProvider::decode(file, QSize(50, 50), &error).size(), QSize(50, 25));
        QCOMPARE(CoverImageProvider::decode(file, QSize(100, 0), &error).size(), QSize(100, 50));
        QCOMPARE(CoverImageProvider::decode(file, QSize(800, 800), &error).size(), QSize(400, 200));
        QCOMPARE(CoverImageProvider::decode(file, QSize(), &error).size(), QSize(400, 200));
        QVERIFY(CoverImageProvider::decode(m_dir.filePath(QStringLiteral("none.png")), QSize(), &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void cacheIsCappedInBytes()
    {
        CoverImageCache cache(3 * 100 * 100 * 4);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::red);
        cache.insert(QStringLiteral("a"), image);
        cache.insert(QStringLiteral("b"), image);
        cache.insert(QStringLiteral("c"), image);
        QVERIFY(!cache.find(QStringLiteral("a")).isNull()); // a is now the most recent
        cache.insert(QStringLiteral("d"), image);
        QCOMPARE(cache.count(), 3);
        QVERIFY(cache.find(QStringLiteral("b")).isNull());
        QVERIFY(!cache.find(QStringLiteral("a")).isNull());
        QVERIFY(cache.bytes() <= 3 * 100 * 100 * 4);
    }

    // Images a view still holds are shared with it and stay; of the images
    // only the cache holds, the least recently used go beyond the idle cap,
    // however much room the cap on every image leaves.
    void cacheKeepsFewImagesNoViewHolds()
    {
        const qint64 one = 100 * 100 * 4;
        CoverImageCache cache(100 * one, 3 * one);
        QList<QImage> shown;
        for (int i = 0; i < 10; ++i) {
            QImage image(100, 100, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30, 255, 255));
            cache.insert(QString::number(i), image);
            // The views still show images 0 and 1.
            if (i < 2)
                shown << image;
        }
        // The last one inserted was still held by its decoder then.
        cache.trim();
        QCOMPARE(cache.count(), 5);
        QCOMPARE(cache.idleBytes(), 3 * one);
        QCOMPARE(cache.bytes(), 5 * one);
        for (const char *key : {"0", "1", "7", "8", "9"})
            QVERIFY2(!cache.find(QString::fromLatin1(key)).isNull(), key);
        QVERIFY(cache.find(QStringLiteral("6")).isNull());

        // The views let go: the next trim keeps the idle cap.
        shown.clear();
        cache.trim();
        QCOMPARE(cache.count(), 3);
        QCOMPARE(cache.bytes(), 3 * one);
    }

    // What the provider decodes is in the format a view's texture takes as
    // it is, so the view shares the cached image instead of a copy.
    void decodedImagesAreSharedWithTheirTexture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("jpeg") << QStringLiteral("c.jpg") << false;
        QTest::newRow("png with alpha") << QStringLiteral("c.png") << true;
        QTest::newRow("grey png") << QStringLiteral("g.png") << false;
    }
    void decodedImagesAreSharedWithTheirTexture()
    {
        QFETCH(QString, name);
        QFETCH(bool, alpha);
        const QString file = m_dir.filePath(name);
        QImage source(80, 80, alpha ? QImage::Format_ARGB32 : name.startsWith(QLatin1Char('g')) ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        source.fill(alpha ? QColor(255, 0, 0, 128) : QColor(Qt::gray));
        QVERIFY(source.save(file));
        QString error;
        const QImage decoded = CoverImageProvider::decode(file, QSize(20, 20), &error);
        QVERIFY2(!decoded.isNull(), qPrintable(error));
        QCOMPARE(decoded.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
};

QTEST_MAIN(TestCoverResolver)
#include "tst_cover_resolver.moc"
