/*
 * Works out the column widths of a track table, turns a tapped row into something to play, and
 * stores widths the user has changed. Reported widths pass through a debouncer before they are
 * written to the configuration, and initialWidths later reads them back, falling back to computed
 * ones. The tracks and folders tables share this code but have separate settings, chosen by
 * m_table.
 */
#include "app/ui/media_library/tracks/tracks_table.h"

#include "app/core/configuration/configuration.h"
#include "app/mappers/track_mappers.h"
#include "app/utils/widgets/debouncer.h"
#include "platform/async.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <algorithm>
#include <cmath>

namespace tracks_table {

QList<double> columnWidths(const QList<double> &stored, double windowWidth, double minimumYear)
{
    // All or nothing: a wrong count, or one width that is too small or not finite, discards the
    // whole stored set.
    const bool usable = stored.size() == 5 && std::all_of(stored.cbegin(), stored.cend(), [](double width) {
                            return std::isfinite(width) && width >= kMinimumStoredColumnWidth;
                        });
    if (usable)
        return stored;
    const double base = std::isfinite(windowWidth) ? windowWidth - kFixedColumnsWidth : 0;
    const double w = std::max(base, kMinimumComputedWidth);
    // The year column gets 2/17 of the width, at least minimumYear but at most half. For w = 1700
    // and a minimum of 150 that is 200, and the remaining 1500 splits into 500, 400, 300 and 300.
    const double year = std::isfinite(minimumYear) ? std::min(std::max(w * 2 / 17, minimumYear), w / 2) : w * 2 / 17;
    const double rest = w - year;
    return {rest * 5 / 15, rest * 4 / 15, rest * 3 / 15, rest * 3 / 15, year};
}

QCoro::Task<QList<Playable>> toPlayables(QList<medialibrary::Track> tracks)
{
    // The mapping runs on a pool thread with its own list, so toPlayable must not rely on the
    // calling thread. Order is kept, so a row index still fits the result.
    auto future = QtConcurrent::run([tracks = std::move(tracks)] {
        QList<Playable> playables;
        playables.reserve(tracks.size());
        for (const medialibrary::Track &track : tracks)
            playables.append(TrackMappers::toPlayable(track));
        return playables;
    });
    co_return co_await future;
}

QCoro::Task<> openRow(QList<medialibrary::Track> tracks, qint64 index, bool addAll, OpenFunction open)
{
    if (index < 0 || index >= tracks.size())
        co_return;
    if (addAll) {
        QList<Playable> playables = co_await toPlayables(std::move(tracks));
        co_await open(std::move(playables), index);
    } else {
        // The list holds just this track, so the index passed on is 0 and not the row.
        QList<Playable> one{TrackMappers::toPlayable(tracks.at(index))};
        co_await open(std::move(one), 0);
    }
}

} // namespace tracks_table

TracksColumnWidthsSaver::TracksColumnWidthsSaver(QObject *parent)
    : QObject(parent)
    , m_debouncer(new Debouncer(kDelay, this))
{
    connect(m_debouncer, &Debouncer::pendingChanged, this, &TracksColumnWidthsSaver::pendingChanged);
}

void TracksColumnWidthsSaver::setTable(Table table)
{
    if (m_table == table)
        return;
    m_table = table;
    emit tableChanged();
}

bool TracksColumnWidthsSaver::pending() const
{
    return m_debouncer->pending();
}

Configuration *TracksColumnWidthsSaver::configuration() const
{
    // A configuration set on this object takes precedence over the global one; the result is null
    // when neither exists.
    if (m_configuration)
        return m_configuration;
    return Configuration::hasInstance() ? &Configuration::instance() : nullptr;
}

void TracksColumnWidthsSaver::report(QList<double> widths)
{
    // The widths are captured now, but the table and the configuration are looked up when the
    // debouncer runs this, so a table changed in between decides where they are saved.
    m_debouncer->run([this, widths = std::move(widths)] {
        Configuration *store = configuration();
        if (!store)
            return;
        ConfigurationChanges changes;
        if (m_table == Table::Folders)
            changes.desktopMediaLibraryFoldersScreenColumnWidths = widths;
        else
            changes.desktopMediaLibraryTracksScreenColumnWidths = widths;
        platform::runDetached(store->set(std::move(changes)), QStringLiteral("saving a table's column widths"));
    });
}

void TracksColumnWidthsSaver::report(const QVariantList &widths)
{
    QList<double> values;
    values.reserve(widths.size());
    for (const QVariant &width : widths)
        values.append(width.toDouble());
    report(std::move(values));
}

void TracksColumnWidthsSaver::dispose()
{
    m_debouncer->dispose();
}

QVariantList TracksColumnWidthsSaver::initialWidths(double windowWidth, double minimumYear) const
{
    Configuration *store = configuration();
    // Stays empty without a configuration; columnWidths then computes the widths, as it does for
    // any list that hasn't five entries.
    QList<double> stored;
    if (store) {
        stored = m_table == Table::Folders ? store->desktopMediaLibraryFoldersScreenColumnWidths()
                                           : store->desktopMediaLibraryTracksScreenColumnWidths();
    }
    QVariantList result;
    for (double width : tracks_table::columnWidths(stored, windowWidth, minimumYear))
        result.append(width);
    return result;
}
