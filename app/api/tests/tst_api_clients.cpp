// The clients of outside services against local fakes: the web service and
// Last.fm on 127.0.0.1, Discord on its socket in a private runtime folder.

#include "app/api/activity_set.h"
#include "app/api/discord_ipc_client.h"
#include "app/api/lastfm_client.h"
#include "app/api/tests/fakes.h"
#include "app/api/tests/log_capture.h"
#include "app/api/web_service_client.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace fakes;
using namespace std::chrono;

namespace {

// The tests search error texts and log lines for these four values, so each has to be distinctive
// enough not to turn up there by chance.
const QString kApiKey = QStringLiteral("0b5c9d8e-6f1a-4c2b-9e3d-7a8f1b2c3d4e");
const QString kLastFmKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kLastFmSecret = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kSessionKey = QStringLiteral("d580d57f32848f5dcf574d1ce18d78b2");

// The signature as Last.fm computes it.
QString lastFmSignature(QMap<QString, QString> form, const QString &secret)
{
    // Computed apart from LastFmClient::signature(), so an error there cannot hide itself. QMap
    // iterates in the order of its keys, which gives the sorting: api_key "K" and method "m" are
    // hashed as "api_keyKmethodm" plus the secret.
    form.remove(QStringLiteral("format"));
    form.remove(QStringLiteral("api_sig"));
    QByteArray text;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        text += it.key().toUtf8() + it.value().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text + secret.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Runs a task and returns the text of its failure (empty when it succeeded).
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    // Only exceptions derived from std::exception are turned into text. One with an empty message
    // would look like success.
    try {
        testsupport::waitFor(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

} // namespace

// Each test makes its own fake servers and clients, while the network manager and the runtime
// folder are shared by all of them. A test must therefore leave no socket or file in that folder,
// since discordSocketsAreFound() expects to find none at its start.
class TestApiClients : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    QTemporaryDir m_runtime;

    // The braces fill the client's options by position: host, key, scheme, stall limit. The scheme
    // is "http" because the fake server speaks no TLS.
    api::WebServiceClient webService(const HttpServer &server, const QString &key = kApiKey,
                                     milliseconds timeout = api::kTransferTimeout)
    {
        return api::WebServiceClient(&m_network, {server.hostPort(), key, QStringLiteral("http"), timeout});
    }

    // Only the service address points to the fake. The authorization address keeps its default, as
    // the tests build it but never open it.
    api::LastFmClient lastFm(const HttpServer &server)
    {
        api::LastFmClient::Options options;
        options.apiKey = kLastFmKey;
        options.apiSecret = kLastFmSecret;
        options.serviceUrl = server.url(QStringLiteral("/2.0/"));
        return api::LastFmClient(&m_network, options);
    }

private slots:
    // Qt Test runs this once before the other slots, so the variable is in place when the first
    // Discord client looks for its socket.
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        // Owner-only access is what the XDG specification demands of a runtime folder.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    // --- The web service ---------------------------------------------------

    void baseUrl_data()
    {
        // Qt Test feeds these rows to baseUrl(), one run for each.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("host") << "api.example.org" << "https://api.example.org";
        QTest::newRow("host and port") << "api.example.org:8443" << "https://api.example.org:8443";
        QTest::newRow("address and port") << "127.0.0.1:9000" << "https://127.0.0.1:9000";
        QTest::newRow("IPv6") << "[::1]:9000" << "https://[::1]:9000";
        QTest::newRow("white space around") << "  api.example.org " << "https://api.example.org";
        QTest::newRow("blank") << "  " << "";
        // From here on each setting holds more than a host and a port or breaks their form; it has
        // to be refused as a whole, not trimmed to its usable part.
        QTest::newRow("scheme") << "http://api.example.org" << "";
        QTest::newRow("path") << "api.example.org/v1" << "";
        QTest::newRow("user info") << "user:pw@api.example.org" << "";
        QTest::newRow("query") << "api.example.org?x=1" << "";
        // Ports end at 65535.
        QTest::newRow("port out of range") << "api.example.org:70000" << "";
        QTest::newRow("inner space") << "api example.org" << "";
    }
    void baseUrl()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = api::WebServiceClient::baseUrl(setting);
        // A refused setting compares as an empty text, which matches the empty cells of the table.
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    void webServiceSendsTheKeyAndNeedsSuccess()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &request) {
            return request.path.startsWith("/fail") ? HttpResponse{503, "busy"} : HttpResponse{200, "done"};
        };
        api::WebServiceClient client = webService(server);
        QVERIFY(client.isEnabled());
        QCOMPARE(testsupport::waitFor(client.get(QStringLiteral("/ok"), QUrlQuery(QStringLiteral("q=a b")))),
                 QByteArray("done"));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].headers.value("x-api-key"), kApiKey.toUtf8());
        // The fake records the path undecoded, so the space shows in its encoded form.
        QCOMPARE(server.requests[0].path, QByteArray("/ok?q=a%20b"));

        // The fake did answer here, so the failure comes from the status alone, and its text has
        // to name that status.
        const QString failure = failureOf(client.get(QStringLiteral("/fail"), {}));
        QVERIFY2(failure.contains(QStringLiteral("503")), qPrintable(failure));
    }

    void webServiceIsOffWithoutKeyOrHost()
    {
        HttpServer server;
        // A key of nothing but spaces counts as missing.
        api::WebServiceClient noKey = webService(server, QStringLiteral("  "));
        QVERIFY(!noKey.isEnabled());
        QVERIFY(!failureOf(noKey.get(QStringLiteral("/x"), {})).isEmpty());
        api::WebServiceClient noHost(&m_network, {QString(), kApiKey, QStringLiteral("http")});
        QVERIFY(!noHost.isEnabled());
        QVERIFY(!failureOf(noHost.get(QStringLiteral("/x"), {})).isEmpty());
        // Gives a request that was started in spite of the refusal a chance to reach the server
        // before the count.
        QCoreApplication::processEvents();
        QCOMPARE(server.requests.size(), 0);
    }

    void webServiceFollowsRedirectsOnlyWithinItsOrigin()
    {
        // Both servers share scheme and address and differ only in the port, so this also checks
        // that the port is part of the origin.
        HttpServer other;
        HttpServer server;
        server.handler = [&other](const HttpRequest &request) {
            HttpResponse response{302, ""};
            // A relative target, resolved against the address just asked, leads back to the same
            // server, whose last branch then answers "landed".
            if (request.path == "/same")
                response.headers << qMakePair(QByteArray("Location"), QByteArray("/landed"));
            else if (request.path == "/other")
                response.headers << qMakePair(QByteArray("Location"), other.url(QStringLiteral("/stolen")).toEncoded());
            else
                response = HttpResponse{200, "landed"};
            return response;
        };
        api::WebServiceClient client = webService(server);
        QCOMPARE(testsupport::waitFor(client.get(QStringLiteral("/same"), {})), QByteArray("landed"));
        QVERIFY(!failureOf(client.get(QStringLiteral("/other"), {})).isEmpty());
        QCoreApplication::processEvents();
        // Checked besides the failure: a client that followed the redirect and failed later would
        // already have handed its key to the other server.
        QCOMPARE(other.requests.size(), 0);
    }

    void webServiceGivesUpOnAStalledTransfer()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{.hang = true}; };
        // The short limit keeps the test quick. The 10 s allowed below are wide on purpose, so
        // that a slow machine does not fail it.
        api::WebServiceClient client = webService(server, kApiKey, milliseconds(300));
        QElapsedTimer timer;
        timer.start();
        const QString failure = failureOf(client.get(QStringLiteral("/slow"), {}));
        QVERIFY(!failure.isEmpty());
        QVERIFY(timer.elapsed() < 10000);
    }

    // A reply whose bytes keep coming, each before the stall timer runs out,
    // still ends at the overall deadline.
    void webServiceGivesUpOnATricklingReply()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{.trickle = true}; };
        // The last two options are the stall limit and the overall limit. With a byte every 100 ms
        // the 1000 ms of the first never pass, so the 1500 ms of the second end the transfer, and
        // the message gives them as 1.5 s.
        api::WebServiceClient client(&m_network, {server.hostPort(), kApiKey, QStringLiteral("http"),
                                                  milliseconds(1000), milliseconds(1500)});
        const QString failure = failureOf(client.get(QStringLiteral("/trickle"), {}));
        QVERIFY2(failure.contains(QStringLiteral("no complete reply within 1.5 s")), qPrintable(failure));
        QVERIFY(!failure.contains(kApiKey));
    }

    void webServiceRefusesAHugeReply()
    {
        HttpServer server;
        // Ten bytes above the limit are enough: the size has to be refused, not the reply
        // shortened to fit.
        server.handler = [](const HttpRequest &) { return HttpResponse{200, QByteArray(api::kMaximumReplySize + 10, 'x')}; };
        api::WebServiceClient client = webService(server);
        const QString failure = failureOf(client.get(QStringLiteral("/big"), {}));
        QVERIFY2(failure.contains(QStringLiteral("larger")), qPrintable(failure));
    }

    // --- The cover upload --------------------------------------------------

    void activitySetSendsTheFormAndReadsTheKey_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("key"); // empty: none
        QTest::newRow("a key") << 200 << QByteArray("{\"cover\":\"mp:attachments/1/2/c.jpg\"}")
                               << "mp:attachments/1/2/c.jpg";
        QTest::newRow("another 2xx") << 201 << QByteArray("{\"cover\":\"k\"}") << "k";
        // The body is the same as in the row before, so only the status can make the difference.
        QTest::newRow("server error") << 500 << QByteArray("{\"cover\":\"k\"}") << "";
        QTest::newRow("garbage") << 200 << QByteArray("<html>") << "";
        QTest::newRow("not text") << 200 << QByteArray("{\"cover\":5}") << "";
        QTest::newRow("no cover") << 200 << QByteArray("{\"x\":\"k\"}") << "";
        // A key of white space is as good as none.
        QTest::newRow("blank") << 200 << QByteArray("{\"cover\":\" \"}") << "";
    }
    void activitySetSendsTheFormAndReadsTheKey()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, key);
        // Made before the client, so that everything logged from the client's construction on is
        // searched at the end.
        LogCapture log;
        HttpServer server;
        server.handler = [&](const HttpRequest &) { return HttpResponse{status, reply}; };
        api::WebServiceClient client = webService(server);
        api::ActivitySet activitySet(client);

        QTemporaryDir dir;
        // The name has no suffix, yet the uploaded part has to be declared as image/jpeg.
        const QString jpeg = dir.filePath(QStringLiteral("9f0e1d2c-aaaa-4bbb-8ccc-0123456789ab"));
        QFile file(jpeg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are not valid UTF-8, so a cover that passed through a text conversion would
        // arrive changed.
        file.write("\xff\xd8jpeg bytes\xff\xd9");
        // Closing writes the buffered bytes to disk before the upload reads the file.
        file.close();
        // The folder names the user; the checks below want only "Song.flac" to be sent and "alice"
        // nowhere in the body.
        const Playable playable{QStringLiteral("/home/alice/Music/Song.flac"), QStringLiteral("Song"),
                                {QStringLiteral("A")}, {QStringLiteral("Album")}};
        const std::optional<QString> answer =
            testsupport::waitFor(activitySet.call(QStringLiteral("device-1"), playable, jpeg));
        // No answer compares as an empty text, like the empty cells of the table.
        QCOMPARE(answer.value_or(QString()), key);

        // Holds for the failing rows too: an error answer does not lead to a second attempt.
        QCOMPARE(server.requests.size(), 1);
        const HttpRequest &request = server.requests[0];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/functions/v1/activity-set"));
        QCOMPARE(request.headers.value("x-api-key"), kApiKey.toUtf8());
        const auto parts = request.multipart();
        QCOMPARE(parts.value(QStringLiteral("device-id")).body, QByteArray("device-1"));
        const QJsonObject sent = QJsonDocument::fromJson(parts.value(QStringLiteral("playable")).body).object();
        QCOMPARE(sent.value(QStringLiteral("uri")).toString(), QStringLiteral("Song.flac"));
        QCOMPARE(sent.value(QStringLiteral("title")).toString(), QStringLiteral("Song"));
        QVERIFY(!request.body.contains("alice"));
        const auto cover = parts.value(QStringLiteral("cover"));
        QVERIFY(cover.headers.contains("image/jpeg"));
        QVERIFY(cover.headers.contains("filename=\"9f0e1d2c-aaaa-4bbb-8ccc-0123456789ab\""));
        QCOMPARE(cover.body, QByteArray("\xff\xd8jpeg bytes\xff\xd9"));
        QVERIFY2(!log.text().contains(kApiKey), qPrintable(log.text()));
    }

    void shareableAddresses_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("sent");
        // A local file is reduced to its name, whether given as a path or as an address; a network
        // address stays whole except for user name and password.
        QTest::newRow("path") << "/home/alice/Music/a b.mp3" << "a b.mp3";
        QTest::newRow("file address") << "file:///home/alice/x.ogg" << "x.ogg";
        QTest::newRow("network") << "https://radio.example/stream.mp3" << "https://radio.example/stream.mp3";
        QTest::newRow("network with user info") << "https://bob:pw@radio.example/s" << "https://radio.example/s";
    }
    void shareableAddresses()
    {
        QFETCH(QString, uri);
        QFETCH(QString, sent);
        QCOMPARE(api::ActivitySet::shareable(Playable{uri, {}, {}, {}}).uri, sent);
    }

    // --- Last.fm -----------------------------------------------------------

    void lastFmSignsItsCallsAndAuthenticates()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &request) {
            const auto form = request.form();
            // The fake checks the signature before it looks at the method, so each call that
            // succeeds below was signed correctly.
            if (form.value(QStringLiteral("api_sig")) != lastFmSignature(form, kLastFmSecret))
                return HttpResponse{403, "{\"error\":13,\"message\":\"Invalid method signature supplied\"}"};
            const QString method = form.value(QStringLiteral("method"));
            if (method == QLatin1String("auth.getToken"))
                return HttpResponse{200, "{\"token\":\"tok123\"}"};
            if (method == QLatin1String("auth.getSession"))
                return HttpResponse{200, "{\"session\":{\"name\":\"alice\",\"key\":\"" + kSessionKey.toUtf8() + "\",\"subscriber\":0}}"};
            return HttpResponse{200, "{\"nowplaying\":{}}"};
        };
        api::LastFmClient client = lastFm(server);
        QVERIFY(client.isConfigured());
        const QString token = testsupport::waitFor(client.getToken());
        QCOMPARE(token, QStringLiteral("tok123"));
        // Building the page's address sends nothing; the count of three requests further down
        // would show it otherwise.
        const QUrl consent = client.authorizationUrl(token);
        QCOMPARE(QUrlQuery(consent).queryItemValue(QStringLiteral("token")), token);
        QCOMPARE(QUrlQuery(consent).queryItemValue(QStringLiteral("api_key")), kLastFmKey);
        const LastfmSession session = testsupport::waitFor(client.getSession(token));
        QCOMPARE(session.name, QStringLiteral("alice"));
        QCOMPARE(session.key, kSessionKey);
        // No setSession() was called: getSession() has to store the session itself, and the next
        // call relies on it.
        QVERIFY(client.hasSession());

        // These values hold the characters that form encoding has to escape: a bare "&" would end
        // the value early, a bare "+" would arrive as a space, and "Ä" has to travel as UTF-8.
        testsupport::waitFor(client.updateNowPlaying({{QStringLiteral("artist"), QStringLiteral("Ä & B")},
                                                      {QStringLiteral("track"), QStringLiteral("x+y=z")}}));
        // One request each for the token, the session and the now-playing update.
        QCOMPARE(server.requests.size(), 3);
        const auto form = server.requests.last().form();
        QCOMPARE(form.value(QStringLiteral("method")), QStringLiteral("track.updateNowPlaying"));
        QCOMPARE(form.value(QStringLiteral("sk")), kSessionKey);
        QCOMPARE(form.value(QStringLiteral("artist")), QStringLiteral("Ä & B"));
        QCOMPARE(form.value(QStringLiteral("track")), QStringLiteral("x+y=z"));
        QCOMPARE(form.value(QStringLiteral("format")), QStringLiteral("json"));
        QCOMPARE(server.requests.last().headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void lastFmErrorsCarryTheirCodeAndNoSecret()
    {
        LogCapture log;
        HttpServer server;
        server.handler = [](const HttpRequest &request) {
            // A hostile answer that echoes what it was sent.
            const auto form = request.form();
            // The session key and the API key are sent with each scrobble, so the answer can
            // return them inside its message, from where they would reach the error text and the
            // log.
            const QByteArray echo = (form.value(QStringLiteral("sk")) + QLatin1Char(' ') + form.value(QStringLiteral("api_key"))).toUtf8();
            return HttpResponse{403, "{\"error\":9,\"message\":\"Invalid session key " + echo + "\"}"};
        };
        api::LastFmClient client = lastFm(server);
        client.setSession({QStringLiteral("alice"), kSessionKey});
        // Stays 0 when no LastFmError is thrown, and the comparison with 9 then fails.
        int code = 0;
        QString text;
        try {
            testsupport::waitFor(client.scrobble({{QStringLiteral("artist"), QStringLiteral("A")}}));
        } catch (const api::LastFmError &error) {
            code = error.code();
            text = QString::fromStdString(error.what());
        }
        QCOMPARE(code, 9);
        // The redaction has to leave the rest of the message readable.
        QVERIFY2(text.contains(QStringLiteral("Invalid session key")), qPrintable(text));
        for (const QString &secret : {kLastFmSecret, kSessionKey, kLastFmKey}) {
            QVERIFY2(!text.contains(secret), qPrintable(text));
            QVERIFY2(!log.text().contains(secret), qPrintable(log.text()));
        }
        QVERIFY(log.text().contains(QStringLiteral("track.scrobble"))); // the request was dumped, redacted
    }

    void lastFmSendsNothingWithoutCredentials_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("secret");
        QTest::newRow("no key") << "" << kLastFmSecret;
        // One space: a blank secret counts as missing.
        QTest::newRow("no secret") << kLastFmKey << " ";
    }
    void lastFmSendsNothingWithoutCredentials()
    {
        QFETCH(QString, key);
        QFETCH(QString, secret);
        HttpServer server;
        api::LastFmClient::Options options;
        options.apiKey = key;
        options.apiSecret = secret;
        options.serviceUrl = server.url();
        api::LastFmClient client(&m_network, options);
        // With a session in place, only the missing key or secret can be the reason for the
        // refusal.
        client.setSession({QStringLiteral("alice"), kSessionKey});
        QVERIFY(!client.isConfigured());
        QVERIFY(!failureOf(client.updateNowPlaying({})).isEmpty());
        // Needs no session, unlike the call before, so both kinds of call are covered.
        QVERIFY(!failureOf(client.getToken()).isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(server.requests.size(), 0);
    }

    // --- Discord -----------------------------------------------------------

    void discordHandshakeActivityAndClear()
    {
        // Declared before the client and so destroyed after it; the client never outlives its
        // peer.
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        QVERIFY(discord.isListening());
        api::DiscordIpcClient client(QStringLiteral("123456"));
        // The spy has to exist before the connection starts, or the signal could be missed.
        QSignalSpy ready(&client, &api::DiscordIpcClient::ready);
        client.connectToDiscord();
        QVERIFY(ready.wait(5000));
        QVERIFY(client.isConnected());
        QCOMPARE(discord.handshakes.size(), 1);
        QCOMPARE(discord.handshakes[0].value(QStringLiteral("client_id")).toString(), QStringLiteral("123456"));
        QCOMPARE(discord.handshakes[0].value(QStringLiteral("v")).toInt(), 1);

        testsupport::waitFor(client.setActivity(QJsonObject{{QStringLiteral("details"), QStringLiteral("Song")}}));
        QCOMPARE(discord.activities.size(), 1);
        QCOMPARE(discord.activities[0].toObject().value(QStringLiteral("details")).toString(), QStringLiteral("Song"));
        QCOMPARE(discord.pids[0], QCoreApplication::applicationPid());

        // Opcode 3 is a ping; the client has to send its payload back unchanged with opcode 4,
        // which the fake records as a pong.
        discord.sendToAll(DiscordServer::frame(3, "{\"ping\":1}"));
        QTRY_COMPARE(discord.pongs.size(), 1);
        QCOMPARE(discord.pongs[0], QByteArray("{\"ping\":1}"));

        // From here on the fake refuses each command, and the reason it gives has to reach the
        // caller's error text.
        discord.failCommands = true;
        QVERIFY(failureOf(client.setActivity(QJsonObject{})).contains(QStringLiteral("refused")));

        client.clearAndClose();
        // The client counts as closed at once, while the clearing command is still on its way;
        // hence the waiting comparisons that follow.
        QVERIFY(!client.isConnected());
        // Three commands: the song, the refused empty activity and the final clearing, recorded as
        // null.
        QTRY_COMPARE(discord.activities.size(), 3);
        QVERIFY(discord.activities.last().isNull());
        QTRY_COMPARE(discord.connectedClients(), 0);
    }

    void discordDropsBadFrames_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Announces 65537 bytes but sends two. The client has to give up on the header alone;
        // waiting for the rest would never end.
        QTest::newRow("above 64 KiB") << DiscordServer::frame(1, "{}", 64 * 1024 + 1);
        QTest::newRow("not JSON") << DiscordServer::frame(1, "\x01\x02garbage");
        // Valid JSON, but a message has to be an object.
        QTest::newRow("a JSON array") << DiscordServer::frame(1, "[1,2]");
        // Opcode 2 is the peer's own request to close.
        QTest::newRow("close") << DiscordServer::frame(2, "{\"code\":1000}");
    }
    void discordDropsBadFrames()
    {
        QFETCH(QByteArray, answer);
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        api::DiscordIpcClient client(QStringLiteral("123456"));
        QSignalSpy ready(&client, &api::DiscordIpcClient::ready);
        QSignalSpy gone(&client, &api::DiscordIpcClient::disconnected);
        client.connectToDiscord();
        QVERIFY(ready.wait(5000));
        // Takes the place of the answer to the next command, so the handshake has succeeded and
        // only this frame can end the connection.
        discord.rawAnswer = answer;
        QVERIFY(!failureOf(client.setActivity(QJsonObject{})).isEmpty());
        QVERIFY(!client.isConnected());
        // Exactly one signal, already sent when the task has failed; nothing is waited for here.
        QCOMPARE(gone.size(), 1);
        QTRY_COMPARE(discord.connectedClients(), 0);
    }

    void discordDropsAPeerThatDoesNotAnswer()
    {
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        discord.answerHandshake = false;
        api::DiscordIpcClient client(QStringLiteral("123456"));
        // Has to be set before connecting, so that it applies to this handshake; 200 ms keep the
        // test short.
        client.setHandshakeTimeout(milliseconds(200));
        QSignalSpy gone(&client, &api::DiscordIpcClient::disconnected);
        client.connectToDiscord();
        // The event loop has not run since the call, so the attempt has to be still open.
        QVERIFY(client.isConnecting());
        QVERIFY(gone.wait(5000));
        QVERIFY(!client.isConnecting());
        QVERIFY(!client.isConnected());
        // The handshake did arrive, so it was the silence of the peer and not a missing socket
        // that ended the attempt.
        QCOMPARE(discord.handshakes.size(), 1);
        QTRY_COMPARE(discord.connectedClients(), 0);
    }

    void discordSocketsAreFound_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("number");
        // The rows cover the three places searched and numbers from 0 to 9. An empty folder stands
        // for the runtime folder itself.
        QTest::newRow("runtime folder") << "" << 3;
        QTest::newRow("flatpak") << "app/com.discordapp.Discord" << 0;
        QTest::newRow("snap") << "snap.discord" << 9;
    }
    void discordSocketsAreFound()
    {
        QFETCH(QString, folder);
        QFETCH(int, number);
        // The server creates its socket file but not the folders above it.
        QDir(m_runtime.path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder);
        const QString path = QDir(m_runtime.path()).filePath(
            (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("discord-ipc-%1").arg(number));
        // Fails when an earlier test left a socket in the shared folder; without this check a
        // stray one could spoil the comparison below.
        QVERIFY(api::DiscordIpcClient::socketCandidates().isEmpty());
        {
            // The inner block ends the server, whose destructor removes the socket, so that only
            // the plain file is left for the last check.
            DiscordServer discord(path);
            QCOMPARE(api::DiscordIpcClient::socketCandidates(), QStringList{path});
            api::DiscordIpcClient client(QStringLiteral("1"));
            QSignalSpy ready(&client, &api::DiscordIpcClient::ready);
            client.connectToDiscord();
            QVERIFY(ready.wait(5000));
        }
        // A plain file of that name is no socket.
        QFile plain(m_runtime.filePath(QStringLiteral("discord-ipc-1")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(api::DiscordIpcClient::socketCandidates().isEmpty());
        // The folder serves the following tests too, so the file must not stay.
        QFile::remove(plain.fileName());
    }

    void discordWithoutSocketStaysIdle()
    {
        api::DiscordIpcClient client(QStringLiteral("1"));
        QSignalSpy gone(&client, &api::DiscordIpcClient::disconnected);
        client.connectToDiscord();
        // Read without running the event loop: with no socket to try, the signal has to come from
        // within connectToDiscord() itself.
        QCOMPARE(gone.size(), 1);
        QVERIFY(!client.isConnected());
        QVERIFY(!client.isConnecting());
        // A command without a connection has to fail instead of waiting for one.
        QVERIFY(!failureOf(client.setActivity(QJsonObject{})).isEmpty());
    }

    void discordNeedsARuntimeFolder()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        // The socket exists at its full path all the time, so the empty lists below can come only
        // from the variable.
        DiscordServer discord(m_runtime.filePath(QStringLiteral("discord-ipc-0")));
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(api::DiscordIpcClient::socketCandidates().isEmpty());
        // The XDG specification wants an absolute path; a relative one is treated like a missing
        // one.
        qputenv("XDG_RUNTIME_DIR", "relative/folder");
        QVERIFY(api::DiscordIpcClient::socketCandidates().isEmpty());
        // Restored for the tests that follow. Finding one candidate again proves that the socket
        // was there throughout.
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(api::DiscordIpcClient::socketCandidates().size(), 1);
    }
};

// The guiless main provides a QCoreApplication, enough for sockets and timers, so no display is
// needed. The .moc include below is required because a class with Q_OBJECT is defined in a source
// file.
QTEST_GUILESS_MAIN(TestApiClients)
#include "tst_api_clients.moc"
