/*
 * Keeps an ordered list of tracks, one per URI, and a hash from URI to position, behind one
 * process-wide object. Writers build a complete new list and hand it to assign(), which replaces
 * list and hash together and decides whether changed() is emitted. Lookups by URI rely on the two
 * matching.
 */
#include "app/state/selection.h"

#include <QQmlEngine>

Selection::Selection(QObject *parent)
    : QObject(parent)
{
}

Selection &Selection::instance()
{
    static Selection *selection = new Selection(nullptr);
    return *selection;
}

Selection *Selection::create(QQmlEngine *, QJSEngine *)
{
    Selection *selection = &instance();
    // Without this the QML engine could take ownership and delete an object that C++ callers still
    // reach through instance().
    QQmlEngine::setObjectOwnership(selection, QQmlEngine::CppOwnership);
    return selection;
}

QStringList Selection::uris() const
{
    QStringList result;
    result.reserve(m_tracks.size());
    for (const medialibrary::Track &track : m_tracks)
        result << track.uri();
    return result;
}

void Selection::assign(QList<medialibrary::Track> tracks)
{
    QHash<QString, qsizetype> index;
    QList<medialibrary::Track> unique;
    unique.reserve(tracks.size());
    for (medialibrary::Track &track : tracks) {
        // The first track with a given URI wins: a, b, a becomes a at 0 and b at 1.
        if (index.contains(track.uri()))
            continue;
        index.insert(track.uri(), unique.size());
        unique << std::move(track);
    }
    // Only the URIs and their order decide whether changed() is emitted.
    bool same = unique.size() == m_tracks.size();
    for (qsizetype i = 0; same && i < unique.size(); ++i)
        same = unique[i].uri() == m_tracks[i].uri();
    m_tracks = std::move(unique);
    m_index = std::move(index);
    if (!same)
        emit changed();
}

void Selection::select(const medialibrary::Track &track)
{
    if (contains(track.uri()))
        return;
    QList<medialibrary::Track> next = m_tracks;
    next << track;
    assign(std::move(next));
}

void Selection::selectAll(const QList<medialibrary::Track> &tracks)
{
    QList<medialibrary::Track> next = m_tracks;
    next << tracks;
    assign(std::move(next));
}

void Selection::unselect(const QString &uri)
{
    if (!contains(uri))
        return;
    QList<medialibrary::Track> next = m_tracks;
    // Later tracks move down one place, so assign() rebuilds the positions.
    next.removeAt(m_index.value(uri));
    assign(std::move(next));
}

void Selection::set(const QList<medialibrary::Track> &tracks)
{
    assign(tracks);
}

void Selection::clear()
{
    assign({});
}

void Selection::prune(const std::function<bool(const medialibrary::Track &)> &exists)
{
    QList<medialibrary::Track> kept;
    for (const medialibrary::Track &track : std::as_const(m_tracks)) {
        if (exists(track))
            kept << track;
    }
    // Pruning keeps the order and only removes, so equal sizes mean nothing was dropped.
    if (kept.size() != m_tracks.size())
        assign(std::move(kept));
}
