#pragma once

#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The menu of one track (track rows of the detail screens, the tracks table,
// the folders tab). Items are {value, icon, label} for a QML Menu; the value
// goes back to handlePopupMenuAction. The artist to show, when the track has
// several, is asked with the Dialogs selection, and a deletion is confirmed
// with the Dialogs confirmation.
class TrackMenuProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uri READ uri WRITE setUri NOTIFY trackChanged FINAL)
    // A function without arguments, asked after a deletion or a tag refresh
    // took the track out of the library: when it returns true (the screen
    // showing the track has become empty) the navigator pops back to the
    // library's tabs.
    Q_PROPERTY(QJSValue recursivelyPopNavigatorOnDeleteIf READ popCondition WRITE setPopCondition
                   NOTIFY popConditionChanged FINAL)

public:
    enum class Action {
        playNext, addToNowPlaying, addToPlaylist, showAlbum, showArtists, setOrClearLrcFile, share,
        showInFileManager, fileInformation, editTags, refresh, delete_
    };
    Q_ENUM(Action)
    static constexpr int actionCount = 12;

    explicit TrackMenuProvider(QObject *parent = nullptr);

    using PopCondition = std::function<QCoro::Task<bool>()>;

    const medialibrary::Track &track() const { return m_track; }
    void setTrack(medialibrary::Track track);
    QString uri() const { return m_track.uri(); }
    // Takes the library's track at that location.
    void setUri(const QString &uri);
    QJSValue popCondition() const { return m_popConditionValue; }
    void setPopCondition(const QJSValue &condition);
    // The C++ form of recursivelyPopNavigatorOnDeleteIf.
    void setRecursivelyPopNavigatorOnDeleteIf(PopCondition condition);

    // share is never offered here; the timed-lyrics item only once the
    // lyrics store exists.
    Q_INVOKABLE static bool visible(int action);
    Q_INVOKABLE static QString icon(int action);
    // The timed-lyrics item reads CLEAR_LRC_FILE while the lyrics store
    // holds a file for the track, else SET_LRC_FILE (asked on every call).
    Q_INVOKABLE QString label(int action) const;
    Q_INVOKABLE QVariantList popupMenuItems() const;
    Q_INVOKABLE void handlePopupMenuAction(const QVariant &action);
    Q_INVOKABLE void showArtist(const QString &artist);
    QCoro::Task<> run(int action);

    // The file manager's ShowItems over the session bus, else the opener on
    // the folder that holds the file. Not waited for.
    static void showInFileManager(const QString &file);

signals:
    void trackChanged();
    void popConditionChanged();
    void finished(int action);

private:
    medialibrary::Track m_track;
    QJSValue m_popConditionValue;
    PopCondition m_popCondition;
};
