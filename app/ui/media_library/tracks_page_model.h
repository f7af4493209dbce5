#pragma once

#include "app/utils/library_chrome/track_menu_providers.h"
#include "medialibrary/src/models/track.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace medialibrary {
struct LibrarySnapshot;
}

// The tracks of an artist's or a genre's page as the rows of its table (the
// title and the album as tappable texts, the track number), the page's four
// actions over all of them, row taps, row menus and the selection.
//
// Whenever the library installs new lists the page reads its tracks again
// (readTracks(), overlapping re-reads merged into one more); when none
// remain the page's route is popped back to the library.
class TracksPageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the artist and genre pages' models")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // The page's actions over all of the shown tracks.
    Q_PROPERTY(TracksMenuProvider *tracksMenu READ tracksMenu CONSTANT FINAL)

public:
    enum Roles { KeyRole = Qt::UserRole + 1, NumberRole, TitleRole, AlbumRole, UriRole, TitleTextRole };
    Q_ENUM(Roles)

    // The page's actions, in their order.
    static constexpr int actionCount = 4;

    explicit TracksPageModel(QObject *parent = nullptr);
    ~TracksPageModel() override;

    const QList<medialibrary::Track> &tracks() const { return m_tracks; }
    int count() const { return int(m_tracks.size()); }
    TracksMenuProvider *tracksMenu() const { return m_tracksMenu; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The icon name and label of each page action (play, shuffle, play
    // next, add to the queue).
    Q_INVOKABLE static QString actionIcon(int action);
    Q_INVOKABLE static QString actionLabel(int action);
    // Runs a page action over the shown tracks.
    Q_INVOKABLE void runAction(int action);
    // Opens all the shown tracks at row `row`. Failures are printed.
    Q_INVOKABLE void openRow(int row);
    QCoro::Task<> open(int row);
    // Gives a track menu (a TrackMenuProvider) the track of that row.
    Q_INVOKABLE void prepareTrackMenu(QObject *provider, int row) const;
    Q_INVOKABLE bool isSelected(int row) const;
    Q_INVOKABLE void setSelected(int row, bool selected);

    // Reads the page's tracks from the library again and shows them; pops
    // the page when none remain.
    QCoro::Task<> reload();

signals:
    void countChanged();
    void tracksChanged();
    // The page has no tracks left; its route has been popped.
    void emptied();

protected:
    // Shows these tracks (the ones the route brought, or a re-read).
    void replaceTracks(QList<medialibrary::Track> tracks);
    // Forgets the popped state (a new item is shown).
    void resetPopped() { m_popped = false; }
    // Whether the page shows an item at all.
    virtual bool hasItem() const = 0;
    // The route's extra of the page (popping only pops a route that holds it).
    virtual QObject *routeExtra() const = 0;
    // Reads the item's tracks (and whatever else the page shows) from the
    // application's library; false when the item changed meanwhile.
    virtual QCoro::Task<bool> readAgain() = 0;

private:
    void libraryChanged();
    void popIfShown();

    QList<medialibrary::Track> m_tracks;
    TracksMenuProvider *m_tracksMenu;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_seen;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_popped = false;
};
