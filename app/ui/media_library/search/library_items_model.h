#pragma once

#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Albums, artists or genres as a list model for tiles: one compact row per
// item, in the given order. Each row keeps what a tile shows and what a tap
// navigates with (the album's key fields, the name). Names are shown as
// they are ("Unknown Artist" or "Unknown Genre" for an empty one).
class LibraryItemsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the search results.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(Kind kind READ kind CONSTANT FINAL)

public:
    enum class Kind { Album, Artist, Genre };
    Q_ENUM(Kind)

    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        CoverIdRole,
        // The album's own fields, or the artist's or genre's name.
        NameRole,
        AlbumArtistRole,
        YearRole,
        // The picture's address: an album's cover, an artist's picture
        // (CoverResolver); empty for genres.
        CoverRole,
        // Genres: the colour standing in for a picture, and its text colour.
        ColorRole,
        TextColorRole,
    };
    Q_ENUM(Role)

    explicit LibraryItemsModel(Kind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Kind kind() const { return m_kind; }
    int count() const { return int(m_rows.size()); }

    void setAlbums(const QList<medialibrary::Album> &albums);
    void setArtists(const QList<medialibrary::Artist> &artists);
    void setGenres(const QList<medialibrary::Genre> &genres);

signals:
    void countChanged();

private:
    struct Row
    {
        QString title;
        QString subtitle;
        QString coverId;
        QString name;
        QString albumArtist;
        qint64 year = 0;
        // The artist of an artist row (its picture's key).
        std::optional<medialibrary::Artist> artist;
        // The cover of an album row, resolved when the row is made.
        QString cover;
    };
    void replace(QList<Row> rows);

    Kind m_kind;
    QList<Row> m_rows;
};
