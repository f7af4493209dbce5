#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

// Strict readers for the application's JSON records: each throws
// std::invalid_argument naming the member that is missing or mistyped.
// Messages name members only, never their values.
namespace jsonreading {

QJsonValue require(const QJsonObject &json, QStringView key);
QString requireString(const QJsonObject &json, QStringView key);
QStringList requireStringList(const QJsonObject &json, QStringView key);
bool requireBool(const QJsonObject &json, QStringView key);
// Any JSON number; throws when the member is not a number or not finite.
double requireNumber(const QJsonObject &json, QStringView key);
// A whole number given as a JSON integer (a real is refused).
qint64 requireInteger(const QJsonObject &json, QStringView key);
QJsonObject requireObject(const QJsonObject &json, QStringView key);
QJsonArray requireArray(const QJsonObject &json, QStringView key);

// Truncates a finite number toward zero; throws std::invalid_argument when it
// does not fit a 64-bit integer.
qint64 truncateToInt64(double value, QStringView what);

} // namespace jsonreading
