#pragma once

#include "mpris/mpris_event_handler.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

// The object exported at "/org/mpris/MediaPlayer2": answers the method calls
// of "org.mpris.MediaPlayer2" and "org.mpris.MediaPlayer2.Player", the
// property Get, Set and GetAll of both, and supplies their introspection.
// Keeps the value of every property; a Set never changes a stored value by
// itself (the application applies the request and then sets the value).
//
// A request whose callback waits is answered when the callback ends: an
// empty reply, or "org.freedesktop.DBus.Error.Failed" with a short text when
// it failed. Other requests may be handled meanwhile.
//
// The object may live on a thread of its own (the service puts it there):
// property reads and introspection are then answered on that thread, from
// the stored values, however busy the thread that made the object is; the
// callbacks always run on the thread that made the object. The stored values
// may be set from that thread while the other reads them.
class MediaPlayer2 : public QDBusVirtualObject
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView kPath{"/org/mpris/MediaPlayer2"};
    static constexpr QLatin1StringView kRootInterface{"org.mpris.MediaPlayer2"};
    static constexpr QLatin1StringView kPlayerInterface{"org.mpris.MediaPlayer2.Player"};

    struct Property
    {
        QLatin1StringView interface;
        QLatin1StringView name;
        QLatin1StringView signature;
        bool writable = false;
    };
    // Every property, root interface first, each interface in GetAll order.
    static const QList<Property> &properties();
    static const QStringList &supportedUriSchemes();
    static const QStringList &supportedMimeTypes();

    explicit MediaPlayer2(QObject *parent = nullptr);
    ~MediaPlayer2() override;

    // Where change signals go; none before, and after clearConnection().
    void setConnection(const QDBusConnection &connection);
    void clearConnection();
    void setEventHandler(MPRISEventHandler handler);

    // The stored value of a property; invalid for an unknown one.
    QVariant value(QLatin1StringView name) const;
    // Stores a new value; when it differs and announce is set, emits
    // PropertiesChanged with the property's interface and only this
    // property. Returns whether it differed.
    bool setValue(QLatin1StringView name, const QVariant &value, bool announce = true);
    // Emits the signal Seeked of the player interface.
    void emitSeeked(std::chrono::microseconds position);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    const Property *findProperty(const QString &interface, const QString &name) const;
    bool handleProperties(const QDBusMessage &message, const QDBusConnection &connection);
    void handleCall(const QDBusMessage &message, const QDBusConnection &connection, const QString &interface);
    // Waits for work, then answers the call.
    void answerLater(const QDBusMessage &message, const QDBusConnection &connection,
                     std::function<QCoro::Task<>()> work);
    static void reply(const QDBusConnection &connection, const QDBusMessage &reply, const QDBusMessage &call);
    static void replyError(const QDBusConnection &connection, const QDBusMessage &call, const QString &name);
    QVariant storedValue(const QString &name) const;
    MPRISEventHandler handlerCopy() const;

    // Guards the values and the handler.
    mutable QMutex m_lock;
    QHash<QString, QVariant> m_values;
    MPRISEventHandler m_handler;
    // Lives on the thread that made the object: the callbacks run there.
    std::unique_ptr<QObject> m_home;
    std::optional<QDBusConnection> m_connection;
};
