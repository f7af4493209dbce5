#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The version of this build and the project's own addresses, as the build
// was configured (each empty when not given; a view shows no link for an
// empty address). Published to QML as the singleton ProjectDetails.
class ProjectDetails : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT FINAL)
    Q_PROPERTY(QString repositoryUrl READ repositoryUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString licenseUrl READ licenseUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString privacyUrl READ privacyUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString developerName READ developerName NOTIFY changed FINAL)
    Q_PROPERTY(QString developerGithubUrl READ developerGithubUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString developerXUrl READ developerXUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString translationUrl READ translationUrl NOTIFY changed FINAL)

public:
    struct Links
    {
        QString repositoryUrl;
        QString licenseUrl;
        QString privacyUrl;
        QString developerName;
        QString developerGithubUrl;
        QString developerXUrl;
        QString translationUrl;
    };
    // The addresses this build was configured with.
    static Links buildLinks();
    // The built-in version, "v" and the project's version.
    static QString builtInVersion();

    static ProjectDetails &instance();
    static ProjectDetails *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit ProjectDetails(QObject *parent);

    // Other addresses (tests).
    void setLinks(Links links);

    QString version() const { return builtInVersion(); }
    QString repositoryUrl() const { return m_links.repositoryUrl; }
    QString licenseUrl() const { return m_links.licenseUrl; }
    QString privacyUrl() const { return m_links.privacyUrl; }
    QString developerName() const { return m_links.developerName; }
    QString developerGithubUrl() const { return m_links.developerGithubUrl; }
    QString developerXUrl() const { return m_links.developerXUrl; }
    QString translationUrl() const { return m_links.translationUrl; }

signals:
    void changed();

private:
    Links m_links;
};
