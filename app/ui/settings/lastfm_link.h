#pragma once

#include "app/models/lastfm_session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class Configuration;
class QJSEngine;
class QQmlEngine;

namespace api {
class LastFmClient;
}

// Links and unlinks the user's Last.fm account for the Last.fm settings
// section. Linking is Last.fm's desktop flow: a token from "auth.getToken",
// the user approves it on Last.fm's page in the browser, and
// "auth.getSession" with that token is asked every few seconds until the
// approval has arrived (at most 5 minutes, cancellable). Nothing listens for
// a call back, so no other program or page can hand in a token. The session
// is stored in LASTFM_SESSION, and the media player's Last.fm client holds
// it. A failure or the time-out ends the linking with a message; the stored
// session stays as it was. Published to QML as the singleton LastfmLink.
class LastfmLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The client has a session with a key.
    Q_PROPERTY(bool linked READ linked NOTIFY changed FINAL)
    // The linked account's name, "~" when it has none.
    Q_PROPERTY(QString userName READ userName NOTIFY changed FINAL)
    // A link is waiting for the user's approval.
    Q_PROPERTY(bool linking READ linking NOTIFY linkingChanged FINAL)

public:
    struct Dependencies
    {
        // The media player's Last.fm client (null: none, linking is refused).
        std::function<api::LastFmClient *()> client;
        // The settings store (null: Configuration::instance()).
        Configuration *configuration = nullptr;
        // Time between two session requests, and the longest wait.
        std::chrono::milliseconds pollInterval{3000};
        std::chrono::milliseconds timeout{300000};
    };

    static LastfmLink &instance();
    static LastfmLink *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit LastfmLink(QObject *parent);
    ~LastfmLink() override;

    // The defaults reach the running media player's client.
    void setDependencies(Dependencies dependencies);

    bool linked() const;
    QString userName() const;
    bool linking() const { return m_linking; }

    // The whole link: true when an account was linked. Shows a message when
    // it fails or times out, none when cancelled.
    QCoro::Task<bool> link();
    // The unlink after the user confirmed it: the client forgets the
    // session and the empty session is stored. True when done.
    QCoro::Task<bool> unlink(bool ask = true);

    // QML's forms: the section's tap links or (after a confirmation)
    // unlinks.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void requestLink();
    Q_INVOKABLE void requestUnlink();
    // Stops a link that waits; nothing is stored.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void linkingChanged();
    // A link or unlink failed; the text was shown to the user.
    void failed(const QString &message);

private:
    api::LastFmClient *client() const;
    Configuration *configuration() const;
    void setLinking(bool value);
    QCoro::Task<> fail(QString text);

    Dependencies m_dependencies;
    bool m_linking = false;
    // Each link has its own number; a cancelled one finds it changed.
    quint64 m_attempt = 0;
    QTimer m_wait;
};
