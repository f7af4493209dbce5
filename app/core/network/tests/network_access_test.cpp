// Proxies from the environment: which variable serves which address, the
// no_proxy exemptions, and a real request going through a local proxy.

#include "app/core/network/network_access.h"
#include "app/core/network/proxy_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using Variables = QHash<QString, QString>;
Q_DECLARE_METATYPE(QNetworkProxy::ProxyType)

class NetworkAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void proxyRules_data()
    {
        QTest::addColumn<Variables>("environment");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QNetworkProxy::ProxyType>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");

        const auto none = QNetworkProxy::NoProxy;
        const auto http = QNetworkProxy::HttpProxy;
        QTest::newRow("nothing set") << Variables{} << "http://a.org/" << none << "" << 0 << "";
        QTest::newRow("http_proxy for http") << Variables{{"http_proxy", "proxy:3128"}} << "http://a.org/" << http << "proxy" << 3128 << "";
        QTest::newRow("http_proxy not for https") << Variables{{"http_proxy", "proxy:3128"}} << "https://a.org/" << none << "" << 0 << "";
        QTest::newRow("https_proxy for https") << Variables{{"https_proxy", "http://secure:8443/"}} << "https://a.org/x" << http << "secure" << 8443 << "";
        QTest::newRow("upper case") << Variables{{"HTTP_PROXY", "upper:1"}} << "http://a.org/" << http << "upper" << 1 << "";
        QTest::newRow("lower case wins") << Variables{{"HTTP_PROXY", "upper:1"}, {"http_proxy", "lower:2"}} << "http://a.org/" << http << "lower" << 2 << "";
        QTest::newRow("default port") << Variables{{"http_proxy", "proxy"}} << "http://a.org/" << http << "proxy" << 1080 << "";
        QTest::newRow("credentials") << Variables{{"http_proxy", "http://me:secret@proxy:8080"}} << "http://a.org/" << http << "proxy" << 8080 << "me";
        QTest::newRow("socks") << Variables{{"https_proxy", "socks5://s:1081"}} << "https://a.org/" << QNetworkProxy::Socks5Proxy << "s" << 1081 << "";
        QTest::newRow("no_proxy host") << Variables{{"http_proxy", "p:1"}, {"no_proxy", "a.org"}} << "http://a.org/" << none << "" << 0 << "";
        QTest::newRow("no_proxy subdomain") << Variables{{"http_proxy", "p:1"}, {"no_proxy", "localhost, a.org"}} << "http://www.a.org/" << none << "" << 0 << "";
        QTest::newRow("no_proxy leading dot") << Variables{{"http_proxy", "p:1"}, {"no_proxy", ".a.org"}} << "http://www.a.org/" << none << "" << 0 << "";
        QTest::newRow("no_proxy not a suffix of a word") << Variables{{"http_proxy", "p:1"}, {"no_proxy", "a.org"}} << "http://bada.org/" << http << "p" << 1 << "";
        QTest::newRow("NO_PROXY upper case") << Variables{{"http_proxy", "p:1"}, {"NO_PROXY", "a.org"}} << "http://a.org/" << none << "" << 0 << "";
        QTest::newRow("no_proxy star") << Variables{{"https_proxy", "p:1"}, {"no_proxy", "*"}} << "https://z.net/" << none << "" << 0 << "";
        QTest::newRow("no_proxy IPv6") << Variables{{"http_proxy", "p:1"}, {"no_proxy", "[::1]"}} << "http://[::1]:8080/" << none << "" << 0 << "";
        QTest::newRow("blank setting") << Variables{{"http_proxy", "  "}} << "http://a.org/" << none << "" << 0 << "";
        QTest::newRow("file address") << Variables{{"http_proxy", "p:1"}} << "file:///tmp/x" << none << "" << 0 << "";
    }

    void proxyRules()
    {
        QFETCH(Variables, environment);
        QFETCH(QString, url);
        QFETCH(QNetworkProxy::ProxyType, type);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        EnvironmentProxyFactory factory([environment](const char *name) {
            return environment.value(QString::fromLatin1(name));
        });
        const QNetworkProxy proxy = factory.proxyFor(QUrl(url));
        QCOMPARE(proxy.type(), type);
        if (type != QNetworkProxy::NoProxy) {
            QCOMPARE(proxy.hostName(), host);
            QCOMPARE(int(proxy.port()), port);
            QCOMPARE(proxy.user(), user);
        }
    }

    // A client of the factory sends its request to the proxy the environment
    // names, in the absolute form a proxy expects.
    void requestGoesThroughProxy()
    {
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        qputenv("http_proxy", QByteArray("127.0.0.1:") + QByteArray::number(proxy.serverPort()));
        qunsetenv("HTTP_PROXY");
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");

        NetworkAccessManagerFactory::install();
        QNetworkAccessManager *manager = NetworkAccessManagerFactory::make(this);
        QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(QStringLiteral("http://music.example.invalid/a?b=1"))));

        QVERIFY(proxy.waitForNewConnection(5000) || QTest::qWaitFor([&] { return proxy.hasPendingConnections(); }, 5000));
        QTcpSocket *socket = proxy.nextPendingConnection();
        QVERIFY(QTest::qWaitFor([&] { return socket->canReadLine(); }, 5000));
        const QByteArray requestLine = socket->readLine();
        QCOMPARE(requestLine, QByteArray("GET http://music.example.invalid/a?b=1 HTTP/1.1\r\n"));
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->readAll(), QByteArray("ok"));
        qunsetenv("http_proxy");
    }

    // Redirects may not lead from https to http.
    void clientSettings()
    {
        QNetworkAccessManager *manager = NetworkAccessManagerFactory::make(this);
        QCOMPARE(manager->redirectPolicy(), QNetworkRequest::NoLessSafeRedirectPolicy);
    }
};

QTEST_GUILESS_MAIN(NetworkAccessTest)
#include "network_access_test.moc"
