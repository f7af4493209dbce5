#pragma once

#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/track.h"
#include "medialibrary/playlists/playlist.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// In-memory arguments of the detail locations. Each is made by the view that
// pushes the location and read by the one page that shows it; the router
// keeps it alive while a route holds it. Equality is identity.

class AlbumPathExtra : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ by the pushing view")
public:
    using QObject::QObject;
    medialibrary::Album album;
    QList<medialibrary::Track> tracks;
    std::optional<QList<QColor>> palette;
};

class ArtistPathExtra : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ by the pushing view")
public:
    using QObject::QObject;
    medialibrary::Artist artist;
    QList<medialibrary::Track> tracks;
    QList<medialibrary::Album> albums;
    std::optional<QList<QColor>> palette;
};

class GenrePathExtra : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ by the pushing view")
public:
    using QObject::QObject;
    medialibrary::Genre genre;
    QList<medialibrary::Track> tracks;
    std::optional<QList<QColor>> palette;
};

class PlaylistPathExtra : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ by the pushing view")
public:
    using QObject::QObject;
    medialibrary::Playlist playlist;
    QList<medialibrary::PlaylistEntry> entries;
    std::optional<QList<QColor>> palette;
};

class SearchItemsPathExtra : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query MEMBER query CONSTANT)
public:
    using QObject::QObject;
    QString query;
    // Library items of one kind, as the search found them, in order.
    QList<std::shared_ptr<const medialibrary::MediaLibraryItem>> items;
};

class InaccessibleDirectoriesPathExtra : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList directories MEMBER directories CONSTANT)
public:
    using QObject::QObject;
    QStringList directories;
};
