#pragma once

#include "app/models/playable.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Configuration;
class QJSEngine;
class QQmlEngine;
namespace medialibrary {
class MediaLibrary;
class Track;
}

// What the library frame's header, sort controls and action buttons do: the
// sort of each tab (applied to the library first, then stored), play all and
// shuffle over the whole library, the rescan, playing a file or address and
// opening a file in the tag editor. Published to QML as the singleton
// LibraryChrome; the views read its properties and call its operations.
// No error escapes into QML: each is printed and announced by failed().
class LibraryChrome : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Changes whenever the library or a stored sort changes; bindings that
    // read the sort read it too.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)
    Q_PROPERTY(bool canPlayAll READ canPlayAll NOTIFY revisionChanged FINAL)
    // The rescan button shows: no scan runs and none has been asked for.
    Q_PROPERTY(bool refreshAvailable READ refreshAvailable NOTIFY revisionChanged FINAL)

public:
    struct Dependencies
    {
        medialibrary::MediaLibrary *library = nullptr;
        Configuration *configuration = nullptr;
        // MediaPlayer.open with the items, from the first, shuffled or not.
        std::function<QCoro::Task<>(QList<Playable>, bool shuffle)> open;
        // Intent.play.
        std::function<QCoro::Task<>(QString)> play;
        // The pickers: a file or address with the title; a file of the types.
        std::function<QCoro::Task<std::optional<QString>>(QString title)> pickResource;
        std::function<QCoro::Task<std::optional<QString>>(QStringList types)> pickFile;
        // Pushes the path with the query parameters on the router.
        std::function<bool(QString path, QMap<QString, QString> query)> push;
    };

    // The tabs that carry the header, and the sort options of each in menu
    // order, as the localisation keys of their labels.
    static const QStringList &headerTabs();
    Q_INVOKABLE static QStringList sortLabels(const QString &tab);
    // The sort options of the mobile sort sheet: the desktop's, without the
    // album-artist order of the albums tab, unless that order is `current`
    // (the tab's sort index, chosen on the desktop or stored before): then
    // it is listed, last, so that the sheet shows the order in use.
    Q_INVOKABLE static QStringList mobileSortLabels(const QString &tab, int current = -1);
    // Whether the mobile navigation bar shows its labels: only when none of
    // them is longer than 10 characters (whichever sorts last).
    Q_INVOKABLE static bool navigationLabelsShown(const QStringList &labels);
    // The types the tag editor opens: audio only, no playlists.
    static QStringList audioFileTypes();

    // The queue items of library tracks, as TrackMappers::toPlayable makes them.
    static QList<Playable> toPlayables(const QList<medialibrary::Track> &tracks);

    static LibraryChrome &instance();
    static LibraryChrome *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML's singleton must be instance() (Qt 6.4
    // builds a default-constructible singleton itself instead of calling
    // create()).
    explicit LibraryChrome(QObject *parent);

    void setDependencies(Dependencies dependencies);

    int revision() const { return m_revision; }
    bool canPlayAll() const;
    bool refreshAvailable() const;

    // The tab's current sort option (index into sortLabels) and direction;
    // -1 and false on a tab without sort.
    Q_INVOKABLE int sortIndex(const QString &tab) const;
    Q_INVOKABLE bool sortAscending(const QString &tab) const;
    // The mobile header's count of the tab's own list ("1 album", "12
    // albums"); empty on a tab without one.
    Q_INVOKABLE QString countText(const QString &tab) const;

    // Applies the sort to the library (the folders view reads its setting),
    // then stores the setting; a failure is printed and announced, and
    // nothing is stored.
    QCoro::Task<> setSortType(QString tab, int index);
    QCoro::Task<> setSortAscending(QString tab, bool ascending);
    Q_INVOKABLE void chooseSortType(const QString &tab, int index);
    Q_INVOKABLE void chooseSortAscending(const QString &tab, bool ascending);

    // The stored column count of the tab's mobile grid (0: from the width);
    // -1 on a tab without a grid (only albums, artists and genres have one).
    Q_INVOKABLE int gridSpan(const QString &tab) const;
    // Stores the column count (0 to 4), then has the library notify so that
    // the grids are built again; a failure is printed and announced.
    QCoro::Task<> setGridSpan(QString tab, int span);
    Q_INVOKABLE void chooseGridSpan(const QString &tab, int span);

    // Opens every track of the library in its current order; false (and
    // nothing opened) on an empty library.
    Q_INVOKABLE bool playAll(bool shuffle = false);
    // Starts a rescan; false while one runs or has been asked for.
    Q_INVOKABLE bool refresh();
    QCoro::Task<> playFileOrUrl(QString title);
    QCoro::Task<> editTags();
    Q_INVOKABLE void requestPlayFileOrUrl(const QString &title);
    Q_INVOKABLE void requestEditTags();

public slots:
    // The library notified a change.
    void libraryChanged();

signals:
    void revisionChanged();
    // An operation failed; the views show the message under ERROR.
    void failed(const QString &message);

private:
    void report(const QString &context, std::exception_ptr error);
    void bump();

    Dependencies m_dependencies;
    int m_revision = 0;
    bool m_refreshRequested = false;
    bool m_followsFolders = false;
};
