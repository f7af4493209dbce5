/*
 * Remembers scroll offsets by key, where the first lookup of a key also writes: it records the
 * fallback it was given, and countChanged follows a change in the number of keys, not a moved
 * offset.
 */
#include "layouts/src/utils/scroll_position_store.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <cmath>

namespace {

qreal finiteOffset(qreal offset)
{
    return std::isfinite(offset) ? offset : 0;
}

} // namespace

ScrollPositionStore::ScrollPositionStore(QObject *parent) : QObject(parent) {}

qreal ScrollPositionStore::position(const QString &key, qreal initialOffset)
{
    const auto found = m_positions.constFind(key);
    if (found != m_positions.constEnd())
        return *found;
    const qreal offset = finiteOffset(initialOffset);
    m_positions.insert(key, offset);
    emit countChanged();
    return offset;
}

void ScrollPositionStore::save(const QString &key, qreal offset)
{
    // Checked before the insert, after which the key would be present either way.
    const bool added = !m_positions.contains(key);
    m_positions.insert(key, finiteOffset(offset));
    if (added)
        emit countChanged();
}

void ScrollPositionStore::clear()
{
    if (m_positions.isEmpty())
        return;
    m_positions.clear();
    emit countChanged();
}

PageStorage &PageStorage::instance()
{
    static PageStorage *storage = new PageStorage;
    return *storage;
}

PageStorage *PageStorage::create(QQmlEngine *, QJSEngine *)
{
    PageStorage *storage = &instance();
    // An object returned by a singleton factory otherwise belongs to the engine, which would
    // delete it while instance() still hands it out.
    QJSEngine::setObjectOwnership(storage, QJSEngine::CppOwnership);
    return storage;
}
