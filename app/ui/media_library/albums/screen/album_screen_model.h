#pragma once

#include "app/ui/router/route_extras.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/track.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace medialibrary {
struct LibrarySnapshot;
}

// The album page's data: the album, its tracks as the rows of the page's
// table, the texts of its header and its cover colours.
//
// The tracks start as the ones the route's extra brought. Whenever the
// library installs new lists the album's tracks are read again; when none
// remain (the last one was deleted, from the page or elsewhere) the page's
// route is popped back to the library. The header's texts and the rows' texts
// are plain text.
class AlbumScreenModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The route's AlbumPathExtra; anything else is no album.
    Q_PROPERTY(QObject *extra READ extra WRITE setExtra NOTIFY extraChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY extraChanged FINAL)
    // Album artist, year and track count on three lines.
    Q_PROPERTY(QString desktopSubtitle READ desktopSubtitle NOTIFY textsChanged FINAL)
    // Album artist and year, each only when known.
    Q_PROPERTY(QString mobileSubtitle READ mobileSubtitle NOTIFY extraChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // The cover colours, or null when there are none.
    Q_PROPERTY(QVariant palette READ palette NOTIFY extraChanged FINAL)
    // The album's cover address (CoverResolver); empty without an album.
    Q_PROPERTY(QString cover READ cover NOTIFY coverChanged FINAL)
    // The page's actions over all of the shown tracks.
    Q_PROPERTY(TracksMenuProvider *tracksMenu READ tracksMenu CONSTANT FINAL)

public:
    enum Roles { KeyRole = Qt::UserRole + 1, NumberRole, TitleRole, ArtistsRole, UriRole, TitleTextRole };
    Q_ENUM(Roles)

    // The page's actions, in their order, and the menu action each runs.
    enum class Action { playNow, shuffle, playNext, addToNowPlaying, delete_ };
    Q_ENUM(Action)
    static constexpr int actionCount = 5;

    explicit AlbumScreenModel(QObject *parent = nullptr);
    ~AlbumScreenModel() override;

    QObject *extra() const;
    void setExtra(QObject *extra);
    // Sets the page's data directly (what the extra would bring).
    void setAlbum(medialibrary::Album album, QList<medialibrary::Track> tracks,
                  std::optional<QList<QColor>> palette);

    const medialibrary::Album &album() const { return m_album; }
    const QList<medialibrary::Track> &tracks() const { return m_tracks; }
    QString title() const;
    QString desktopSubtitle() const;
    QString mobileSubtitle() const;
    int count() const { return int(m_tracks.size()); }
    QVariant palette() const;
    QString cover() const;
    TracksMenuProvider *tracksMenu() const { return m_tracksMenu; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The icon name and label of each page action.
    Q_INVOKABLE static QString actionIcon(int action);
    Q_INVOKABLE static QString actionLabel(int action);
    // Runs a page action over the shown tracks (the deletion asks through
    // tracksMenu's confirmDeleteRequested first).
    Q_INVOKABLE void runAction(int action);
    // Opens all the shown tracks at row `row`. Failures are printed.
    Q_INVOKABLE void openRow(int row);
    QCoro::Task<> open(int row);
    // Gives a track menu (a TrackMenuProvider) the track of that row.
    Q_INVOKABLE void prepareTrackMenu(QObject *provider, int row) const;
    // The process-wide selection, for the rows.
    Q_INVOKABLE bool isSelected(int row) const;
    Q_INVOKABLE void setSelected(int row, bool selected);

    // Reads the album's tracks from the library again and shows them; pops
    // the page when none remain.
    QCoro::Task<> reload();

signals:
    void extraChanged();
    void textsChanged();
    void countChanged();
    void coverChanged();
    // The album has no tracks left; the page has been popped.
    void emptied();

private:
    void replaceTracks(QList<medialibrary::Track> tracks);
    void libraryChanged();
    void popIfShown();

    QPointer<AlbumPathExtra> m_extra;
    // The content came from a route's extra.
    bool m_fromRoute = false;
    medialibrary::Album m_album;
    QList<medialibrary::Track> m_tracks;
    std::optional<QList<QColor>> m_palette;
    TracksMenuProvider *m_tracksMenu;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_seen;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_popped = false;
    std::shared_ptr<bool> m_alive;
};
