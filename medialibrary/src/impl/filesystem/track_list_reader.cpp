/*
 * Loads the tracks with their artists and genres from SQLite and returns them sorted in memory.
 * The name tables are read first: UriIndex numbers the addresses, TextPool numbers the texts, and
 * NameLists turns the pairs of numbers into one list per address, which the pass over the tracks
 * then picks up by number. The sort follows a list of order terms, which can also be written out
 * as SQL. Both forms of the order must rank rows alike, so a change to a term in one needs the
 * same change in the other.
 */
#include "medialibrary/src/impl/filesystem/track_list_reader.h"

#include "platform/sql/database.h"

#include <QHashFunctions>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace medialibrary {

using platform::sql::Session;
using platform::sql::SqlError;

QList<TrackOrderTerm> trackListOrder(bool ascending, bool title, bool timestamp, bool year)
{
    // With no field chosen the order falls back to the title.
    if (!title && !timestamp && !year)
        title = true;
    QList<TrackOrderTerm> order;
    // False sorts before true, and this term stays ascending whatever the direction asked for, so
    // tracks without a title come last in a descending list too.
    order << TrackOrderTerm{TrackOrderTerm::titleEmpty, true};
    if (title)
        order << TrackOrderTerm{TrackOrderTerm::title, ascending};
    if (timestamp)
        order << TrackOrderTerm{TrackOrderTerm::timestamp, ascending};
    // Likewise fixed, so that year 0 follows the real years in both directions. It stands after a
    // chosen title or timestamp, where it only separates tracks equal in those.
    order << TrackOrderTerm{TrackOrderTerm::yearZero, true};
    if (year)
        order << TrackOrderTerm{TrackOrderTerm::year, ascending};
    // Tie-breakers. A field already listed above compares equal by the time it is reached again,
    // so the repeat changes nothing. Year alone, descending, gives: titleEmpty up, yearZero up,
    // year down, title down, timestamp down, year down.
    order << TrackOrderTerm{TrackOrderTerm::title, ascending} << TrackOrderTerm{TrackOrderTerm::timestamp, ascending}
          << TrackOrderTerm{TrackOrderTerm::year, ascending};
    return order;
}

// Gives the terms without the words ORDER BY. An empty title last and then titles descending
// becomes "LOWER(tracks.title) = '' ASC, LOWER(tracks.title) DESC".
QString trackListOrderSql(const QList<TrackOrderTerm> &order)
{
    QStringList terms;
    for (const TrackOrderTerm &term : order) {
        QString expression;
        switch (term.key) {
        case TrackOrderTerm::titleEmpty: expression = QStringLiteral("LOWER(tracks.title) = ''"); break;
        case TrackOrderTerm::title: expression = QStringLiteral("LOWER(tracks.title)"); break;
        case TrackOrderTerm::timestamp: expression = QStringLiteral("tracks.timestamp"); break;
        case TrackOrderTerm::yearZero: expression = QStringLiteral("tracks.year = 0"); break;
        case TrackOrderTerm::year: expression = QStringLiteral("tracks.year"); break;
        }
        terms << expression + (term.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return terms.join(QStringLiteral(", "));
}

// Ranks titles as SQLite's built-in LOWER and its default comparison of UTF-8 bytes do: only A to
// Z are folded, and the rest goes by code point, not by locale. Only the sign of the result has
// meaning.
int compareLoweredTitles(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a[i].unicode();
        char16_t cb = b[i].unicode();
        if (ca == cb)
            continue;
        // Folding goes to lower case, which matters for the characters between the two cases: "_"
        // (0x5F) sorts before "A", because "A" counts as 0x61 and not as 0x41.
        if (ca >= u'A' && ca <= u'Z')
            ca += 32;
        if (cb >= u'A' && cb <= u'Z')
            cb += 32;
        if (ca == cb)
            continue;
        // UTF-16 units in code point order: the surrogates (characters
        // beyond the first plane) after every unit from U+E000 on.
        const auto rank = [](char16_t c) -> int {
            // Closes the gap the surrogates leave: U+E000 becomes 0xD800 and U+FFFF becomes
            // 0xF7FF, while the surrogates 0xD800 to 0xDFFF move to 0xF800 to 0xFFFF. Units below
            // 0xD800 keep their value.
            if (c < 0xD800)
                return c;
            return c >= 0xE000 ? c - 0x800 : c + 0x2000;
        };
        return rank(ca) - rank(cb);
    }
    // One title is a prefix of the other, or they are equal; the shorter comes first.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

namespace {

// A prepared statement of the reading, finalized on every way out.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        // On failure SQLite sets the statement to null, so throwing from the constructor, which
        // skips the destructor, leaves nothing to finalize.
        const int rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // False after the last row.
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    // The view points into SQLite's own memory and ends with the next step or the finalizing, so
    // callers must convert or copy it while still on the row. NULL gives an empty view.
    std::string_view bytes(int column) const
    {
        // The text is fetched before its length, since this call may convert the value to UTF-8
        // and the length has to be that of the converted form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
    }
    QString text(int column) const
    {
        const std::string_view b = bytes(column);
        return b.empty() ? QString() : QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

private:
    [[noreturn]] void fail(int rc) const
    {
        // The message belongs to the connection's latest call, so it is taken here, before the
        // statement is finalized during unwinding.
        throw SqlError(rc, QStringLiteral("reading the track list: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// The is_transparent member, with std::equal_to<>, lets the maps be searched by a view, without
// building a std::string for each look-up.
struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const noexcept
    {
        return qHashBits(bytes.data(), bytes.size());
    }
};

// Texts converted once per distinct value; each has a number.
class TextPool
{
public:
    // Numbers run from 0 in the order met and double as positions in m_texts, so both containers
    // must grow together. Copies of a pooled QString share its characters, which saves memory for
    // albums repeated over many tracks.
    int id(std::string_view bytes)
    {
        const auto it = m_ids.find(bytes);
        if (it != m_ids.end())
            return it->second;
        const int id = int(m_texts.size());
        m_texts.append(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        m_ids.emplace(std::string(bytes), id);
        return id;
    }
    // The reference may dangle once another text is added; copy it before the next call.
    const QString &text(std::string_view bytes) { return m_texts.at(id(bytes)); }
    const QString &at(int id) const { return m_texts.at(id); }

private:
    std::unordered_map<std::string, int, BytesHash, std::equal_to<>> m_ids;
    QList<QString> m_texts;
};

// Numbers for addresses, found by the address's bytes: the addresses that
// have names, each once, in the order met.
class UriIndex
{
public:
    // The slot count must stay a power of two, because probe uses it as a mask; -1 marks a free
    // slot. The leading 0 in m_starts gives each address both a start and an end: after "ab" and
    // "c" the bytes are "abc" and the starts 0, 2, 3.
    UriIndex() : m_slots(1024, -1) { m_starts.push_back(0); }

    // The address's number, given a new one when it has none yet.
    int insert(std::string_view uri)
    {
        size_t slot = probe(uri);
        if (m_slots[slot] >= 0)
            return m_slots[slot];
        const int id = int(m_starts.size()) - 1;
        m_bytes.append(uri.data(), qsizetype(uri.size()));
        m_starts.push_back(m_bytes.size());
        m_slots[slot] = id;
        // At most half the slots stay taken, which keeps the probing short and guarantees the free
        // slot that ends it. With 1024 slots, the 513th address triggers the growth.
        if (size_t(id + 1) * 2 > m_slots.size())
            grow();
        return id;
    }
    // -1 for an address that has no number.
    int find(std::string_view uri) const { return m_slots[probe(uri)]; }
    qsizetype size() const { return qsizetype(m_starts.size()) - 1; }

private:
    std::string_view at(int id) const
    {
        return std::string_view(m_bytes.constData() + m_starts[size_t(id)],
                                size_t(m_starts[size_t(id) + 1] - m_starts[size_t(id)]));
    }
    // The slot that holds the address, or the free slot where it would go.
    size_t probe(std::string_view uri) const
    {
        // Linear probing: a taken slot with another address leads to the next one, wrapping at the
        // end. Nothing is ever removed, so a free slot proves that the address is absent.
        const size_t mask = m_slots.size() - 1;
        size_t slot = BytesHash()(uri) & mask;
        while (m_slots[slot] >= 0 && at(m_slots[slot]) != uri)
            slot = (slot + 1) & mask;
        return slot;
    }
    void grow()
    {
        m_slots.assign(m_slots.size() * 2, -1);
        const size_t mask = m_slots.size() - 1;
        // The addresses are known to differ, so placing them again needs no comparison of bytes.
        // The numbers stay the same; only their slots change.
        for (int id = 0; id < int(size()); ++id) {
            size_t slot = BytesHash()(at(id)) & mask;
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & mask;
            m_slots[slot] = id;
        }
    }
    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
    std::vector<int> m_slots;
};

// The names of each address, in the order they were stored; equal lists
// shared.
class NameLists
{
public:
    void read(Session &session, const char *sql, UriIndex &uris, TextPool &texts)
    {
        Statement rows(session.handle(), sql);
        while (rows.next())
            m_pairs.push_back({uris.insert(rows.bytes(0)), texts.id(rows.bytes(1))});
    }

    // The lists, index for index with the addresses' numbers.
    std::vector<QStringList> lists(qsizetype count, const TextPool &texts)
    {
        // The pairs grouped by address, keeping their order within one.
        std::vector<int> starts(size_t(count) + 1, 0);
        // A counting sort. The pairs (0,5), (1,6), (0,7) with a count of 2 give the starts 0, 2, 3
        // and the ids 5, 7, 6: address 0 owns the first two, address 1 the last.
        for (const auto &pair : m_pairs)
            ++starts[size_t(pair.first) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        std::vector<int> ids(m_pairs.size());
        std::vector<int> fill(starts.begin(), starts.end() - 1);
        for (const auto &pair : m_pairs)
            ids[size_t(fill[size_t(pair.first)]++)] = pair.second;
        m_pairs = {};

        std::unordered_map<std::string, QStringList, BytesHash, std::equal_to<>> shared;
        std::vector<QStringList> result(static_cast<size_t>(count));
        for (size_t uri = 0; uri < size_t(count); ++uri) {
            const int begin = starts[uri], end = starts[uri + 1];
            if (begin == end)
                continue;
            // The run of text numbers, taken as raw bytes, is the key: the same names in the same
            // order share one list, and uniqueNames runs once for each distinct run.
            const std::string_view key(reinterpret_cast<const char *>(ids.data() + begin),
                                       size_t(end - begin) * sizeof(int));
            auto it = shared.find(key);
            if (it == shared.end()) {
                QStringList names;
                names.reserve(end - begin);
                for (int i = begin; i < end; ++i)
                    names.append(texts.at(ids[size_t(i)]));
                it = shared.emplace(std::string(key), uniqueNames(names)).first;
            }
            result[uri] = it->second;
        }
        return result;
    }

private:
    std::vector<std::pair<int, int>> m_pairs;
};

// The keys the order compares beside the tracks' own fields, index for
// index with the rows read.
struct SortKeys
{
    // As stored (whole seconds).
    std::vector<qint64> timestamps;
};

template<typename T>
int compareValues(T a, T b)
{
    // Compares instead of subtracting, since a difference of two 64-bit values could overflow.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

QList<Track> readTrackList(Session &session, const QList<TrackOrderTerm> &order)
{
    // The names first, in the order they were written, by address.
    TextPool texts;
    UriIndex uris;
    NameLists artistNames, genreNames;
    artistNames.read(session, "SELECT uri, artist FROM artists ORDER BY rowid", uris, texts);
    genreNames.read(session, "SELECT uri, genre FROM genres ORDER BY rowid", uris, texts);
    // Taken after both reads, as they share the address numbers: an address with genres but no
    // artists still needs an entry here, or the look-up by number below would run past the end.
    const std::vector<QStringList> artists = artistNames.lists(uris.size(), texts);
    const std::vector<QStringList> genres = genreNames.lists(uris.size(), texts);

    // Every track in storage order.
    QList<Track> stored;
    SortKeys keys;
    {
        Statement count(session.handle(), "SELECT COUNT(*) FROM tracks");
        // Merely a reservation, capped at 16,777,216 so that a huge count can't demand the memory
        // up front; the lists still grow beyond it.
        const qint64 expected = count.next() ? std::clamp<qint64>(count.integer(0), 0, qint64(1) << 24) : 0;
        stored.reserve(expected);
        keys.timestamps.reserve(size_t(expected));
    }
    {
        Statement statement(session.handle(),
                            "SELECT uri, title, album, album_artist, disc_number, track_number, album_length, year, "
                            "lyrics, duration, bitrate, timestamp FROM tracks");
        while (statement.next()) {
            Track::Fields f;
            const std::string_view uri = statement.bytes(0);
            f.uri = QString::fromUtf8(uri.data(), qsizetype(uri.size()));
            f.title = statement.text(1);
            f.album = texts.text(statement.bytes(2));
            f.albumArtist = texts.text(statement.bytes(3));
            const qint64 disc = statement.isNull(4) ? 0 : statement.integer(4);
            // A disc number of 0 or NULL is presented as disc 1.
            f.discNumber = disc == 0 ? 1 : disc;
            f.trackNumber = statement.integer(5);
            f.albumLength = statement.integer(6);
            f.year = statement.integer(7);
            f.lyrics = statement.text(8);
            f.duration = statement.integer(9);
            f.bitrate = statement.integer(10);
            // A value too large for milliseconds reads as the epoch.
            const qint64 seconds = statement.isNull(11) ? 0 : statement.integer(11);
            qint64 ms = 0;
            // The builtin stores the wrapped product on overflow, hence the reset. It happens from
            // 9,223,372,036,854,776 seconds on, and likewise on the negative side.
            if (__builtin_mul_overflow(seconds, qint64(1000), &ms))
                ms = 0;
            f.timestamp = QDateTime::fromMSecsSinceEpoch(ms);
            // Looks up without inserting: a track without names keeps empty lists, and a new
            // number would lie beyond the lists already built.
            if (const int id = uris.find(uri); id >= 0) {
                f.artists = artists[size_t(id)];
                f.genres = genres[size_t(id)];
            }
            // Pushed once per track, in step with stored. Keeping the seconds lets a timestamp
            // that reads as the epoch still sort by its stored value.
            keys.timestamps.push_back(seconds);
            stored.append(Track(std::move(f)));
        }
    }

    // The order, stable: equal keys keep the storage order.
    std::vector<int> sorted(size_t(stored.size()));
    std::iota(sorted.begin(), sorted.end(), 0);
    const auto compare = [&](int a, int b) {
        const Track &ta = stored.at(a);
        const Track &tb = stored.at(b);
        for (const TrackOrderTerm &term : order) {
            int c = 0;
            switch (term.key) {
            case TrackOrderTerm::titleEmpty: c = compareValues(ta.title().isEmpty(), tb.title().isEmpty()); break;
            case TrackOrderTerm::title: c = compareLoweredTitles(ta.title(), tb.title()); break;
            case TrackOrderTerm::timestamp:
                c = compareValues(keys.timestamps[size_t(a)], keys.timestamps[size_t(b)]);
                break;
            case TrackOrderTerm::yearZero: c = compareValues(ta.year() == 0, tb.year() == 0); break;
            case TrackOrderTerm::year: c = compareValues(ta.year(), tb.year()); break;
            }
            // The first term that differs decides. Descending tests the opposite sign rather than
            // negating the result, so equal tracks are never "less" than each other, as the sort
            // requires.
            if (c != 0)
                return term.ascending ? c < 0 : c > 0;
        }
        return false;
    };
    std::stable_sort(sorted.begin(), sorted.end(), compare);

    QList<Track> tracks;
    tracks.reserve(stored.size());
    for (int index : sorted)
        tracks.append(std::move(stored[index]));
    return tracks;
}

} // namespace medialibrary
