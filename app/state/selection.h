#pragma once

#include "medialibrary/src/models/track.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The tracks the user has selected in the library's tables and detail
// screens, in the order they were selected. Every write replaces the whole
// set and emits changed() exactly once; a write that changes nothing emits
// nothing. Published to QML as the singleton `Selection` of Sonarell.State.
class Selection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)
    Q_PROPERTY(QStringList uris READ uris NOTIFY changed FINAL)

public:
    // No default constructor: QML's singleton must be instance().
    explicit Selection(QObject *parent);

    static Selection &instance();
    static Selection *create(QQmlEngine *, QJSEngine *);

    const QList<medialibrary::Track> &tracks() const { return m_tracks; }
    int count() const { return int(m_tracks.size()); }
    bool empty() const { return m_tracks.isEmpty(); }
    QStringList uris() const;
    // O(1): whether a track of that location is selected.
    Q_INVOKABLE bool contains(const QString &uri) const { return m_index.contains(uri); }

    // Appends the track (nothing when one of its location is selected).
    void select(const medialibrary::Track &track);
    // Selects all the given tracks that are not selected yet, in order.
    void selectAll(const QList<medialibrary::Track> &tracks);
    Q_INVOKABLE void unselect(const QString &uri);
    // Replaces the whole selection.
    void set(const QList<medialibrary::Track> &tracks);
    Q_INVOKABLE void clear();
    // Drops every selected track for which exists() is false, in one write.
    void prune(const std::function<bool(const medialibrary::Track &)> &exists);

signals:
    void changed();

private:
    void assign(QList<medialibrary::Track> tracks);

    QList<medialibrary::Track> m_tracks;
    QHash<QString, qsizetype> m_index; // uri -> position
};
