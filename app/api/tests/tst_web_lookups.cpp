// The lyrics and artist-picture look-ups against local fake servers on
// 127.0.0.1: the exact requests, the replies that count, and every way a
// transfer can fail.

#include "app/api/artist_image_get.h"
#include "app/api/lyrics_get.h"
#include "app/api/tests/fakes.h"
#include "testing/wait_for.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using fakes::HttpRequest;
using fakes::HttpResponse;
using fakes::HttpServer;
using LyricList = QList<Lyric>;
using OptionalLyrics = std::optional<QList<Lyric>>;

namespace {

// Given to each client that should work; the tests expect it unchanged in the x-api-key header.
const QString kKey = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Answers every connection with fixed raw bytes and closes it.
class RawServer : public QObject
{
public:
    // Read when a request arrives, so a test sets it after construction but before it starts the
    // look-up.
    QByteArray answer;

    // Starts listening at once, on a free port picked by the system. The request is not parsed:
    // whatever arrives is answered with the same bytes, which lets a test send a reply that
    // contradicts its own headers.
    RawServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    socket->readAll();
                    socket->write(answer);
                    // Closes only after the bytes written above have been sent, so the client
                    // receives the whole answer and then the end of the connection.
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Encodes a small red image in memory, giving the tests a picture that really decodes.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns a marker when the file cannot be opened, so that a missing file differs from an empty
// one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Lets the type be a column of a test data table, where values are stored by their meta type.
Q_DECLARE_METATYPE(OptionalLyrics)

class TestWebLookups : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

    // The address is passed as host and port without a scheme. The scheme is set to http
    // separately, because the fake servers speak plain HTTP.
    api::WebServiceClient client(const QString &hostPort, std::chrono::milliseconds timeout = 15s)
    {
        return api::WebServiceClient(&m_network, {hostPort, kKey, QStringLiteral("http"), timeout});
    }

    // Runs one complete look-up and waits for its result. The client and the LyricsGet are locals,
    // which is enough because the wait ends before they are destroyed.
    OptionalLyrics lyrics(const QString &hostPort, const QString &query, std::optional<qint64> duration,
                          std::chrono::milliseconds timeout = 15s)
    {
        api::WebServiceClient webService = client(hostPort, timeout);
        api::LyricsGet get(webService);
        return testsupport::waitFor(get.call(query, duration));
    }

private slots:
    void request_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("with duration") << "Song Artist" << std::optional<qint64>(215000)
                                       << QByteArray("/functions/v1/lyrics-get?query=Song+Artist&duration=215000");
        // Without a duration the parameter is left out altogether, not sent as zero.
        QTest::newRow("without duration") << "Song" << std::optional<qint64>()
                                          << QByteArray("/functions/v1/lyrics-get?query=Song");
        // A space becomes "+", so a real plus sign has to become %2B. "&" and "#" would otherwise
        // split the query or cut it off, and "é" is sent as its two UTF-8 bytes, %C3%A9.
        QTest::newRow("form encoding") << "AC/DC & Co + 1 = é?#" << std::optional<qint64>(5)
                                       << QByteArray("/functions/v1/lyrics-get?query=AC%2FDC+%26+Co+%2B+1+%3D+%C3%A9%3F%23&duration=5");
    }
    void request()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QByteArray, path);
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{200, R"([{"timestamp": 1000, "text": "a"}])"}; };
        QCOMPARE(lyrics(server.hostPort(), query, duration), OptionalLyrics(LyricList{{1000, "a"}}));
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(server.requests.size(), 1);
        const HttpRequest &request = server.requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.headers.value("x-api-key"), kKey.toUtf8());
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // The port belongs to the Host header, as the server does not listen on the default one.
        QCOMPARE(request.headers.value("host"), server.hostPort().toUtf8());
        QVERIFY(request.body.isEmpty());
    }

    // The expected values keep two outcomes apart: an empty list means the service answered with
    // no lines, an empty optional means there was no usable answer.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<OptionalLyrics>("expected");
        // The lines stay in the order of the array, 2000 before 1000, and are not sorted by time.
        // The fraction is cut off: 1000.9 gives 1000, where rounding would give 1001.
        QTest::newRow("lines in array order") << 200 << QByteArray(R"([{"timestamp": 2000, "text": "b"}, {"timestamp": 1000.9, "text": "a"}])")
                                              << OptionalLyrics(LyricList{{2000, "b"}, {1000, "a"}});
        QTest::newRow("empty array") << 200 << QByteArray("[]") << OptionalLyrics(LyricList{});
        QTest::newRow("object") << 200 << QByteArray(R"({"error": "nothing"})") << OptionalLyrics();
        // The body alone would be a valid list of lyrics, so this row fails through its status
        // only.
        QTest::newRow("404 with an array") << 404 << QByteArray(R"([{"timestamp": 1, "text": "a"}])") << OptionalLyrics();
        QTest::newRow("500") << 500 << QByteArray("[]") << OptionalLyrics();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << OptionalLyrics();
        // The byte 0xff never occurs in valid UTF-8. The reply is refused as a whole instead of
        // being shown with a replacement character.
        QTest::newRow("not UTF-8") << 200 << QByteArray("[{\"timestamp\": 1, \"text\": \"\xff\"}]") << OptionalLyrics();
        // A number written as a string is not converted, and the unsuitable element makes the
        // whole reply fail.
        QTest::newRow("element of another kind") << 200 << QByteArray(R"([{"timestamp": "1", "text": "a"}])") << OptionalLyrics();
        // 1e300 is a valid JSON number but far beyond a 64-bit integer, so it has to be caught
        // before the conversion.
        QTest::newRow("time stamp out of range") << 200 << QByteArray(R"([{"timestamp": 1e300, "text": "a"}])") << OptionalLyrics();
        // Two bytes over the limit: the brackets plus kMaximumReplySize spaces. It is a valid
        // empty array, so without the size check the result would be an empty list instead of
        // none.
        QTest::newRow("too large") << 200 << ("[" + QByteArray(api::kMaximumReplySize, ' ') + "]") << OptionalLyrics();
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(OptionalLyrics, expected);
        HttpServer server;
        server.handler = [&](const HttpRequest &) { return HttpResponse{status, body}; };
        QCOMPARE(lyrics(server.hostPort(), "q", 1), expected);
    }

    // Both look-ups against a port where nobody listens: the lyrics give no result, and the
    // picture is to be asked for later without a file being created.
    void refusedConnection()
    {
        quint16 port = 0;
        {
            // Listening briefly yields a port number that was free. The server is destroyed at the
            // end of this block, so later connections to the port are refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        QCOMPARE(lyrics(QStringLiteral("127.0.0.1:%1").arg(port), "q", 1), OptionalLyrics());
        api::WebServiceClient webService = client(QStringLiteral("127.0.0.1:%1").arg(port));
        QTemporaryDir dir;
        const QString file = dir.filePath("a.jpg");
        QCOMPARE(testsupport::waitFor(api::ArtistImageGet(webService).call("Someone", file)),
                 api::ArtistImageGet::Result::tryLater);
        QVERIFY(!QFileInfo::exists(file));
    }

    // A look-up that cannot reach the service is an expected condition: one
    // warning line, no stack trace above debug level. A reply that cannot
    // be read is not: its error comes with the trace.
    void failedLookupLogsOneLine_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<bool>("trace");
        QTest::newRow("no connection") << false << 1 << false;
        QTest::newRow("unreadable reply") << true << 1 << true;
    }
    void failedLookupLogsOneLine()
    {
        QFETCH(bool, reachable);
        QFETCH(int, warnings);
        QFETCH(bool, trace);
        HttpServer server;
        // Valid JSON with status 200, but an object where a list is expected: the service is
        // reached and its reply still cannot be used.
        server.handler = [](const HttpRequest &) { return HttpResponse{200, QByteArray("{\"not\": \"a list\"}")}; };
        quint16 port = 0;
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        const QString address = reachable ? server.hostPort() : QStringLiteral("127.0.0.1:%1").arg(port);
        // The message handler is a plain function pointer, so its lambda cannot capture a local
        // variable; a static one needs no capture. It outlives the data row, hence the clear()
        // that follows.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            // Debug and info messages are dropped, so a stack trace logged at debug level does not
            // count below.
            if (type != QtDebugMsg && type != QtInfoMsg)
                lines << text;
        });
        const OptionalLyrics got = lyrics(address, "q", 1);
        // Restored before the first comparison, because a failing QCOMPARE returns from the
        // function and would leave the handler in place for the following tests.
        qInstallMessageHandler(previous);
        QCOMPARE(got, OptionalLyrics());
        QStringList lookups;
        for (const QString &line : std::as_const(lines)) {
            // Other code may log warnings during the transfer too; only the messages that name the
            // look-up are counted.
            if (line.contains(QStringLiteral("LyricsGet")))
                lookups << line;
        }
        QCOMPARE(lookups.size(), warnings);
        QCOMPARE(lookups.join(u'\n').contains(QStringLiteral("Stack trace")), trace);
    }

    // The header announces 100 bytes, but two arrive before the connection closes. Those two are a
    // valid empty array, so the result is right only if the short transfer itself is noticed.
    void truncatedBody()
    {
        RawServer server;
        server.answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n[]";
        QCOMPARE(lyrics(server.hostPort(), "q", 1), OptionalLyrics());
    }

    // A server that never answers is given up after the time-out.
    void silentServer()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{.hang = true}; };
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(lyrics(server.hostPort(), "q", 1, 300ms), OptionalLyrics());
        // A generous bound for slow machines, yet below the default of 15 s, so it also shows that
        // the 300 ms given here took effect.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(server.requests.size(), 1);
    }

    // A redirect to another origin (here another port) is not followed, and
    // the key never reaches the other server.
    void redirectToAnotherOrigin()
    {
        HttpServer other;
        // If the redirect were followed, this reply would give an empty list, which differs from
        // the empty optional expected below.
        other.handler = [](const HttpRequest &) { return HttpResponse{200, "[]"}; };
        HttpServer server;
        server.handler = [&](const HttpRequest &) {
            return HttpResponse{302, "", "text/plain", {{"Location", other.url("/functions/v1/lyrics-get").toEncoded()}}};
        };
        QCOMPARE(lyrics(server.hostPort(), "q", 1), OptionalLyrics());
        QCOMPARE(server.requests.size(), 1);
        // Gives a stray request to the other server time to arrive before its list is examined.
        QTest::qWait(100);
        // Comes before the count, so that a leaked key is reported as such and not merely as one
        // request too many.
        for (const HttpRequest &request : std::as_const(other.requests))
            QVERIFY(!request.headers.contains("x-api-key"));
        QCOMPARE(other.requests.size(), 0);
    }

    // Within the same host and port the redirect is followed: the first request gets the 302, the
    // second fetches /moved, and its lyrics are the result.
    void redirectWithinTheOrigin()
    {
        HttpServer server;
        server.handler = [&](const HttpRequest &request) {
            if (request.path.startsWith("/moved"))
                return HttpResponse{200, R"([{"timestamp": 5, "text": "moved"}])"};
            return HttpResponse{302, "", "text/plain", {{"Location", server.url("/moved").toEncoded()}}};
        };
        QCOMPARE(lyrics(server.hostPort(), "q", 1), OptionalLyrics(LyricList{{5, "moved"}}));
        QCOMPARE(server.requests.size(), 2);
    }

    // A key of blanks only, or a host that carries a scheme and a path, turns the client off. The
    // look-up then still finishes, with no result. The request count concerns the client without a
    // key, the one given this server's address.
    void clientOff()
    {
        HttpServer server;
        api::WebServiceClient noKey(&m_network, {server.hostPort(), QStringLiteral(" "), QStringLiteral("http")});
        QCOMPARE(testsupport::waitFor(api::LyricsGet(noKey).call("q", 1)), OptionalLyrics());
        api::WebServiceClient badHost(&m_network, {QStringLiteral("http://127.0.0.1/x"), kKey, QStringLiteral("http")});
        QCOMPARE(testsupport::waitFor(api::LyricsGet(badHost).call("q", 1)), OptionalLyrics());
        QCOMPARE(server.requests.size(), 0);
    }

    // Every error status comes with a valid picture, so the status alone has to decide. Only 404
    // means that the artist has no picture.
    void artistImage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<api::ArtistImageGet::Result>("expected");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("picture") << 200 << png() << api::ArtistImageGet::Result::found << true;
        QTest::newRow("404") << 404 << png() << api::ArtistImageGet::Result::notFound << false;
        // A refused key, a rate limit or an outage says nothing about the
        // artist: asked again later.
        QTest::newRow("401") << 401 << png() << api::ArtistImageGet::Result::tryLater << false;
        QTest::newRow("403") << 403 << png() << api::ArtistImageGet::Result::tryLater << false;
        QTest::newRow("429") << 429 << png() << api::ArtistImageGet::Result::tryLater << false;
        QTest::newRow("500") << 500 << png() << api::ArtistImageGet::Result::tryLater << false;
        QTest::newRow("503") << 503 << png() << api::ArtistImageGet::Result::tryLater << false;
        // Status 200 is not enough: content that is no picture must not replace the file, and it
        // does not count as notFound either.
        QTest::newRow("not a picture") << 200 << QByteArray("<html>") << api::ArtistImageGet::Result::tryLater << false;
        QTest::newRow("empty body") << 200 << QByteArray() << api::ArtistImageGet::Result::tryLater << false;
    }
    void artistImage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(api::ArtistImageGet::Result, expected);
        QFETCH(bool, replaced);
        HttpServer server;
        server.handler = [&](const HttpRequest &) { return HttpResponse{status, body, "image/png"}; };
        QTemporaryDir dir;
        const QString file = dir.filePath("artist.png");
        // An older file is put in place first, so the test can tell a replaced file from one left
        // alone.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        api::WebServiceClient webService = client(server.hostPort());
        QCOMPARE(testsupport::waitFor(api::ArtistImageGet(webService).call("Some One", file)), expected);
        QCOMPARE(readAll(file), replaced ? body : QByteArray("old"));
        // Hidden files are counted too, so a temporary file left next to the picture would make
        // this fail.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // value(0) gives an empty request when none arrived, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QCOMPARE(server.requests.value(0).path, QByteArray("/functions/v1/artist-image-get?query=Some+One"));
        QCOMPARE(server.requests.value(0).headers.value("x-api-key"), kKey.toUtf8());
    }

    // A picture that breaks off leaves nothing behind, not even a part.
    void artistImageTruncated()
    {
        const QByteArray picture = png();
        RawServer server;
        // Announces twice the size of the picture and sends it once. The bytes received decode as
        // a whole picture, so decoding alone would not reveal that the transfer broke off.
        server.answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                        + QByteArray::number(picture.size() * 2) + "\r\n\r\n" + picture;
        QTemporaryDir dir;
        const QString file = dir.filePath("artist.png");
        api::WebServiceClient webService = client(server.hostPort());
        QCOMPARE(testsupport::waitFor(api::ArtistImageGet(webService).call("a", file)),
                 api::ArtistImageGet::Result::tryLater);
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

// Supplies main() with an application object, which the signals of the sockets and the network
// manager need for their event loop. The class has Q_OBJECT inside a .cpp file, so the moc output
// is included after it.
QTEST_MAIN(TestWebLookups)
#include "tst_web_lookups.moc"
