#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// Scroll positions keyed by text. A view asks for the position of its key on
// every build: the first request records the initial offset it gives (later
// initial offsets are ignored), and the view saves its live offset back, so it
// keeps its place across rebuilds. A view owns one store for its own
// scrollers; positions die with it.
class ScrollPositionStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    explicit ScrollPositionStore(QObject *parent = nullptr);

    // The offset stored under the key; on the first request for the key the
    // given initial offset, which is stored. A non-finite offset counts as 0.
    Q_INVOKABLE qreal position(const QString &key, qreal initialOffset = 0);
    // Stores the live offset of the key's scroller.
    Q_INVOKABLE void save(const QString &key, qreal offset);
    Q_INVOKABLE bool contains(const QString &key) const { return m_positions.contains(key); }
    // Forgets every position.
    Q_INVOKABLE void clear();

    int count() const { return int(m_positions.size()); }

signals:
    void countChanged();

private:
    QHash<QString, qreal> m_positions;
};

// The page storage, the QML singleton `PageStorage`: positions of views given
// a storage key, kept while the application runs so that a view built again
// elsewhere in the page (after a tab switch, say) starts where the last one
// with that key was left. Positions stay in memory only.
class PageStorage : public ScrollPositionStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PageStorage &instance();
    static PageStorage *create(QQmlEngine *, QJSEngine *);

private:
    PageStorage() = default;
};
