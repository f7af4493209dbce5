#include "mpris/mpris_dictionary.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace mpris {

QStringList Dictionary::keys() const
{
    QStringList keys;
    keys.reserve(entries.size());
    for (const auto &[key, value] : entries)
        keys << key;
    return keys;
}

QVariant Dictionary::value(const QString &key) const
{
    for (const auto &[k, v] : entries) {
        if (k == key)
            return v;
    }
    return {};
}

bool Dictionary::contains(const QString &key) const
{
    for (const auto &[k, v] : entries) {
        if (k == key)
            return true;
    }
    return false;
}

bool Dictionary::operator==(const Dictionary &other) const
{
    return entries == other.entries;
}

void registerDBusTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Dictionary>();
        // Qt works out a registered type's D-Bus signature on its first use
        // and stores it then; two threads doing that at once (the thread
        // that answers property reads and the one that announces changes,
        // both within milliseconds of the start) can leave one of them with
        // text the other has just replaced, and libdbus aborts the process
        // on the message it builds. Worked out here, on the registering
        // thread, before any message carries the type.
        QDBusMetaType::typeToSignature(QMetaType::fromType<Dictionary>());
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace mpris

QDBusArgument &operator<<(QDBusArgument &argument, const mpris::Dictionary &dictionary)
{
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    for (const auto &[key, value] : dictionary.entries) {
        argument.beginMapEntry();
        argument << key << QDBusVariant(value);
        argument.endMapEntry();
    }
    argument.endMap();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, mpris::Dictionary &dictionary)
{
    dictionary.entries.clear();
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        dictionary.entries.append({key, value.variant()});
    }
    argument.endMap();
    return argument;
}
