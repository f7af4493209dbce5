#pragma once

#include "app/api/http.h"
#include "app/models/lastfm_session.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace api {

// An error answer of Last.fm: its code and message.
class LastFmError : public std::runtime_error
{
public:
    LastFmError(int code, const QString &text);
    int code() const { return m_code; }

private:
    int m_code;
};

// A client of the Last.fm web service: signed form POSTs with JSON answers,
// the now-playing update, the scrobble and the token authentication that
// links an account (a token, the user's consent on Last.fm's page, then a
// session). While the API key or the shared secret is blank it sends
// nothing. The secret, the session key and the API key never appear in a
// log line or an error text.
class LastFmClient
{
public:
    using Parameters = QMap<QString, QString>;

    struct Options
    {
        // The settings LASTFM_API_KEY and LASTFM_API_SECRET.
        QString apiKey;
        QString apiSecret;
        QUrl serviceUrl = QUrl(QStringLiteral("https://ws.audioscrobbler.com/2.0/"));
        QUrl authorizationUrl = QUrl(QStringLiteral("https://www.last.fm/api/auth/"));
        std::chrono::milliseconds timeout = kTransferTimeout;
    };

    LastFmClient(QNetworkAccessManager *network, Options options);

    // Whether key and secret are both set.
    bool isConfigured() const;
    const Options &options() const { return m_options; }

    void setSession(LastfmSession session);
    void clearSession() { m_session.reset(); }
    const std::optional<LastfmSession> &session() const { return m_session; }
    // A session with a key: what the scrobbling calls need.
    bool hasSession() const { return m_session && !m_session->key.isEmpty(); }

    // "track.updateNowPlaying" and "track.scrobble" with the given
    // parameters, signed with the session. Throw LastFmError for an error
    // answer and HttpError for a failed transfer; without a configuration or
    // a session they throw std::logic_error and send nothing.
    QCoro::Task<> updateNowPlaying(Parameters parameters);
    QCoro::Task<> scrobble(Parameters parameters);

    // "auth.getToken": a token for the user to approve.
    QCoro::Task<QString> getToken();
    // Last.fm's page where the user approves the token.
    QUrl authorizationUrl(const QString &token) const;
    // "auth.getSession" of an approved token; the session becomes the
    // client's.
    QCoro::Task<LastfmSession> getSession(QString token);

    // api_sig: the MD5 (lower-case hex) of every parameter but "format" and
    // "callback", sorted by name, names and values concatenated, followed by
    // the secret.
    static QString signature(const Parameters &parameters, const QString &secret);

    // The texts of errors and log lines with every secret removed.
    const Redactor &redactor() const { return m_redactor; }

private:
    QCoro::Task<QJsonObject> call(QString method, Parameters parameters, bool withSession);

    QPointer<QNetworkAccessManager> m_network;
    Options m_options;
    std::optional<LastfmSession> m_session;
    Redactor m_redactor;
};

} // namespace api
