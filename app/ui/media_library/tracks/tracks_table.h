#pragma once

#include "app/models/playable.h"
#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace tracks_table {

// The narrowest width a stored data column may have to be used as stored.
inline constexpr double kMinimumStoredColumnWidth = 48;
// The cover column and the menu column, 52 wide each.
inline constexpr double kFixedColumnsWidth = 104;
// The least width shared among the five data columns when computing them.
inline constexpr double kMinimumComputedWidth = 240;

// The widths of the five data columns (title, artists, album, genres, year).
// A stored list is used as it stands only when it holds exactly five finite
// widths of at least 48 each; otherwise W = max(windowWidth - 104, 240) is
// shared 5:4:3:3:2, except that the year column gets at least minimumYear
// (the width its longest text needs) while that leaves the other four half
// of W; they then share the rest 5:4:3:3.
QList<double> columnWidths(const QList<double> &stored, double windowWidth, double minimumYear = 0);

// Every track mapped to its queue item, in order; runs on a worker thread.
QCoro::Task<QList<Playable>> toPlayables(QList<medialibrary::Track> tracks);

using OpenFunction = std::function<QCoro::Task<>(QList<Playable>, qint64 index)>;

// A tap on row `index`: with `addAll`, the whole list (mapped on a worker)
// opened at `index`; else a queue of the one track. An index outside the list
// does nothing.
QCoro::Task<> openRow(QList<medialibrary::Track> tracks, qint64 index, bool addAll, OpenFunction open);

} // namespace tracks_table

class Configuration;
class Debouncer;

// The tracks tab's memory of column widths: each reported list waits one
// quiet second (a burst of reports keeps only the last), then is stored as
// DESKTOP_MEDIA_LIBRARY_TRACKS_SCREEN_COLUMN_WIDTHS. Destroying it (the tab
// is gone) or dispose() drops a pending save.
class TracksColumnWidthsSaver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged FINAL)
    // Whose widths: the tracks tab's (the default) or the folders tab's
    // (DESKTOP_MEDIA_LIBRARY_FOLDERS_SCREEN_COLUMN_WIDTHS).
    Q_PROPERTY(Table table READ table WRITE setTable NOTIFY tableChanged FINAL)

public:
    enum class Table { Tracks, Folders };
    Q_ENUM(Table)

    static constexpr std::chrono::milliseconds kDelay{1000};

    explicit TracksColumnWidthsSaver(QObject *parent = nullptr);
    // Saves into this store instead of the application's.
    void setConfiguration(Configuration *configuration) { m_configuration = configuration; }

    Table table() const { return m_table; }
    void setTable(Table table);
    bool pending() const;
    void report(QList<double> widths);
    Q_INVOKABLE void report(const QVariantList &widths);
    Q_INVOKABLE void dispose();

    // The widths the tab's table starts with: the stored list when usable,
    // else computed from the window width.
    Q_INVOKABLE QVariantList initialWidths(double windowWidth, double minimumYear = 0) const;

signals:
    void pendingChanged();
    void tableChanged();

private:
    Configuration *configuration() const;

    Configuration *m_configuration = nullptr;
    Debouncer *m_debouncer;
    Table m_table = Table::Tracks;
};
