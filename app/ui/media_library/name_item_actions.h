#pragma once

#include "app/ui/media_library/library_names_model.h"
#include "medialibrary/library/media_library.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TracksMenuProvider;

// What an artist or genre tile does with its item: open it (the artist's or
// genre's page, through the library navigation), and show the menu of its
// tracks. Made by each tile; the menu's tracks are read when it is asked for,
// and each menu gets a provider of its own, so a menu of an earlier item acts
// on that item. A chosen action's provider lives until the action has
// finished.
class NameItemActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LibraryNamesModel::Kind kind READ kind WRITE setKind NOTIFY kindChanged FINAL)

public:
    explicit NameItemActions(QObject *parent = nullptr);

    LibraryNamesModel::Kind kind() const { return m_kind; }
    void setKind(LibraryNamesModel::Kind kind);
    // The library the tracks are read from; unset: the application's.
    void setLibrary(medialibrary::MediaLibrary *library) { m_library = library; }

    // Opens the item's page; source: the tile the page grows out of
    // (mobile), or null. Failures are printed.
    Q_INVOKABLE void open(const QString &name, QObject *source = nullptr);
    // Reads the item's tracks and then emits menuReady with the entries of
    // the tracks menu and a menu id for choose(). An unknown item shows no
    // menu.
    Q_INVOKABLE void requestMenu(const QString &name, const QVariant &position);
    // The value chosen in the menu of that id; null (a dismissed menu) does
    // nothing.
    Q_INVOKABLE void choose(int menu, const QVariant &value);

    TracksMenuProvider *provider(int menu) const;
    // Reads the tracks and makes the provider of a new menu; its id, or -1
    // for an item the library does not know.
    QCoro::Task<int> prepareMenu(QString name);

signals:
    void kindChanged();
    void menuReady(int menu, const QVariantList &entries, const QVariant &position);

private:
    medialibrary::MediaLibrary *library() const;

    LibraryNamesModel::Kind m_kind = LibraryNamesModel::Kind::Artists;
    QPointer<medialibrary::MediaLibrary> m_library;
    QPointer<TracksMenuProvider> m_provider;
    int m_menu = 0;
};
