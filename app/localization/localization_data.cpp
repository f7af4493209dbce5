/*
 * Converts a language descriptor to and from JSON, writes it as text and hashes it, with its three
 * members taken over unchanged.
 */
#include "app/localization/localization_data.h"

#include "platform/json.h"

LocalizationData LocalizationData::fromJson(const QJsonObject &json) {
    return LocalizationData{
        .code = platform::json::requireString(json, u"code"),
        .name = platform::json::requireString(json, u"name"),
        .country = platform::json::requireString(json, u"country"),
    };
}

QJsonObject LocalizationData::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), code},
        {QStringLiteral("name"), name},
        {QStringLiteral("country"), country},
    };
}

QString LocalizationData::toString() const {
    return QStringLiteral("LocalizationData(code: ") + code + QStringLiteral(", name: ") + name +
           QStringLiteral(", country: ") + country + QLatin1Char(')');
}

size_t qHash(const LocalizationData &data, size_t seed) noexcept {
    // Hashes the same members that operator== compares, so equal descriptors get equal hashes; the
    // duplicate check in Localization::values() relies on that through its QSet.
    return qHashMulti(seed, QByteArrayView("LocalizationData"), data.code, data.name, data.country);
}
