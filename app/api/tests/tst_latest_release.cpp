// The update check's request against a local fake release service: the
// version comparison, the exact request, and every reply that gives no
// release (a missing field, an error status, a stall, a body too large).

#include "app/api/latest_release_get.h"
#include "app/api/tests/fakes.h"
#include "testing/wait_for.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace std::chrono_literals;
using fakes::HttpRequest;
using fakes::HttpResponse;
using fakes::HttpServer;

namespace {

// Builds the compact JSON body of a release. The name is derived from the tag, so "v0.4.0" gives
// "Release v0.4.0", the text fetchesTheLatestRelease() compares.
QByteArray releaseJson(const QString &tag)
{
    return QJsonDocument(QJsonObject{{"tag_name", tag}, {"name", "Release " + tag}, {"body", "* fixed"}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class LatestReleaseTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

    // Points the request at the fake server's root address, so the path seen by the server is
    // added by LatestReleaseGet itself. The network manager is shared by all tests of the class.
    // The default time-out is long; only the stall test shortens it.
    api::LatestReleaseGet get(const HttpServer &server, std::chrono::milliseconds timeout = 15000ms)
    {
        return api::LatestReleaseGet(&m_network, {server.url(QStringLiteral("/")), timeout});
    }

private slots:
    // Each tag is compared with the fixed version v0.3.22 in versions().
    void versions_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "v0.3.22" << false;
        QTest::newRow("older") << "v0.3.21" << false;
        QTest::newRow("older major") << "v0.2.99" << false;
        QTest::newRow("patch") << "v0.3.23" << true;
        // Parts are compared from the left: 4 against 3 decides here, before the absent third part
        // matters.
        QTest::newRow("minor, short") << "v0.4" << true;
        QTest::newRow("major") << "v1.0.0" << true;
        QTest::newRow("one more part") << "v0.3.22.1" << true;
        QTest::newRow("same with a zero part") << "v0.3.22.0" << false;
        QTest::newRow("leading zeros") << "v0.3.0022" << false;
        // The last part does not fit into 64 bits. It must still compare as larger than 22, not
        // fail to convert or wrap round.
        QTest::newRow("huge number") << "v0.3.99999999999999999999999" << true;
        // From here on the tags are malformed. They count as not newer even where their digits
        // would be higher, as in 0.4.0 against 0.3.22.
        QTest::newRow("no v") << "0.4.0" << false;
        QTest::newRow("pre-release") << "v0.4.0-beta" << false;
        QTest::newRow("letters") << "vX" << false;
        QTest::newRow("empty part") << "v0..4" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only v") << "v" << false;
        QTest::newRow("sign") << "v+1.0" << false;
    }
    void versions()
    {
        QFETCH(QString, tag);
        QFETCH(bool, newer);
        QCOMPARE(api::isNewerVersion(tag, QStringLiteral("v0.3.22")), newer);
    }

    // fromJson() gives back an equal release, or nothing at all: an absent field or one of the
    // wrong type must not turn into an empty string.
    void releaseJsonRoundTrip()
    {
        const api::GithubRelease release{QStringLiteral("v1.0.0"), QStringLiteral("One"), QStringLiteral("**notes**")};
        QCOMPARE(api::GithubRelease::fromJson(release.toJson()), std::optional(release));
        QJsonObject missing = release.toJson();
        missing.remove(QStringLiteral("body"));
        QVERIFY(!api::GithubRelease::fromJson(missing));
        QJsonObject number = release.toJson();
        number.insert(QStringLiteral("name"), 3);
        QVERIFY(!api::GithubRelease::fromJson(number));
    }

    // One GET of the fixed path, without extra headers or query.
    void fetchesTheLatestRelease()
    {
        HttpServer server;
        server.handler = [](const HttpRequest &) { return HttpResponse{200, releaseJson(QStringLiteral("v0.4.0"))}; };
        const std::optional<api::GithubRelease> release = testsupport::waitFor(get(server).call());
        // Has to come before the accesses below, since QVERIFY leaves the test when there is no
        // release to dereference.
        QVERIFY(release);
        QCOMPARE(release->tagName, QStringLiteral("v0.4.0"));
        QCOMPARE(release->name, QStringLiteral("Release v0.4.0"));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].method, QByteArray("GET"));
        QCOMPARE(server.requests[0].path, QByteArray("/repos/sonarell/sonarell/releases/latest"));
    }

    // Without an address the request is disabled, yet call() still has to finish, with an empty
    // result, so that a caller waiting on it is not left hanging.
    void noAddressNoRequest()
    {
        api::LatestReleaseGet off(&m_network, {});
        QVERIFY(!off.isEnabled());
        QVERIFY(!testsupport::waitFor(off.call()));
    }

    void repliesWithoutARelease_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("missing body") << 200 << QByteArray(R"({"tag_name":"v1.0.0","name":"One"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("array") << 200 << QByteArray("[]");
        // The body is a complete release, so only the status can cause the refusal.
        QTest::newRow("not found") << 404 << releaseJson(QStringLiteral("v1.0.0"));
        QTest::newRow("server error") << 500 << QByteArray("{}");
        // Leading spaces are legal in JSON and a complete release follows them, so nothing but the
        // size can make this reply fail.
        QTest::newRow("5 MB") << 200 << QByteArray(5 * 1024 * 1024, ' ') + releaseJson(QStringLiteral("v1.0.0"));
    }
    void repliesWithoutARelease()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpServer server;
        server.handler = [status, body](const HttpRequest &) { return HttpResponse{status, body}; };
        QVERIFY(!testsupport::waitFor(get(server).call()));
        // Exactly one request shows that the reply was really fetched and that a failure is not
        // retried at once.
        QCOMPARE(server.requests.size(), 1);
    }

    // A reply that stalls, or trickles for ever, is given up at the time-out.
    void stalledReplyGivesUp_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("no answer") << false;
        QTest::newRow("a byte every 100 ms") << true;
    }
    void stalledReplyGivesUp()
    {
        QFETCH(bool, trickle);
        HttpServer server;
        server.handler = [trickle](const HttpRequest &) {
            HttpResponse response;
            // The row picks one of two stalls. With a byte every 100 ms, a 500 ms limit on silence
            // alone would never expire; the limit has to cover the whole transfer.
            response.hang = !trickle;
            response.trickle = trickle;
            return response;
        };
        QVERIFY(!testsupport::waitFor(get(server, 500ms).call()));
    }
};

QTEST_GUILESS_MAIN(LatestReleaseTest)
#include "tst_latest_release.moc"
