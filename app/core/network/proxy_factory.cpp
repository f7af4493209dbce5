#include "app/core/network/proxy_factory.h"

#include <QUrl>

EnvironmentProxyFactory::EnvironmentProxyFactory()
    : EnvironmentProxyFactory([](const char *name) { return qEnvironmentVariable(name); })
{
}

EnvironmentProxyFactory::EnvironmentProxyFactory(Environment environment)
    : m_environment(std::move(environment))
{
}

QString EnvironmentProxyFactory::variable(const char *lower, const char *upper) const
{
    const QString value = m_environment(lower);
    return value.isNull() ? m_environment(upper) : value;
}

bool EnvironmentProxyFactory::exempt(const QString &host, const QString &noProxy)
{
    if (host.isEmpty())
        return false;
    const QString name = host.toLower();
    for (QString entry : noProxy.split(u',')) {
        entry = entry.trimmed().toLower();
        if (entry.isEmpty())
            continue;
        if (entry == QStringLiteral("*"))
            return true;
        if (entry.startsWith(u'[') && entry.endsWith(u']'))
            entry = entry.mid(1, entry.size() - 2);
        if (entry.startsWith(u'.'))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        if (name == entry || name.endsWith(u'.' + entry))
            return true;
    }
    return false;
}

QNetworkProxy EnvironmentProxyFactory::proxyFor(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    QString setting;
    if (scheme == QStringLiteral("http"))
        setting = variable("http_proxy", "HTTP_PROXY");
    else if (scheme == QStringLiteral("https"))
        setting = variable("https_proxy", "HTTPS_PROXY");
    setting = setting.trimmed();
    if (setting.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (exempt(url.host(), variable("no_proxy", "NO_PROXY")))
        return QNetworkProxy(QNetworkProxy::NoProxy);

    // "host:port", "http://user:pass@host:port/" and the like.
    const QUrl proxy = QUrl(setting.contains(QStringLiteral("://")) ? setting : QStringLiteral("http://") + setting);
    if (!proxy.isValid() || proxy.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QString proxyScheme = proxy.scheme().toLower();
    const QNetworkProxy::ProxyType type = proxyScheme.startsWith(QStringLiteral("socks"))
        ? QNetworkProxy::Socks5Proxy
        : QNetworkProxy::HttpProxy;
    QNetworkProxy result(type, proxy.host(), quint16(proxy.port(1080)));
    if (!proxy.userName().isEmpty()) {
        result.setUser(proxy.userName());
        result.setPassword(proxy.password());
    }
    return result;
}

QList<QNetworkProxy> EnvironmentProxyFactory::queryProxy(const QNetworkProxyQuery &query)
{
    return {proxyFor(query.url())};
}
