#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One language the application offers: "en_US", "English", "United States".
// The code names the language's table file and is the language part in lower
// case and the country part in upper case, joined by "_".
struct LocalizationData {
    Q_GADGET
    QML_VALUE_TYPE(localizationData)
    Q_PROPERTY(QString code MEMBER code FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString country MEMBER country FINAL)

public:
    QString code;
    QString name;
    QString country;

    // Reads {"code": ..., "name": ..., "country": ...}. Throws
    // platform::JsonReadError (a std::invalid_argument) when a member is missing
    // or is not a text.
    static LocalizationData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // "LocalizationData(code: en_US, name: English, country: United States)"
    QString toString() const;

    friend bool operator==(const LocalizationData &, const LocalizationData &) = default;
};

size_t qHash(const LocalizationData &data, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(LocalizationData)
