#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Configuration;
class QJSEngine;
class QQmlEngine;

// What the language and miscellaneous settings sections read and change:
// the interface language (stored, loaded, then the settings page closes),
// the lyric files beside the tracks, the Discord presence, the lyrics in the
// notification (mobile) and the automatic update check. Published to QML as
// the singleton GeneralSettings; failures are printed and shown, never
// thrown into QML.
class GeneralSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed FINAL)
    Q_PROPERTY(QString languageCountry READ languageCountry NOTIFY changed FINAL)
    Q_PROPERTY(bool lrcFromDirectory READ lrcFromDirectory NOTIFY changed FINAL)
    Q_PROPERTY(bool discordRpc READ discordRpc NOTIFY changed FINAL)
    // Whether this build can show a Discord presence at all (it was given
    // an application id); without one the switch is not offered.
    Q_PROPERTY(bool discordAvailable READ discordAvailable CONSTANT FINAL)
    Q_PROPERTY(bool notificationLyrics READ notificationLyrics NOTIFY changed FINAL)

public:
    static GeneralSettings &instance();
    static GeneralSettings *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit GeneralSettings(QObject *parent);

    // Another store than the process's (tests); null: the instance.
    void setConfiguration(Configuration *configuration);
    // What closes the settings page after a language was chosen (default:
    // one pop of the router).
    void setClose(std::function<void()> close);

    QString languageName() const;
    QString languageCountry() const;
    bool lrcFromDirectory() const;
    bool discordRpc() const;
    static bool discordAvailable();
    bool notificationLyrics() const;

    // The language choice: the list of the language index, the current one
    // marked; a chosen one (also the current) is stored, loaded, and the
    // settings page closes. True when a language was chosen and loaded.
    QCoro::Task<bool> chooseLanguageTask();
    Q_INVOKABLE void chooseLanguage();
    Q_INVOKABLE void setLrcFromDirectory(bool value);
    Q_INVOKABLE void setDiscordRpc(bool value);
    Q_INVOKABLE void setNotificationLyrics(bool value);
    QCoro::Task<> store(QString key, bool value);

signals:
    void changed();
    void failed(const QString &message);

private:
    Configuration *configuration() const;
    void run(QCoro::Task<> task, const QString &context);

    Configuration *m_configuration = nullptr;
    std::function<void()> m_close;
};
