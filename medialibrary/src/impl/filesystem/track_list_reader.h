#pragma once

#include "medialibrary/src/models/track.h"

#include <QList>
#include <QStringView>

namespace platform::sql {
class Session;
}

namespace medialibrary {

// One key of the whole track list's order, as the library's SQL orders it.
struct TrackOrderTerm
{
    enum Key {
        // LOWER(title) = '' (named tracks first)
        titleEmpty,
        // LOWER(title)
        title,
        timestamp,
        // year = 0 (tracks with a year first)
        yearZero,
        year,
    };
    Key key;
    bool ascending = true;
};

// The order of the whole track list for a sort key and direction, term by
// term as selectTracks orders it.
QList<TrackOrderTerm> trackListOrder(bool ascending, bool title, bool timestamp, bool year);

// The terms as an SQL ORDER BY list over the tracks table.
QString trackListOrderSql(const QList<TrackOrderTerm> &order);

// Compares two titles as SQLite compares LOWER(a) with LOWER(b) under its
// binary collation: ASCII letters lowered (SQLite's LOWER() lowers nothing
// else), then code point by code point (the order of their UTF-8 bytes), the
// shorter prefix first. Negative, zero or positive.
int compareLoweredTitles(QStringView a, QStringView b);

// Reads every stored track with its artist and genre names and returns them
// in the given order; tracks of equal keys keep the order they were stored
// in (rowid), as SQLite's sort of a table scan keeps them. Reads the rows in
// storage order and sorts them in memory; the texts that many tracks share
// (albums, album artists, names, name lists) are converted once each and
// shared. Runs on the connection's thread, inside the caller's snapshot.
QList<Track> readTrackList(platform::sql::Session &session, const QList<TrackOrderTerm> &order);

} // namespace medialibrary
