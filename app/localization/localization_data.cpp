#include "app/localization/localization_data.h"

#include <stdexcept>

namespace {

QString requireText(const QJsonObject &json, const QString &member) {
    const auto it = json.constFind(member);
    if (it == json.constEnd()) {
        throw std::invalid_argument(
            QStringLiteral("language entry has no \"%1\"").arg(member).toStdString());
    }
    if (!it->isString()) {
        throw std::invalid_argument(
            QStringLiteral("language entry member \"%1\" is not a text").arg(member).toStdString());
    }
    return it->toString();
}

} // namespace

LocalizationData LocalizationData::fromJson(const QJsonObject &json) {
    return LocalizationData{
        .code = requireText(json, QStringLiteral("code")),
        .name = requireText(json, QStringLiteral("name")),
        .country = requireText(json, QStringLiteral("country")),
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
    return qHashMulti(seed, QByteArrayView("LocalizationData"), data.code, data.name, data.country);
}
