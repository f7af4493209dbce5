/*
 * Converts the account record to and from JSON and to a printable form that masks the key.
 */
#include "app/models/lastfm_session.h"

#include "platform/json.h"

QJsonObject LastfmSession::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("key"), key}};
}

LastfmSession LastfmSession::fromJson(const QJsonObject &json)
{
    return LastfmSession{platform::json::requireString(json, u"name"), platform::json::requireString(json, u"key")};
}

QString LastfmSession::toString() const
{
    // An empty key prints as nothing, so the output still tells whether one is set.
    return QStringLiteral("LastfmSession(name: %1, key: %2)")
        .arg(name, key.isEmpty() ? QString() : QStringLiteral("<hidden>"));
}
