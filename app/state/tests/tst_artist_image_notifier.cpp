// The artist-picture cache against a local fake of the web service: what
// each answer leaves on disk, the back-off of failed look-ups, the user's
// edit, removal and refresh, and the throttled notifications. Real files in
// a temporary folder; a fake clock where time matters.

#include "app/state/artist_image_notifier.h"
#include "app/state/tests/picture_server.h"
#include "app/utils/covers/cover_resolver.h"
#include "testing/wait_for.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using medialibrary::Artist;
using Outcome = ArtistImageNotifier::Outcome;
using testsupport::PictureServer;

namespace {

const QString kKey = QStringLiteral("test-key");

QByteArray picture(QColor color = Qt::red, int side = 16)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

Artist artist(const QString &name)
{
    return Artist(name, QDateTime::fromSecsSinceEpoch(1700000000));
}

// A clock the test moves by hand.
struct FakeClock
{
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point(1000h);
    ArtistImageNotifier::Clock function()
    {
        return [this] { return now; };
    }
};

} // namespace

class TestArtistImageNotifier : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_enabled = true;

    ArtistImageNotifier::Options options(const QString &hostPort, const QString &key = kKey)
    {
        ArtistImageNotifier::Options options;
        options.folder = m_dir->filePath(QStringLiteral("ArtistImages"));
        options.enabled = [this] { return m_enabled; };
        options.client = [hostPort, key] {
            return api::WebServiceClient::Options{hostPort, key, QStringLiteral("http"), 15s};
        };
        options.network = &m_network;
        options.throttle = 300ms;
        return options;
    }

    // Asks for the artist's file, and again until the download started by
    // the first ask has ended (no download in flight).
    std::optional<QString> ask(ArtistImageNotifier &notifier, const QString &name)
    {
        return testsupport::waitFor(notifier.getFile(artist(name)));
    }
    void settle(ArtistImageNotifier &notifier)
    {
        QTRY_COMPARE(notifier.active(), 0);
        QTest::qWait(20);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_enabled = true;
    }

    // What each answer of the service leaves: only a picture is kept, only
    // a 404 records "no picture" (an empty file), everything else leaves no
    // file and notifies nothing.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "picture", "empty" or "none"
        QTest::newRow("200 picture") << 200 << picture() << "picture";
        QTest::newRow("404") << 404 << QByteArray() << "empty";
        QTest::newRow("401") << 401 << QByteArray("no") << "none";
        QTest::newRow("429") << 429 << QByteArray("slow down") << "none";
        QTest::newRow("500") << 500 << QByteArray() << "none";
        QTest::newRow("200 html") << 200 << QByteArray("<html></html>") << "none";
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        PictureServer server;
        server.handler = [&](const QString &) { return PictureServer::Answer{status, body}; };
        FakeClock clock;
        ArtistImageNotifier notifier(options(server.hostPort()));
        notifier.setClock(clock.function());
        clock.now += 10s;
        QSignalSpy keys(&notifier, &ArtistImageNotifier::keyChanged);

        QCOMPARE(ask(notifier, QStringLiteral("Some One")), std::nullopt);
        QTRY_COMPARE(server.queries, QStringList({"some one"}));
        settle(notifier);
        const QString file = notifier.pictureFile(QStringLiteral("Some One"));
        if (expected == QLatin1String("picture")) {
            QCOMPARE(readAll(file), body);
            QCOMPARE(ask(notifier, QStringLiteral("Some One")), file);
            QCOMPARE(keys.count(), 1);
        } else if (expected == QLatin1String("empty")) {
            QVERIFY(QFileInfo::exists(file));
            QCOMPARE(QFileInfo(file).size(), 0);
            QCOMPARE(keys.count(), 0);
        } else {
            QVERIFY(!QFileInfo::exists(file));
            QCOMPARE(keys.count(), 0);
        }
        // Settled answers are never asked again; a failure only after its
        // back-off.
        QCOMPARE(ask(notifier, QStringLiteral("Some One")), expected == QLatin1String("picture") ? file : std::optional<QString>());
        settle(notifier);
        QCOMPARE(server.queries.size(), 1);
        // No file beside the picture is left over (no partial download).
        const QStringList left = QDir(notifier.folder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), expected == QLatin1String("none") ? 0 : 1);
    }

    // A service that refuses or fails is asked at most once per artist per
    // back-off period, the period doubling; a picture found later is taken.
    void backOffAfterFailures()
    {
        PictureServer server;
        int status = 503;
        server.handler = [&](const QString &) { return PictureServer::Answer{status, status == 200 ? picture() : QByteArray()}; };
        FakeClock clock;
        auto settings = options(server.hostPort());
        settings.firstBackoff = 60s;
        settings.maximumBackoff = 240s;
        ArtistImageNotifier notifier(settings);
        notifier.setClock(clock.function());
        const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

        // Shown again and again (every redraw asks) for 59 s: one request each.
        for (int second = 0; second < 59; second += 5) {
            for (const QString &name : names)
                ask(notifier, name);
            settle(notifier);
            clock.now += 5s;
        }
        QCOMPARE(server.queries.size(), 3);
        // After the first minute: one more each; the next wait is 2 minutes.
        clock.now += 2s;
        for (const QString &name : names)
            ask(notifier, name);
        settle(notifier);
        QCOMPARE(server.queries.size(), 6);
        clock.now += 119s;
        for (const QString &name : names)
            ask(notifier, name);
        settle(notifier);
        QCOMPARE(server.queries.size(), 6);
        // Recovered: the next try takes the picture.
        status = 200;
        clock.now += 2s;
        ask(notifier, QStringLiteral("A"));
        settle(notifier);
        QCOMPARE(server.queries.size(), 7);
        QCOMPARE(readAll(notifier.pictureFile(QStringLiteral("A"))), picture());
    }

    // Without an address or a key, or with pictures off, nothing is asked and
    // nothing is written; a connection refused leaves no file and notifies
    // nothing.
    void offNothingAsked()
    {
        PictureServer server;
        server.handler = [](const QString &) { return PictureServer::Answer{200, picture()}; };
        {
            ArtistImageNotifier noKey(options(server.hostPort(), QStringLiteral(" ")));
            ArtistImageNotifier noHost(options(QString()));
            for (int i = 0; i < 50; ++i) {
                ask(noKey, QStringLiteral("Artist %1").arg(i));
                ask(noHost, QStringLiteral("Artist %1").arg(i));
            }
            m_enabled = false;
            ArtistImageNotifier off(options(server.hostPort()));
            QCOMPARE(ask(off, QStringLiteral("Artist 1")), std::nullopt);
            QTest::qWait(100);
            QCOMPARE(server.queries.size(), 0);
            QCOMPARE(noKey.requests() + noHost.requests() + off.requests(), 0);
            QVERIFY(!QFileInfo::exists(noKey.folder()) || QDir(noKey.folder()).isEmpty());
        }
        m_enabled = true;
        const QString address = server.hostPort();
        server.close();
        FakeClock clock;
        ArtistImageNotifier refused(options(address));
        refused.setClock(clock.function());
        clock.now += 10s;
        QSignalSpy keys(&refused, &ArtistImageNotifier::keyChanged);
        ask(refused, QStringLiteral("Nobody"));
        QTRY_COMPARE(refused.requests(), 1);
        settle(refused);
        QVERIFY(!QFileInfo::exists(refused.pictureFile(QStringLiteral("Nobody"))));
        QCOMPARE(keys.count(), 0);
    }

    // Names differing in letter case share one picture; "Unknown Artist"
    // and blank names are never asked for.
    void namesAndCase()
    {
        PictureServer server;
        server.handler = [](const QString &) { return PictureServer::Answer{200, picture(Qt::blue)}; };
        ArtistImageNotifier notifier(options(server.hostPort()));
        QCOMPARE(notifier.pictureFile(QStringLiteral("ABBA")), notifier.pictureFile(QStringLiteral("abba")));
        QCOMPARE(QFileInfo(notifier.pictureFile(QStringLiteral("abba"))).fileName(),
                 QStringLiteral("%1.JPG").arg(QString::fromLatin1(
                     QCryptographicHash::hash("abba", QCryptographicHash::Sha256).toHex())));
        ask(notifier, QStringLiteral("ABBA"));
        settle(notifier);
        QCOMPARE(ask(notifier, QStringLiteral("abba")), notifier.pictureFile(QStringLiteral("ABBA")));
        for (const QString &name : {QStringLiteral("Unknown Artist"), QString(), QStringLiteral("  ")})
            QCOMPARE(ask(notifier, name), std::nullopt);
        settle(notifier);
        QCOMPARE(server.queries, QStringList({"abba"}));
    }

    // At most 10 requests are open at once, and one per artist.
    void tenAtATime()
    {
        PictureServer server;
        server.delay = 150ms;
        server.handler = [](const QString &) { return PictureServer::Answer{200, picture()}; };
        ArtistImageNotifier notifier(options(server.hostPort()));
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 25; ++i)
                ask(notifier, QStringLiteral("Artist %1").arg(i));
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.queries.size(), 25, 20000);
        settle(notifier);
        QCOMPARE(notifier.maximumActive(), 10);
        QVERIFY(server.maximumOpen <= 10);
        QCOMPARE(QSet<QString>(server.queries.begin(), server.queries.end()).size(), 25);
    }

    // Removal survives a new run and asks nothing; an edit clears it; a file
    // that is not a picture, or is too large, is refused and the picture
    // stays.
    void removeEditAndRefuse()
    {
        PictureServer server;
        server.handler = [](const QString &) { return PictureServer::Answer{200, picture(Qt::green)}; };
        const QString name = QStringLiteral("Removed");
        {
            ArtistImageNotifier notifier(options(server.hostPort()));
            ask(notifier, name);
            settle(notifier);
            QVERIFY(ask(notifier, name));
            QCOMPARE(testsupport::waitFor(notifier.removeFile(artist(name))), Outcome::done);
            QVERIFY(QFileInfo::exists(notifier.markerFile(name)));
            QCOMPARE(ask(notifier, name), std::nullopt);
        }
        ArtistImageNotifier notifier(options(server.hostPort()));
        // The picture file back again changes nothing while the marker is there.
        QFile again(notifier.pictureFile(name));
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write(picture(Qt::green));
        again.close();
        QCOMPARE(ask(notifier, name), std::nullopt);
        settle(notifier);
        QCOMPARE(server.queries.size(), 1);

        // An edit with a real picture: shown, the marker gone.
        const QString chosen = m_dir->filePath(QStringLiteral("chosen.png"));
        QFile png(chosen);
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(picture(Qt::yellow, 32));
        png.close();
        QCOMPARE(testsupport::waitFor(notifier.setFile(artist(name), chosen)), Outcome::done);
        QVERIFY(!QFileInfo::exists(notifier.markerFile(name)));
        QCOMPARE(ask(notifier, name), notifier.pictureFile(name));
        QCOMPARE(readAll(notifier.pictureFile(name)), picture(Qt::yellow, 32));

        // Text named .jpg, an empty file, a missing one: refused, nothing changed.
        const QString text = m_dir->filePath(QStringLiteral("notes.jpg"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("these are not pixels");
        notes.close();
        const QString empty = m_dir->filePath(QStringLiteral("empty.png"));
        QFile(empty).open(QIODevice::WriteOnly);
        for (const QString &file : {text, empty, m_dir->filePath(QStringLiteral("missing.png"))})
            QCOMPARE(testsupport::waitFor(notifier.setFile(artist(name), file)), Outcome::notAnImage);
        // Larger than 16 MiB: refused before it is read whole.
        const QString huge = m_dir->filePath(QStringLiteral("huge.png"));
        QFile big(huge);
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(picture());
        QVERIFY(big.resize(ArtistImageNotifier::kMaximumFileSize + 1));
        big.close();
        QCOMPARE(testsupport::waitFor(notifier.setFile(artist(name), huge)), Outcome::tooLarge);
        QCOMPARE(readAll(notifier.pictureFile(name)), picture(Qt::yellow, 32));
        QCOMPARE(QDir(notifier.folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // A refresh replaces the picture only when the service answered; with
    // the service failing or gone, the user's picture stays.
    void refreshKeepsThePictureOnFailure()
    {
        PictureServer server;
        int status = 500;
        server.handler = [&](const QString &) { return PictureServer::Answer{status, status == 200 ? picture(Qt::cyan) : QByteArray()}; };
        ArtistImageNotifier notifier(options(server.hostPort()));
        const QString name = QStringLiteral("Chosen");
        const QString chosen = m_dir->filePath(QStringLiteral("mine.png"));
        QFile png(chosen);
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(picture(Qt::magenta));
        png.close();
        QCOMPARE(testsupport::waitFor(notifier.setFile(artist(name), chosen)), Outcome::done);

        QCOMPARE(testsupport::waitFor(notifier.refreshFile(artist(name))), Outcome::tryLater);
        QCOMPARE(readAll(notifier.pictureFile(name)), picture(Qt::magenta));
        // Removed, then refreshed while the service is down: still removed.
        QCOMPARE(testsupport::waitFor(notifier.removeFile(artist(name))), Outcome::done);
        QCOMPARE(testsupport::waitFor(notifier.refreshFile(artist(name))), Outcome::tryLater);
        QVERIFY(QFileInfo::exists(notifier.markerFile(name)));
        server.close();
        QCOMPARE(testsupport::waitFor(notifier.refreshFile(artist(name))), Outcome::tryLater);
        QVERIFY(QFileInfo::exists(notifier.markerFile(name)));
    }

    void refreshTakesTheAnswer()
    {
        PictureServer server;
        int status = 200;
        server.handler = [&](const QString &) { return PictureServer::Answer{status, status == 200 ? picture(Qt::cyan) : QByteArray()}; };
        ArtistImageNotifier notifier(options(server.hostPort()));
        const QString name = QStringLiteral("Refreshed");
        QCOMPARE(testsupport::waitFor(notifier.removeFile(artist(name))), Outcome::done);
        QCOMPARE(testsupport::waitFor(notifier.refreshFile(artist(name))), Outcome::done);
        QVERIFY(!QFileInfo::exists(notifier.markerFile(name)));
        QCOMPARE(readAll(notifier.pictureFile(name)), picture(Qt::cyan));
        // The service has none now: recorded as none.
        status = 404;
        QCOMPARE(testsupport::waitFor(notifier.refreshFile(artist(name))), Outcome::done);
        QCOMPARE(QFileInfo(notifier.pictureFile(name)).size(), 0);
        QCOMPARE(ask(notifier, name), std::nullopt);
    }

    // A burst of pictures found notifies once at once and once more after
    // the last of the burst; none within the first period of a run.
    void throttledNotifications()
    {
        PictureServer server;
        server.handler = [](const QString &) { return PictureServer::Answer{200, picture()}; };
        FakeClock clock;
        auto settings = options(server.hostPort());
        settings.throttle = 1500ms;
        ArtistImageNotifier notifier(settings);
        notifier.setClock(clock.function());
        QSignalSpy keys(&notifier, &ArtistImageNotifier::keyChanged);
        notifier.notifyListeners();
        QTest::qWait(1700);
        QCOMPARE(keys.count(), 0);

        clock.now += 5s;
        for (int i = 0; i < 30; ++i)
            ask(notifier, QStringLiteral("Burst %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(server.queries.size(), 30, 20000);
        settle(notifier);
        QCOMPARE(keys.count(), 1);
        const qint64 first = notifier.key();
        // The trailing notification comes 1.5 s after the last picture.
        clock.now += 1501ms;
        QTRY_COMPARE_WITH_TIMEOUT(keys.count(), 2, 10000);
        QVERIFY(notifier.key() > first);
        QTest::qWait(1700);
        QCOMPARE(keys.count(), 2);
    }

    // The default picture is written once from the asset.
    void defaultPicture()
    {
        ArtistImageNotifier notifier(options(QString()));
        const QString file = testsupport::waitFor(notifier.getDefaultFile());
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Artist.JPG"));
        QFile asset(QStringLiteral(":/assets/images/default_artist.jpg"));
        QVERIFY(asset.open(QIODevice::ReadOnly));
        QCOMPARE(readAll(file), asset.readAll());
        QVERIFY(!QImage(file).isNull());
    }
};

QTEST_MAIN(TestArtistImageNotifier)
#include "tst_artist_image_notifier.moc"
