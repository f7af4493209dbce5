#pragma once

#include "medialibrary/library/media_library.h"
#include "medialibrary/src/models/lookup_keys.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TracksMenuProvider;

// What an album tile does with its album: open it (the album page, through
// the library navigation), and show the menu of its tracks. Made by each
// tile; the menu's tracks are read when it is asked for, and each menu gets a
// provider of its own, so a menu of an earlier album acts on that album. A
// chosen action's provider lives until the action has finished.
class AlbumItemActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AlbumItemActions(QObject *parent = nullptr);

    // The library the tracks are read from; unset: the application's.
    void setLibrary(medialibrary::MediaLibrary *library) { m_library = library; }

    // The entries of the tracks menu, {value, text, icon}, the value an
    // index into TracksMenuProvider's actions.
    Q_INVOKABLE static QVariantList menuEntries();

    // Opens the album's page. Failures are printed.
    // source: the tile the page grows out of (mobile), or null.
    Q_INVOKABLE void open(const QString &album, const QString &albumArtist, qint64 year, QObject *source = nullptr);
    // Reads the album's tracks and then emits menuReady with the entries and
    // a menu id for choose(). An unknown album shows no menu.
    Q_INVOKABLE void requestMenu(const QString &album, const QString &albumArtist, qint64 year,
                                 const QVariant &position);
    // The value chosen in the menu of that id; null (a dismissed menu) does
    // nothing. The provider asks its own questions (a deletion's
    // confirmation).
    Q_INVOKABLE void choose(int menu, const QVariant &value);

    // The provider of a menu id (for tests); null when unknown.
    TracksMenuProvider *provider(int menu) const;
    // Reads the tracks and makes the provider of a new menu; its id, or -1
    // for an album the library does not know.
    QCoro::Task<int> prepareMenu(medialibrary::AlbumLookupKey key);

signals:
    void menuReady(int menu, const QVariantList &entries, const QVariant &position);

private:
    medialibrary::MediaLibrary *library() const;

    QPointer<medialibrary::MediaLibrary> m_library;
    QPointer<TracksMenuProvider> m_provider;
    int m_menu = 0;
};
