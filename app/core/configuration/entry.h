#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace configuration {

// Type codes of the entries table: the column that holds a row's value.
namespace EntryType {
constexpr qint64 boolean = 0;
constexpr qint64 integer = 1;
constexpr qint64 double_ = 2;
constexpr qint64 string = 3;
constexpr qint64 json = 4;
} // namespace EntryType

// One row of the entries table.
struct Entry
{
    QString key;
    qint64 type = 0;
    std::optional<bool> booleanValue;
    std::optional<qint64> integerValue;
    std::optional<double> doubleValue;
    std::optional<QString> stringValue;
    std::optional<QString> jsonValue; // a JSON document as text

    bool operator==(const Entry &) const = default;

    // "Entry(key: ..., type: ..., booleanValue: ..., ...)"; absent values print
    // as null. Diagnostics only: it shows stored values, so it is never logged
    // for rows that may hold keys.
    QString toString() const;
    // {"key", "type", "booleanValue", "integerValue", "doubleValue",
    //  "stringValue", "jsonValue"}; absent values are null.
    QJsonObject toJson() const;
};

size_t qHash(const Entry &entry, size_t seed = 0) noexcept;

// A rejected argument: name() is the argument's name, what() the reason.
class ArgumentError : public std::invalid_argument
{
public:
    ArgumentError(QString name, const QString &message)
        : std::invalid_argument(message.toStdString()), m_name(std::move(name))
    {
    }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

} // namespace configuration
