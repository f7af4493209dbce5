#pragma once

#include <QQmlNetworkAccessManagerFactory>

class QNetworkAccessManager;
class QObject;
class QQmlEngine;

// The one way the process makes HTTP clients. Every client checks server
// certificates the standard way (an invalid or untrusted certificate fails
// the request), follows redirects only to the same or a safer scheme, and
// takes its proxy from the environment (EnvironmentProxyFactory). QML's
// engine makes its clients through the same factory.
class NetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;

    // Installs the environment proxy factory for the whole process; later
    // calls do nothing.
    static void install();
    // Makes QML's clients go through the factory.
    static void installOn(QQmlEngine &engine);
    // A client made by the factory.
    static QNetworkAccessManager *make(QObject *parent = nullptr);
};
