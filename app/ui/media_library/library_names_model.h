#pragma once

#include "medialibrary/library/media_library.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The artists or the genres of the library as a list model, one row per
// tile, in the library's order (ArtistsModel, GenresModel).
//
// The model resets only when its key (sort type, ascending flag, number of
// items) changes: the grid built for one key keeps its state while other
// library changes only redraw the rows that differ (dataChanged, with
// `revision` counting them for views that read rows through entry()).
// Names are shown as they are, as plain text; an empty name is shown as
// "Unknown Artist" or "Unknown Genre".
class LibraryNamesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ArtistsModel or GenresModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // "<sort type>-<ascending>-<number of items>".
    Q_PROPERTY(QString key READ key NOTIFY keyChanged FINAL)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)
    // Changes when an artist picture may have changed (a picture found,
    // edited or removed): tiles read cover() again.
    Q_PROPERTY(int coverRevision READ coverRevision NOTIFY coversChanged FINAL)

public:
    enum class Kind { Artists, Genres };
    Q_ENUM(Kind)

    enum Role {
        NameRole = Qt::UserRole + 1,
        TitleRole,
        ScrollKeyRole,
        // Artists: the picture's address (CoverResolver).
        CoverRole,
        // Genres: the colour standing in for a picture, and its text colour.
        ColorRole,
        TextColorRole,
    };
    Q_ENUM(Role)

    static inline const QString unknownArtist = QStringLiteral("Unknown Artist");
    static inline const QString unknownGenre = QStringLiteral("Unknown Genre");

    LibraryNamesModel(Kind kind, QObject *parent);

    Kind kind() const { return m_kind; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const;
    const QString &key() const { return m_key; }
    int revision() const { return m_revision; }
    int coverRevision() const { return m_coverRevision; }
    const QList<medialibrary::Artist> &artists() const { return m_artists; }
    const QList<medialibrary::Genre> &genres() const { return m_genres; }

    // The name shown for an artist or genre name.
    static QString displayName(Kind kind, const QString &name);

    // Shows the library's items and follows it: refresh() re-reads them.
    void setLibrary(medialibrary::MediaLibrary *library);
    Q_INVOKABLE void refresh();
    // Follows the application's library (its reloads and sort changes).
    Q_INVOKABLE void followApplicationLibrary();

    // The tile data of row `row`: {valid, name, title, scrollKey, color,
    // textColor}; valid false outside the rows.
    Q_INVOKABLE QVariantMap entry(int row) const;
    // The picture address of the artist of that row (empty for genres and
    // outside the rows); registers the picture with CoverResolver.
    Q_INVOKABLE QString cover(int row) const;
    // The scroll key of that row (the mobile scrollbar's label).
    Q_INVOKABLE QString label(int row) const;

    int resets() const { return m_resets; }

signals:
    void countChanged();
    void keyChanged();
    void revisionChanged();
    void coversChanged();

private:
    QString nameAt(int row) const;

    Kind m_kind;
    QPointer<medialibrary::MediaLibrary> m_library;
    std::weak_ptr<const medialibrary::LibrarySnapshot> m_snapshot;
    QMetaObject::Connection m_snapshotConnection;
    QMetaObject::Connection m_changeConnection;
    QList<medialibrary::Artist> m_artists;
    QList<medialibrary::Genre> m_genres;
    int m_sortType = 0;
    bool m_ascending = true;
    QString m_key;
    int m_revision = 0;
    int m_coverRevision = 0;
    int m_resets = 0;
};

class ArtistsModel : public LibraryNamesModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ArtistsModel(QObject *parent = nullptr) : LibraryNamesModel(Kind::Artists, parent) {}
};

class GenresModel : public LibraryNamesModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GenresModel(QObject *parent = nullptr) : LibraryNamesModel(Kind::Genres, parent) {}
};
