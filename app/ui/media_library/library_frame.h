#pragma once

#include "app/core/configuration/configuration_keys.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// What the library frame needs beyond the shared state: its tab list, the
// current tab, the tab and search navigation and the texts of the scan
// progress. Published to QML as the singleton `LibraryFrame` of Sonarell.Ui.
class LibraryFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The visible tabs in order: {path, label} with label the text key.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged FINAL)
    // The last segment of the current location, e.g. "albums" or "search".
    Q_PROPERTY(QString path READ path NOTIFY pathChanged FINAL)
    // The application's library; null until it is made.
    Q_PROPERTY(QObject *library READ library NOTIFY libraryChanged FINAL)

public:
    explicit LibraryFrame(QObject *parent);

    static LibraryFrame &instance();
    static LibraryFrame *create(QQmlEngine *, QJSEngine *);

    // The path names of the tabs to show: the stored ones in their order, all
    // six (albums, tracks, artists, genres, folders, playlists) when none is.
    static QStringList visibleTabPaths(const MediaLibraryTabs &tabs);
    // The label key of a tab path name ("albums" -> "ALBUMS").
    static QString labelKey(const QString &path);
    // The last segment of a location's path (its query left out).
    static QString lastSegment(const QString &location);
    // "/media-library/search?query=<text, encoded>".
    Q_INVOKABLE static QString searchLocation(const QString &text);
    // The scan card's text and ring value: unknown done -> DISCOVERING_FILES
    // (value undefined), else ADDED_M_OF_N_FILES with a total of 0 read as 1.
    Q_INVOKABLE static QString progressText(const QVariant &done, qint64 total);
    Q_INVOKABLE static QVariant progressValue(const QVariant &done, qint64 total);

    QVariantList tabs() const;
    QString path() const;
    QObject *library() const;

    // Tapping a tab: nothing on the current tab (false); otherwise pushes
    // "/media-library/<path>" and stores the path name in the settings
    // without waiting for the write.
    Q_INVOKABLE bool selectTab(const QString &path);
    // Opens the search page for the text.
    Q_INVOKABLE void search(const QString &text);
    // The settings' visible tabs may have changed, or the library been made.
    Q_INVOKABLE void reloadTabs();
    // The keyboard shortcut's request: the shown frame gives its search
    // field the focus.
    Q_INVOKABLE void focusSearch();

    // The mobile search bar's view (a popup over the window) while the bar
    // is shown; a later one takes the place, and release() gives it up only
    // when it is still the one held.
    Q_INVOKABLE void holdSearchView(QObject *view);
    Q_INVOKABLE void releaseSearchView(QObject *view);
    // A back request's part of the search view (the mouse's back button; a
    // key reaches the open view itself): closes the open view as Escape
    // does, and nothing else. True when it did; false leaves the request to
    // the rest (the router).
    bool closeSearchView();

signals:
    void focusSearchRequested();
    void tabsChanged();
    void pathChanged();
    void libraryChanged();

private:
    // Stores the tab shown (once per change) as the one to reopen.
    void storeTab(const QString &path);

    QString m_path;
    // The tab last stored by this frame; empty before the first.
    QString m_storedTab;
    QPointer<QObject> m_searchView;
};
