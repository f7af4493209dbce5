#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The now-playing background pictures: two that ship with the application and
// the pictures the user placed in "NowPlayingVisuals" of the configuration
// directory, read once at start-up. Only files a picture decoder can read are
// kept (a text file named "x.jpg" is not a picture).
//
// Published to QML as the singleton `NowPlayingVisualsNotifier` of module
// Sonarell.State.
class NowPlayingVisualsNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList assetVisuals READ assetVisuals CONSTANT FINAL)
    Q_PROPERTY(QStringList userVisuals READ userVisuals NOTIFY visualsChanged FINAL)
    Q_PROPERTY(QString directory READ directory NOTIFY visualsChanged FINAL)

public:
    static inline const QString kFolderName = QStringLiteral("NowPlayingVisuals");

    explicit NowPlayingVisualsNotifier(QObject *parent = nullptr) : QObject(parent) {}

    static NowPlayingVisualsNotifier &instance();
    static NowPlayingVisualsNotifier *create(QQmlEngine *, QJSEngine *);
    // Once per process: reads the folder inside configurationDirectory.
    static void ensureInitialized(const QString &configurationDirectory);

    // Sets the folder and lists its pictures (creating the folder when missing).
    void load(const QString &configurationDirectory);

    // "assets/visuals/0.webp", "assets/visuals/1.webp": pictures of the
    // program's resources, at ":/" + the name ("qrc:/" + the name in QML).
    QStringList assetVisuals() const;
    QStringList userVisuals() const { return m_userVisuals; }
    QString directory() const { return m_directory; }

signals:
    void visualsChanged();

private:
    QString m_directory;
    QStringList m_userVisuals;
};
