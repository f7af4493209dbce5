#include "app/core/network/network_access.h"

#include "app/core/network/proxy_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QQmlEngine>

namespace {

NetworkAccessManagerFactory &sharedFactory()
{
    static NetworkAccessManagerFactory factory;
    return factory;
}

} // namespace

QNetworkAccessManager *NetworkAccessManagerFactory::create(QObject *parent)
{
    install();
    auto *manager = new QNetworkAccessManager(parent);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(true);
    return manager;
}

void NetworkAccessManagerFactory::install()
{
    static const bool installed = [] {
        // The process keeps the factory; Qt deletes the one replaced.
        QNetworkProxyFactory::setApplicationProxyFactory(new EnvironmentProxyFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void NetworkAccessManagerFactory::installOn(QQmlEngine &engine)
{
    install();
    engine.setNetworkAccessManagerFactory(&sharedFactory());
}

QNetworkAccessManager *NetworkAccessManagerFactory::make(QObject *parent)
{
    return sharedFactory().create(parent);
}
