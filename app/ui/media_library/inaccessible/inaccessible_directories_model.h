#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class InaccessibleDirectoriesPathExtra;

// The library folders that cannot be read, for the page that lists them at
// start: check() looks again (the page closes itself once none is missing),
// remove() takes a folder out of the library and the setting together.
// Checks run on worker threads with a bound, so a dead network mount never
// blocks the window. Rows: "key" (the index as text), "folder", "action".
class InaccessibleDirectoriesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The route's extra: its folders are the first rows.
    Q_PROPERTY(QObject *extra READ extra WRITE setExtra NOTIFY extraChanged FINAL)
    Q_PROPERTY(QStringList directories READ directories NOTIFY directoriesChanged FINAL)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged FINAL)
    Q_PROPERTY(bool removing READ removing NOTIFY removingChanged FINAL)
    Q_PROPERTY(int count READ rowCount NOTIFY directoriesChanged FINAL)

public:
    enum Role { KeyRole = Qt::UserRole + 1, FolderRole, ActionRole };

    explicit InaccessibleDirectoriesModel(QObject *parent = nullptr);

    // At start: checks every library folder and, when some cannot be read,
    // pushes "/inaccessible-directories" with them and answers true (start-up
    // then starts no scan; the page starts it once the folders are back when
    // `scanWhenBack` is set).
    static QCoro::Task<bool> showIfRequired(bool scanWhenBack,
                                            std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
    // Whether a scan skipped at start waits for the folders to come back.
    static bool scanPending();

    QObject *extra() const { return m_extra; }
    void setExtra(QObject *extra);
    QStringList directories() const { return m_directories; }
    bool refreshing() const { return m_refreshing; }
    bool removing() const { return m_removing; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Looks again; once no folder is missing, emits allFound() (the page
    // leaves) and starts the scan skipped at start. Ignored while a check
    // runs. Errors end the check, printed.
    Q_INVOKABLE void check();
    // Removes the folder from the library, then from the setting (refused
    // with the warning while a scan runs), then checks again. Ignored while a
    // removal runs.
    Q_INVOKABLE void remove(const QString &folder);

    QCoro::Task<> runCheck();
    QCoro::Task<> runRemove(QString folder);

signals:
    void extraChanged();
    void directoriesChanged();
    void refreshingChanged();
    void removingChanged();
    // No folder is missing any more.
    void allFound();

private:
    void setDirectories(const QStringList &directories);
    void setRefreshing(bool value);
    void setRemoving(bool value);

    QPointer<QObject> m_extra;
    QStringList m_directories;
    bool m_refreshing = false;
    bool m_removing = false;
};
