#pragma once

#include "app/ui/media_library/tracks_page_model.h"
#include "app/ui/router/route_extras.h"
#include "medialibrary/src/models/genre.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The genre page's data: the genre, its tracks as the rows of the page's
// table, the texts of its header, its colour (chosen from its name) and the
// two-colour palette every genre page carries.
//
// The tracks start as the ones the route's extra brought; whenever the
// library installs new lists they are read again, and the page is popped
// back to the library when none remains. Names are plain text.
class GenreScreenModel : public TracksPageModel
{
    Q_OBJECT
    QML_ELEMENT
    // The route's GenrePathExtra; anything else is no genre.
    Q_PROPERTY(QObject *extra READ extra WRITE setExtra NOTIFY extraChanged FINAL)
    Q_PROPERTY(QString name READ name NOTIFY extraChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY extraChanged FINAL)
    // ONE_TRACK or N_TRACKS.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged FINAL)
    Q_PROPERTY(QColor color READ color NOTIFY extraChanged FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY extraChanged FINAL)
    // White and the grey 54 % of the way to black, always.
    Q_PROPERTY(QVariant palette READ palette CONSTANT FINAL)

public:
    explicit GenreScreenModel(QObject *parent = nullptr);

    QObject *extra() const;
    void setExtra(QObject *extra);
    // Sets the page's data directly (what the extra would bring).
    void setGenre(medialibrary::Genre genre, QList<medialibrary::Track> tracks);

    const medialibrary::Genre &genre() const { return m_genre; }
    QString name() const { return m_genre.genre(); }
    QString title() const;
    QString subtitle() const;
    QColor color() const;
    QColor textColor() const;
    QVariant palette() const;

signals:
    void extraChanged();
    void textsChanged();

protected:
    bool hasItem() const override { return m_set; }
    QObject *routeExtra() const override { return m_extra.data(); }
    QCoro::Task<bool> readAgain() override;

private:
    QPointer<GenrePathExtra> m_extra;
    medialibrary::Genre m_genre;
    bool m_set = false;
};
