#pragma once

#include "app/state/artist_image_notifier.h"
#include "app/ui/media_library/tracks_page_model.h"
#include "app/ui/router/route_extras.h"
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The artist page's data: the artist, its tracks as the rows of the page's
// table, its albums for the albums tab, the texts of its header, its picture
// and the picture's edit, removal and refresh.
//
// Tracks and albums start as the ones the route's extra brought; whenever the
// library installs new lists both are read again, so an album whose tracks
// were deleted leaves the albums tab, and the page is popped back to the
// library when no track remains. Names are plain text.
class ArtistScreenModel : public TracksPageModel
{
    Q_OBJECT
    QML_ELEMENT
    // The route's ArtistPathExtra; anything else is no artist.
    Q_PROPERTY(QObject *extra READ extra WRITE setExtra NOTIFY extraChanged FINAL)
    Q_PROPERTY(QString name READ name NOTIFY extraChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY extraChanged FINAL)
    // The album and track counts.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged FINAL)
    // The picture colours, or null when there are none.
    Q_PROPERTY(QVariant palette READ palette NOTIFY extraChanged FINAL)
    // The artist picture's address (CoverResolver); empty without an artist.
    Q_PROPERTY(QString cover READ cover NOTIFY coverChanged FINAL)
    Q_PROPERTY(int albumCount READ albumCount NOTIFY albumsChanged FINAL)
    // Changes whenever the albums were read again.
    Q_PROPERTY(int albumsRevision READ albumsRevision NOTIFY albumsChanged FINAL)
    // Whether artist pictures are on (the picture actions show).
    Q_PROPERTY(bool picturesEnabled READ picturesEnabled NOTIFY picturesEnabledChanged FINAL)
    // An edit, removal or refresh of the picture is running.
    Q_PROPERTY(bool pictureBusy READ pictureBusy NOTIFY pictureBusyChanged FINAL)

public:
    // The extensions the picture chooser offers.
    static const QStringList pictureExtensions;

    explicit ArtistScreenModel(QObject *parent = nullptr);

    QObject *extra() const;
    void setExtra(QObject *extra);
    // Sets the page's data directly (what the extra would bring).
    void setArtist(medialibrary::Artist artist, QList<medialibrary::Track> tracks,
                   QList<medialibrary::Album> albums, std::optional<QList<QColor>> palette);

    const medialibrary::Artist &artist() const { return m_artist; }
    const QList<medialibrary::Album> &albums() const { return m_albums; }
    QString name() const { return m_artist.artist(); }
    QString title() const;
    QString subtitle() const;
    QVariant palette() const;
    QString cover() const;
    int albumCount() const { return int(m_albums.size()); }
    int albumsRevision() const { return m_albumsRevision; }
    bool picturesEnabled() const;
    bool pictureBusy() const { return m_pictureBusy > 0; }

    // The subtitle for A albums and T tracks.
    static QString countsText(int albums, int tracks);

    // The tile data of album i: {valid, title, subtitle, album, albumArtist,
    // year, cover}.
    Q_INVOKABLE QVariantMap albumEntry(int index) const;

    // Asks for a picture file and makes it the artist's picture; a file that
    // is not a picture is refused with a message. Nothing when none chosen.
    Q_INVOKABLE void editPicture();
    Q_INVOKABLE void removePicture();
    Q_INVOKABLE void refreshPicture();
    // The same, awaitable; the outcome, none when no file was chosen.
    QCoro::Task<std::optional<ArtistImageNotifier::Outcome>> edit();
    QCoro::Task<ArtistImageNotifier::Outcome> remove();
    QCoro::Task<ArtistImageNotifier::Outcome> refresh();

signals:
    void extraChanged();
    void textsChanged();
    void coverChanged();
    void albumsChanged();
    void picturesEnabledChanged();
    void pictureBusyChanged();
    // An edit, removal or refresh has ended.
    void pictureChanged(ArtistImageNotifier::Outcome outcome);

protected:
    bool hasItem() const override;
    QObject *routeExtra() const override { return m_extra.data(); }
    QCoro::Task<bool> readAgain() override;

private:
    QCoro::Task<ArtistImageNotifier::Outcome> runPicture(QCoro::Task<ArtistImageNotifier::Outcome> task);

    QPointer<ArtistPathExtra> m_extra;
    medialibrary::Artist m_artist;
    QList<medialibrary::Album> m_albums;
    std::optional<QList<QColor>> m_palette;
    int m_albumsRevision = 0;
    int m_pictureBusy = 0;
    bool m_set = false;
};
