#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <utility>

class QDBusArgument;

namespace mpris {

// A D-Bus dictionary of variants ("a{sv}") that keeps its entries in the
// order they were added; QVariantMap would sort them by key. A value may be
// another Dictionary.
struct Dictionary
{
    QList<std::pair<QString, QVariant>> entries;

    void insert(const QString &key, const QVariant &value) { entries.append({key, value}); }
    QStringList keys() const;
    // The value of key; an invalid variant when there is none.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    bool isEmpty() const { return entries.isEmpty(); }
    qsizetype size() const { return entries.size(); }

    bool operator==(const Dictionary &other) const;
};

// Registers Dictionary with the D-Bus type system, its signature worked out
// at once: call it on one thread before any thread sends a message that
// carries one. Safe to call often.
void registerDBusTypes();

} // namespace mpris

Q_DECLARE_METATYPE(mpris::Dictionary)

QDBusArgument &operator<<(QDBusArgument &argument, const mpris::Dictionary &dictionary);
const QDBusArgument &operator>>(const QDBusArgument &argument, mpris::Dictionary &dictionary);
