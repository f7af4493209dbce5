#pragma once

#include <QHash>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>

#include <functional>

// Chooses each request's proxy from the environment, the way command-line
// tools do: "http_proxy" for http addresses, "https_proxy" for https ones,
// each also read in upper case (the lower-case one wins), and no proxy for a
// host that "no_proxy" (or "NO_PROXY") names. A proxy without a port gets
// 1080; a "user:password@" part becomes the proxy's credentials.
class EnvironmentProxyFactory : public QNetworkProxyFactory
{
public:
    using Environment = std::function<QString(const char *name)>;

    // Reads the process environment at each query.
    EnvironmentProxyFactory();
    // Reads the given environment (tests).
    explicit EnvironmentProxyFactory(Environment environment);

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query = QNetworkProxyQuery()) override;

    // The proxy for one address; NoProxy for direct connections.
    QNetworkProxy proxyFor(const QUrl &url) const;

    // Whether "no_proxy" exempts the host: an entry matches the host itself
    // and its subdomains ("example.com" and ".example.com" both match
    // "a.example.com", not "badexample.com"); "*" matches every host; an
    // IPv6 entry may be written in brackets.
    static bool exempt(const QString &host, const QString &noProxy);

private:
    QString variable(const char *lower, const char *upper) const;

    Environment m_environment;
};
