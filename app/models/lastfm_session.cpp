#include "app/models/lastfm_session.h"

#include "app/models/json_reading.h"

QJsonObject LastfmSession::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("key"), key}};
}

LastfmSession LastfmSession::fromJson(const QJsonObject &json)
{
    return LastfmSession{jsonreading::requireString(json, u"name"), jsonreading::requireString(json, u"key")};
}

QString LastfmSession::toString() const
{
    return QStringLiteral("LastfmSession(name: %1, key: %2)")
        .arg(name, key.isEmpty() ? QString() : QStringLiteral("<hidden>"));
}
