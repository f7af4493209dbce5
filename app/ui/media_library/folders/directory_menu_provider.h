#pragma once

#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace medialibrary {
struct LibrarySnapshot;
}

// The menu of a folder: play or queue the library's tracks inside it, at any
// depth. The tracks come from the library's installed lists, never from the
// disk, in path order. Items are {value, icon, label}; the value goes back to
// handlePopupMenuAction.
class DirectoryMenuProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString directory READ directory WRITE setDirectory NOTIFY directoryChanged FINAL)

public:
    enum class Action { playAll, shuffle, playNext, addToNowPlaying, addToPlaylist };
    Q_ENUM(Action)
    static constexpr int actionCount = 5;

    explicit DirectoryMenuProvider(QObject *parent = nullptr);

    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory);

    Q_INVOKABLE static QString icon(int action);
    Q_INVOKABLE static QString label(int action);
    Q_INVOKABLE static QVariantList popupMenuItems();
    // Runs the action of that index; a dismissed menu's null or an unknown
    // index does nothing. Failures are printed.
    Q_INVOKABLE void handlePopupMenuAction(const QVariant &action);
    // The same, awaitable. A folder without library tracks shows
    // FOLDERS_NO_ITEMS_TITLE / FOLDERS_NO_ITEMS_SUBTITLE and changes nothing.
    QCoro::Task<> run(int action);

    // The tracks whose files lie inside the folder (at any depth), ordered by
    // path ignoring letter case. "/m/ab" is not inside "/m/a".
    static QList<medialibrary::Track> tracksUnder(const medialibrary::LibrarySnapshot &snapshot,
                                                  const QString &directory);
    // tracksUnder on a worker thread.
    static QCoro::Task<QList<medialibrary::Track>> tracksUnderAsync(
        std::shared_ptr<const medialibrary::LibrarySnapshot> snapshot, QString directory);

signals:
    void directoryChanged();
    void finished(int action);

private:
    QString m_directory;
};
