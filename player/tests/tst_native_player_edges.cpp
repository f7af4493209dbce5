// The native player around loading: hooks, request headers, property
// listeners, the two ways of handing libmpv a queue, and failed creation.
#include "player/errors.h"
#include "player/native_player.h"
#include "player/tests/native_test_support.h"
#include "testing/wait_for.h"
#include "player/vivaplay.h"
#include "platform/async.h"
#include "platform/memory_release.h"
#include "testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace player;
using namespace nativetest;
using namespace std::chrono_literals;

namespace {

// How a test callback fails: not at all, by throwing from inside its
// coroutine, or by throwing before it hands back a task.
enum class Failure { none, inCoroutine, beforeTask };

QCoro::Task<> failingTask(QString message)
{
    throw std::runtime_error(message.toStdString());
    co_return;
}

// A hook that fails in the given way, counting its calls.
NativePlayer::Hook failingHook(Failure failure, int &calls, QString message)
{
    return [failure, &calls, message]() -> QCoro::Task<> {
        ++calls;
        if (failure == Failure::beforeTask)
            throw std::runtime_error(message.toStdString());
        return failingTask(message);
    };
}

// Serves files over HTTP on 127.0.0.1 and records the headers of every
// request it receives, by path.
class FileServer : public QObject
{
public:
    struct Request
    {
        QString path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    QMap<QString, QString> files; // request path -> local file
    QList<Request> requests;

    FileServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    QList<Request> requestsFor(const QString &path) const
    {
        QList<Request> result;
        for (const Request &request : requests)
            if (request.path == path)
                result << request;
        return result;
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            respond(socket, head);
        });
    }

    void respond(QTcpSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request;
        request.path = QString::fromUtf8(requestLine.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        requests << request;

        QFile file(files.value(request.path));
        if (!file.open(QIODevice::ReadOnly)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray content = file.readAll();
        qint64 from = 0;
        qint64 to = content.size() - 1;
        bool partial = false;
        const QByteArray range = request.headers.value("range");
        if (range.startsWith("bytes=")) {
            const QList<QByteArray> bounds = range.mid(6).split('-');
            from = bounds.value(0).toLongLong();
            if (!bounds.value(1).isEmpty())
                to = qMin(to, bounds.value(1).toLongLong());
            partial = true;
        }
        if (from > to) {
            socket->write(QByteArray("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */")
                          + QByteArray::number(content.size()) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray reply = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        reply += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
        if (partial)
            reply += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                     + QByteArray::number(content.size()) + "\r\n";
        reply += "Content-Length: " + QByteArray::number(to - from + 1) + "\r\n\r\n";
        reply += content.mid(from, to - from + 1);
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

// Looks into the folder of temporary files before every event of the main
// thread and keeps what it finds of each list file (named by a UUID). The
// player deletes its list file while handling libmpv's reply, which is an
// event itself, so a list file is always seen before it goes.
class ListFileSpy : public QObject
{
public:
    struct Seen
    {
        QString name;
        mode_t mode = 0;
        QByteArray content;
    };
    QList<Seen> seen;

    explicit ListFileSpy(QString dir) : m_dir(std::move(dir)) { QCoreApplication::instance()->installEventFilter(this); }
    ~ListFileSpy() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList present() const
    {
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QStringList names;
        for (const QString &name : QDir(m_dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (uuid.match(name).hasMatch())
                names << name;
        return names;
    }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        for (const QString &name : present()) {
            if (std::any_of(seen.cbegin(), seen.cend(), [&](const Seen &s) { return s.name == name; }))
                continue;
            const QString path = m_dir + QLatin1Char('/') + name;
            struct stat info{};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Read again on later events while the writer may still be busy.
            const QByteArray content = file.readAll();
            if (content.isEmpty() || !content.endsWith('\n'))
                continue;
            seen << Seen{name, mode_t(info.st_mode & 07777), content};
        }
        return false;
    }

private:
    QString m_dir;
};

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

} // namespace

class TestNativePlayerEdges : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // A copy of a fixture under a name of our own.
    QString copyFixture(QChar letter, const QString &name)
    {
        const QString path = m_tmp.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(fixtureOf(letter), path))
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // List files land here.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("SONARELL_MPV_AO", "null");
        Vivaplay::ensureInitialized();
    }

    void hooksRunAroundEachItem_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("hooks succeed") << Failure::none;
        QTest::newRow("a hook fails in its task") << Failure::inCoroutine;
        QTest::newRow("a hook throws before its task") << Failure::beforeTask;
    }
    void hooksRunAroundEachItem()
    {
        QFETCH(Failure, failure);
        const QString d = fixtureOf('D'), b = fixtureOf('B');
        // (Declared before the player: its hooks refer to them until it is gone.)
        QStringList events;
        int failedLoads = 0, failedUnloads = 0;
        TestPlayer p;
        // A failing hook first: the ones after it still run, the item's
        // start position is still applied and libmpv goes on loading.
        if (failure != Failure::none) {
            p->loadHooks.push_back(failingHook(failure, failedLoads, QStringLiteral("load hook broke")));
            p->unloadHooks.push_back(failingHook(failure, failedUnloads, QStringLiteral("unload hook broke")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_load hook: .*load hook broke")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_load hook: .*load hook broke")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_unload hook: .*unload hook broke")));
        }
        NativePlayer &player = *p;
        p->loadHooks.push_back([&events, &player]() -> QCoro::Task<> {
            // libmpv waits for the hook: the item is not open yet.
            events << QStringLiteral("load ") + mpvProperty(player, "path") + QStringLiteral(" open:")
                          + (mpvProperty(player, "duration").isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"));
            co_return;
        });
        p->unloadHooks.push_back([&events, &player]() -> QCoro::Task<> {
            events << QStringLiteral("unload ") + mpvProperty(player, "path");
            co_return;
        });

        testsupport::waitFor(p->open(Playlist{{Media(d, {.start = 2500ms}), Media(b)}, 0}, false));
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList{QStringLiteral("load %1 open:no").arg(d)}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!mpvProperty(*p, "time-pos").isEmpty(), kTimeout);
        QVERIFY2(qAbs(mpvProperty(*p, "time-pos").toDouble() - 2.5) < 0.05, qPrintable(mpvProperty(*p, "time-pos")));

        testsupport::waitFor(p->jump(1));
        const QStringList expected{QStringLiteral("load %1 open:no").arg(d), QStringLiteral("unload %1").arg(d),
                                   QStringLiteral("load %1 open:no").arg(b)};
        QTRY_COMPARE_WITH_TIMEOUT(events, expected, kTimeout);
        // The second item plays from its beginning.
        QTRY_VERIFY_WITH_TIMEOUT(p->state().position > 0us && p->state().position < 1500ms, kTimeout);
        QCOMPARE(mpvProperty(*p, "path"), b);
        QCOMPARE(failedLoads, failure == Failure::none ? 0 : 2);
        QCOMPARE(failedUnloads, failure == Failure::none ? 0 : 1);
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
        // (Disposal unloads again; that is not part of this check.)
        p->loadHooks.clear();
        p->unloadHooks.clear();
    }

    void httpHeadersGoWithTheirItem_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("plain") << Failure::none;
        QTest::newRow("a load hook fails") << Failure::inCoroutine;
    }
    void httpHeadersGoWithTheirItem()
    {
        QFETCH(Failure, failure);
        static int round = 0;
        ++round;
        FileServer server;
        const QString withHeaders = QStringLiteral("/%1/with-headers.mp3").arg(round);
        const QString without = QStringLiteral("/%1/without.mp3").arg(round);
        server.files.insert(withHeaders, fixtureOf('B'));
        server.files.insert(without, fixtureOf('D'));

        int failed = 0;
        TestPlayer p;
        if (failure != Failure::none) {
            p->loadHooks.push_back(failingHook(failure, failed, QStringLiteral("load hook broke")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("on_load hook: .*load hook broke")));
        }
        const HttpHeaders headers{{QStringLiteral("X-Sonarell-Token"), QStringLiteral("secret value")},
                                  {QStringLiteral("Cookie"), QStringLiteral("session=a1; lang=en")}};
        const QList<Media> medias{Media(server.url(withHeaders), {.httpHeaders = headers}), Media(server.url(without))};
        testsupport::waitFor(p->open(Playlist{medias, 0}, false));
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor(withHeaders).isEmpty(), kTimeout);
        for (const FileServer::Request &request : server.requestsFor(withHeaders)) {
            QCOMPARE(request.headers.value("x-sonarell-token"), QByteArray("secret value"));
            QCOMPARE(request.headers.value("cookie"), QByteArray("session=a1; lang=en"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!mpvProperty(*p, "duration").isEmpty(), kTimeout); // it did open

        // The next item carries none of them: unloading cleared them.
        testsupport::waitFor(p->jump(1));
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor(without).isEmpty(), kTimeout);
        for (const FileServer::Request &request : server.requestsFor(without)) {
            QVERIFY(!request.headers.contains("x-sonarell-token"));
            QVERIFY(!request.headers.contains("cookie"));
        }
        // And going back sends them again.
        const qsizetype before = server.requestsFor(withHeaders).size();
        testsupport::waitFor(p->jump(0));
        QTRY_VERIFY_WITH_TIMEOUT(server.requestsFor(withHeaders).size() > before, kTimeout);
        QCOMPARE(server.requestsFor(withHeaders).last().headers.value("x-sonarell-token"), QByteArray("secret value"));
        if (failure != Failure::none)
            QCOMPARE(failed, 3); // item 0, item 1, item 0 again
        p->loadHooks.clear();
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    void failingListenerDoesNotStopEvents_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("fails in its task") << Failure::inCoroutine;
        QTest::newRow("throws before its task") << Failure::beforeTask;
    }
    void failingListenerDoesNotStopEvents()
    {
        QFETCH(Failure, failure);
        QStringList volumes, speeds; // outlive the player's listeners
        TestPlayer p;
        testsupport::waitFor(p->observeProperty(QStringLiteral("volume"), [&volumes, failure](QString value) -> QCoro::Task<> {
            volumes << value;
            if (failure == Failure::beforeTask)
                throw std::runtime_error("listener broke");
            return failingTask(QStringLiteral("listener broke"));
        }));
        testsupport::waitFor(p->observeProperty(QStringLiteral("speed"), [&speeds](QString value) -> QCoro::Task<> {
            speeds << value;
            co_return;
        }));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("property listener volume: .*listener broke")));
        testsupport::waitFor(p->setVolume(30));
        QTRY_VERIFY_WITH_TIMEOUT(volumes.contains(QStringLiteral("30.000000")), kTimeout);
        // Later events of every kind still arrive: the same listener again,
        // another listener, and the player's own state.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("property listener volume: .*listener broke")));
        testsupport::waitFor(p->setVolume(45));
        QTRY_VERIFY_WITH_TIMEOUT(volumes.contains(QStringLiteral("45.000000")), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(p->state().volume, 45.0, kTimeout);
        testsupport::waitFor(p->setRate(1.25));
        QTRY_VERIFY_WITH_TIMEOUT(speeds.contains(QStringLiteral("1.250000")), kTimeout);
        testsupport::waitFor(p->open(Media(fixtureOf('D')), false));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().duration > 3s, kTimeout);
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    void awkwardAddressesKeepTheQueueAligned_data()
    {
        QTest::addColumn<QString>("name");   // file name of a copy of tone.wav; empty: none
        QTest::addColumn<QString>("around"); // blanks put around the address
        QTest::newRow("line break in a file name") << QStringLiteral("two\nlines.wav") << QString();
        QTest::newRow("carriage return in a file name") << QStringLiteral("two\rlines.wav") << QString();
        QTest::newRow("blanks around the address") << QStringLiteral("blanks.wav") << QStringLiteral("  ");
        QTest::newRow("blank at the start of a file name") << QStringLiteral(" leading.wav") << QString();
    }
    void awkwardAddressesKeepTheQueueAligned()
    {
        QFETCH(QString, name);
        QFETCH(QString, around);
        const QString path = copyFixture('D', name); // 4 s, unlike its neighbours
        QVERIFY(!path.isEmpty());
        auto cleanup = qScopeGuard([&] { QFile::remove(path); });

        TestPlayer p;
        QList<Media> medias = mediasOf(QStringLiteral("AB"));
        medias.insert(1, Media(around + path + around, {.extras = QVariantMap{{QStringLiteral("letter"), QStringLiteral("X")}}}));
        medias << mediasOf(QStringLiteral("C"));
        testsupport::waitFor(p->open(Playlist{medias, 1}, false));
        QTRY_COMPARE_WITH_TIMEOUT(mpvPlaylist(*p).size(), 4, kTimeout);
        QCOMPARE(mpvPlaylist(*p), sanitized(medias));
        QCOMPARE(lettersOf(p->medias()), QStringLiteral("AXBC"));
        // The awkward item is the one libmpv plays at its index.
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "path"), path, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(p->state().duration > 3500ms, kTimeout);
        QCOMPARE(lettersOf({p->state().playlist.medias[p->state().playlist.index]}), QStringLiteral("X"));
        // And the items after it are where the player thinks they are.
        testsupport::waitFor(p->jump(3));
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "path"), fixtureOf('C'), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(p->state().playlist.index, 3, kTimeout);
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    void listFileIsPrivateAndGone_data()
    {
        QTest::addColumn<QString>("awkward"); // a file name that cannot sit on a line; empty: none
        QTest::addColumn<int>("rounds");      // the fixtures A, B, C this many times over
        QTest::addColumn<int>("lists");       // list files expected
        // Whether the allocator is asked to give back what the list files'
        // making freed, once the queue is in.
        QTest::addColumn<bool>("released");
        QTest::newRow("whole queue in one list") << QString() << 1 << 1 << false;
        QTest::newRow("item by item") << QStringLiteral("line\nbreak.wav") << 1 << 0 << false;
        // libmpv holds its lock while it takes a list in: a long queue goes
        // in slices of at most 2,000 addresses, in order.
        QTest::newRow("a long queue in slices") << QString() << 1401 << 3 << true;
    }
    void listFileIsPrivateAndGone()
    {
        QFETCH(QString, awkward);
        QFETCH(int, rounds);
        QFETCH(int, lists);
        QFETCH(bool, released);
        QList<Media> medias;
        for (int round = 0; round < rounds; ++round)
            medias << mediasOf(QStringLiteral("ABC"));
        QString path;
        if (!awkward.isEmpty()) {
            path = copyFixture('D', awkward);
            QVERIFY(!path.isEmpty());
            medias << Media(path);
        }
        auto cleanup = qScopeGuard([&] {
            if (!path.isEmpty())
                QFile::remove(path);
        });
        TestPlayer p;
        // No help from the creation mask: the file must be made private itself.
        const mode_t mask = ::umask(0);
        auto restoreMask = qScopeGuard([mask] { ::umask(mask); });

        ListFileSpy spy(m_tmp.path());
        QVERIFY(spy.present().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!platform::FreedMemoryRelease::pending(), kTimeout);
        const int releases = platform::FreedMemoryRelease::releases();
        testsupport::waitFor(p->open(Playlist{medias, 0}, false));
        QVERIFY2(spy.present().isEmpty(), qPrintable(spy.present().join(',')));
        QCOMPARE(spy.seen.size(), lists);
        QByteArray expected;
        for (const QString &address : sanitized(medias))
            expected += address.toUtf8() + '\n';
        qsizetype lines = 0;
        for (const ListFileSpy::Seen &seen : std::as_const(spy.seen)) {
            QCOMPARE(seen.mode, mode_t(0600));
            QVERIFY(seen.content.count('\n') <= 2000);
            lines += seen.content.count('\n');
            if (lists == 1)
                QCOMPARE(seen.content, expected);
            else
                QVERIFY(expected.contains(seen.content));
        }
        QCOMPARE(lines, awkward.isEmpty() ? medias.size() : 0);
        QTRY_COMPARE_WITH_TIMEOUT(mpvPlaylist(*p), sanitized(medias), kTimeout);
        if (released)
            QTRY_COMPARE_WITH_TIMEOUT(platform::FreedMemoryRelease::releases(), releases + 1, kTimeout);
        else
            QVERIFY(!platform::FreedMemoryRelease::pending() && platform::FreedMemoryRelease::releases() == releases);
    }

    // A long queue: libmpv holds its first items, up to some past the
    // current one, and is given more as the queue goes on; each operation
    // leaves what it holds the start of the player's queue.
    void longQueueGoesToLibmpvInPart_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("held");    // items libmpv holds at the end
        QTest::addColumn<int>("current"); // the current item then; -1: not checked
        // Ten items; in whole up to 4, 3 ahead, more when 2 or fewer remain.
        using L = QStringList;
        QTest::newRow("open at the start") << L{"open 0"} << 4 << 0;
        QTest::newRow("open further on") << L{"open 5"} << 9 << 5;
        QTest::newRow("jump past the held items") << L{"open 0", "jump 8"} << 10 << 8;
        QTest::newRow("next near the last held item") << L{"open 1", "next", "next"} << 7 << 3;
        QTest::newRow("remove past the held items") << L{"open 0", "remove 7"} << 4 << 0;
        QTest::newRow("remove a held item") << L{"open 0", "remove 2"} << 3 << 0;
        QTest::newRow("remove near the last held item") << L{"open 0", "jump 1", "remove 2", "remove 2"} << 5 << 1;
        QTest::newRow("move in from past the held items") << L{"open 0", "move 8 1"} << 9 << 0;
        QTest::newRow("move out past the held items") << L{"open 0", "move 1 9"} << 10 << 0;
        QTest::newRow("move the current item out") << L{"open 0", "move 0 10"} << 10 << 9;
        QTest::newRow("add to a queue held in part") << L{"open 0", "add", "addAll"} << 4 << 0;
        QTest::newRow("add once all is held") << L{"open 0", "jump 9", "add", "addAll"} << 13 << 9;
        QTest::newRow("round from the first item") << L{"open 0", "loop", "previous"} << 10 << 9;
        QTest::newRow("shuffle and back") << L{"open 0", "shuffle", "unshuffle"} << 10 << -1;
    }
    void longQueueGoesToLibmpvInPart()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, held);
        QFETCH(int, current);
        const ScopedQueueWindow window({.whole = 4, .ahead = 3, .margin = 2});
        TestPlayer p;
        const QList<Media> queue = mediasOf(QStringLiteral("ABCDEFABCD"));
        for (const QString &step : std::as_const(steps)) {
            const QStringList w = step.split(QLatin1Char(' '));
            const int a = w.size() > 1 ? w[1].toInt() : 0, b = w.size() > 2 ? w[2].toInt() : 0;
            if (w[0] == QLatin1String("open"))
                testsupport::waitFor(p->open(Playlist{queue, a}, false));
            else if (w[0] == QLatin1String("jump"))
                testsupport::waitFor(p->jump(a));
            else if (w[0] == QLatin1String("remove"))
                testsupport::waitFor(p->remove(a));
            else if (w[0] == QLatin1String("move"))
                testsupport::waitFor(p->move(a, b));
            else if (w[0] == QLatin1String("add"))
                testsupport::waitFor(p->add(mediasOf(QStringLiteral("F")).first()));
            else if (w[0] == QLatin1String("addAll"))
                testsupport::waitFor(p->addAll(mediasOf(QStringLiteral("EF"))));
            else if (w[0] == QLatin1String("loop"))
                testsupport::waitFor(p->setPlaylistMode(PlaylistMode::loop));
            else if (w[0] == QLatin1String("next"))
                testsupport::waitFor(p->next());
            else if (w[0] == QLatin1String("previous"))
                testsupport::waitFor(p->previous());
            else if (w[0] == QLatin1String("shuffle") || w[0] == QLatin1String("unshuffle"))
                testsupport::waitFor(p->setShuffle(w[0] == QLatin1String("shuffle")));
            else
                QFAIL(qPrintable(step));
            testsupport::waitFor(p->pause());
            // Whatever the step, libmpv's items are the queue's first ones.
            const QStringList mpv = mpvPlaylist(*p);
            QCOMPARE(mpv, sanitized(p->medias()).mid(0, mpv.size()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-count").toInt(), held, kTimeout);
        QCOMPARE(p->loadedCount(), qsizetype(held));
        QCOMPARE(mpvPlaylist(*p), sanitized(p->medias()).mid(0, held));
        if (current >= 0) {
            QTRY_COMPARE_WITH_TIMEOUT(p->state().playlist.index, current, kTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-pos").toInt(), current, kTimeout);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-pos").toInt(), p->state().playlist.index, kTimeout);
        }
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    // Played through, a queue held in part is given to libmpv on the way:
    // every item plays, and the end comes after the last one.
    void longQueuePlaysThrough()
    {
        const ScopedQueueWindow window({.whole = 2, .ahead = 1, .margin = 1});
        TestPlayer p;
        PlayThrough played(*p);
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("AAAAA")), 0}));
        QCOMPARE(p->loadedCount(), qsizetype(2));
        // (libmpv also reports the end of each item on its way.)
        QTRY_VERIFY_WITH_TIMEOUT(played.endedAt(4), kTimeout * 2);
        QVERIFY2(!p->state().playing, qPrintable(played.reports.join(", ")));
        QCOMPARE(played.indexes, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(mpvPlaylist(*p), sanitized(p->medias()));
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    void failedCreationFailsOperations()
    {
        // libmpv refuses a parameter that its null audio output does not
        // have while the player applies its options.
        qputenv("SONARELL_MPV_AO", "null:no-such-parameter=1");
        auto restore = qScopeGuard([] { qputenv("SONARELL_MPV_AO", "null"); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NativePlayer creation: .*null:no-such-parameter=1")));

        // Operations asked for before creation ends wait for it, then fail.
        auto guard = testsupport::waitFor(NativePlayer::lock().lock());
        NativePlayer player;
        const QList<std::function<QCoro::Task<>()>> operations{
            [&] { return player.open(Media(fixtureOf('A'))); },
            [&] { return player.play(); },
            [&] { return player.setVolume(50); },
            [&] { return player.setProperty(QStringLiteral("volume"), QStringLiteral("10")); },
            [&] { return player.setProperty(QStringLiteral("volume"), QStringLiteral("10"), false); },
            [&] { return player.observeProperty(QStringLiteral("metadata"), [](QString) -> QCoro::Task<> { co_return; }); },
            [&] { return player.command({QStringLiteral("stop")}); },
            [&] { return player.dispose(); },
        };
        QList<std::shared_ptr<Outcome>> early;
        for (const auto &operation : operations) {
            auto outcome = std::make_shared<Outcome>();
            platform::runDetached(record(operation(), outcome), QStringLiteral("test"));
            early << outcome;
        }
        QTest::qWait(20);
        for (const auto &outcome : std::as_const(early))
            QVERIFY(!outcome->done); // waiting for creation
        guard.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(early.cbegin(), early.cend(), [](const auto &o) { return o->done; }), kTimeout);
        for (qsizetype i = 0; i < early.size(); ++i)
            QVERIFY2(early[i]->error.contains(QStringLiteral("refused the option ao=null:no-such-parameter=1")),
                     qPrintable(QStringLiteral("operation %1: %2").arg(i).arg(early[i]->error)));
        QVERIFY(!player.handle());

        // Operations asked for afterwards fail as well, without waiting.
        for (qsizetype i = 0; i < operations.size(); ++i) {
            auto outcome = std::make_shared<Outcome>();
            platform::runDetached(record(operations[i](), outcome), QStringLiteral("test"));
            QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kTimeout);
            QVERIFY2(outcome->error.contains(QStringLiteral("refused the option ao=null:no-such-parameter=1")),
                     qPrintable(QStringLiteral("operation %1: %2").arg(i).arg(outcome->error)));
        }
        // The lock is free again for other players.
        QVERIFY(!NativePlayer::lock().isLocked());
    }
};

QTEST_GUILESS_MAIN(TestNativePlayerEdges)
#include "tst_native_player_edges.moc"
