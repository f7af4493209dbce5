#pragma once

#include "app/models/playable.h"
#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ApplicationMediaLibrary;
class MediaPlayer;
class Selection;

// The operations of the track menus on a list of tracks, and the services
// they need. The message presenter shows a plain-text message and completes
// when it is closed; the application installs the window's dialog.
namespace TrackMenus {

using MessagePresenter = std::function<QCoro::Task<>(QString title, QString text)>;
void setMessagePresenter(MessagePresenter presenter);
QCoro::Task<> showMessage(QString title, QString text);

// Opens the tracks (from the first, playing), or shuffled.
QCoro::Task<> play(MediaPlayer &player, QList<medialibrary::Track> tracks);
QCoro::Task<> shuffle(MediaPlayer &player, QList<medialibrary::Track> tracks);
// Inserts the tracks right after the current item, in their order, with
// the queue published once; on an empty queue the tracks are opened.
QCoro::Task<> playNext(MediaPlayer &player, QList<medialibrary::Track> tracks);
// Appends the tracks (before the mix when one runs), published once; on an
// empty queue the tracks are opened.
QCoro::Task<> addToNowPlaying(MediaPlayer &player, QList<medialibrary::Track> tracks);
// The same two for items that are not (all) library tracks.
QCoro::Task<> playNextPlayables(MediaPlayer &player, QList<Playable> playables);
QCoro::Task<> addPlayablesToNowPlaying(MediaPlayer &player, QList<Playable> playables);
// Asks for a playlist and adds the tracks to it (Dialogs'
// add-to-playlist dialog), without waiting for the dialog: a failure is
// printed.
void addToPlaylist(QList<medialibrary::Track> tracks);
// While a scan runs: shows WARNING / MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE
// and yields true (the change is refused).
QCoro::Task<bool> refuseWhileScanning(const ApplicationMediaLibrary &library);
// The confirmation text of a deletion: TRACK_DELETE_DIALOG_SUBTITLE with the
// first title for fewer than 2 tracks (empty for none), else
// TRACKS_DELETE_DIALOG_SUBTITLE with the count.
QString deleteConfirmationText(const QList<medialibrary::Track> &tracks);
// Asks DELETE with that text (Dialogs' confirmation); true when confirmed.
QCoro::Task<bool> confirmDeletion(QList<medialibrary::Track> tracks);
// Moves the tracks' files to the trash and removes the tracks whose files
// are gone; the files that stay are listed in one ERROR message. Refused
// (with its message) while a scan runs. Yields the tracks kept.
QCoro::Task<QList<medialibrary::Track>> deleteTracks(ApplicationMediaLibrary &library,
                                                     QList<medialibrary::Track> tracks);

// Keeps the selection to the tracks the library still has: on every change
// of the library, the selected tracks it no longer finds are dropped (one
// notification).
void pruneSelectionOnChange(ApplicationMediaLibrary &library, Selection &selection);

} // namespace TrackMenus

// The menu of a list of tracks: the tracks of a tile, or the selected ones
// (fromSelection). Items are {value, icon, label} for a QML Menu; the value
// goes back to handlePopupMenuAction. The delete action asks its
// confirmation through the Dialogs confirmation.
class TracksMenuProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fromSelection READ fromSelection WRITE setFromSelection NOTIFY fromSelectionChanged FINAL)

public:
    enum class Action { playAll, shuffle, playNext, addToNowPlaying, addToPlaylist, delete_ };
    Q_ENUM(Action)
    static constexpr int actionCount = 6;

    explicit TracksMenuProvider(QObject *parent = nullptr);

    bool fromSelection() const { return m_fromSelection; }
    void setFromSelection(bool value);
    void setTracks(QList<medialibrary::Track> tracks);
    QList<medialibrary::Track> tracks() const;

    // The icon name of each action (Material icon names).
    Q_INVOKABLE static QString icon(int action);
    Q_INVOKABLE static QString label(int action);
    Q_INVOKABLE static QVariantList popupMenuItems();
    // Runs the action of that index; an undefined value (a dismissed menu)
    // or an unknown index does nothing. Failures are printed.
    Q_INVOKABLE void handlePopupMenuAction(const QVariant &action);
    // The same as handlePopupMenuAction, awaitable.
    QCoro::Task<> run(int action);

signals:
    void fromSelectionChanged();
    // The action started by handlePopupMenuAction ended (done or failed).
    void finished(int action);

private:
    bool m_fromSelection = false;
    QList<medialibrary::Track> m_tracks;
};
