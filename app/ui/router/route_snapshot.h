#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

// One visited location: its path, its query parameters and the in-memory
// argument pushed with it. Extras are compared by identity and kept alive by
// every snapshot that holds them.
struct RouteSnapshot
{
    QString path;
    QMap<QString, QString> queryParameters;
    QSharedPointer<QObject> extra;

    // Path and query as one location text, the query percent-encoded so any
    // value (a path with '&', '#', '%', '?', '+' or spaces) reads back intact.
    QString location() const;
    // "RouteSnapshot(path: ..., queryParameters: {...}, extra: ...)".
    QString toString() const;

    // Splits a location text into path and decoded query parameters. A
    // relative or empty text gives an empty path.
    static RouteSnapshot parse(const QString &location);
    // The path and query joined as location() does.
    static QString makeLocation(const QString &path, const QMap<QString, QString> &queryParameters);

    friend bool operator==(const RouteSnapshot &a, const RouteSnapshot &b)
    {
        return a.path == b.path && a.queryParameters == b.queryParameters && a.extra == b.extra;
    }
    friend bool operator!=(const RouteSnapshot &a, const RouteSnapshot &b) { return !(a == b); }
};

size_t qHash(const RouteSnapshot &snapshot, size_t seed = 0) noexcept;

namespace routeextras {

// The one shared handle of an extra object: the same object always yields
// the same handle, so snapshots holding it compare equal. The object is
// deleted once no handle is left; QML gets no say in its lifetime from then.
QSharedPointer<QObject> adopt(QObject *extra);

} // namespace routeextras
