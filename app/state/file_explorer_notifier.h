#pragma once

#include "layouts/src/theme/layout_enums.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Configuration;
class QJSEngine;
class QQmlEngine;

// The folders tab's view settings: view type, sort type and direction, and
// whether hidden files are listed. Their only writer: each setter stores the
// value in its field, notifies, then stores it in the settings (a failure
// is printed; the shown value stays). Read from the settings when the
// settings are set (at start-up). Published to QML as the singleton
// `FileExplorerNotifier` of Sonarell.State.
class FileExplorerNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Indices: list 0, grid 1; name 0, timestamp 1.
    Q_PROPERTY(int viewType READ viewTypeIndex NOTIFY viewTypeChanged FINAL)
    Q_PROPERTY(int sortType READ sortTypeIndex NOTIFY sortTypeChanged FINAL)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortAscendingChanged FINAL)
    Q_PROPERTY(bool showHiddenFiles READ showHiddenFiles NOTIFY showHiddenFilesChanged FINAL)

public:
    // No default constructor: QML's singleton must be instance().
    explicit FileExplorerNotifier(QObject *parent);

    static FileExplorerNotifier &instance();
    static FileExplorerNotifier *create(QQmlEngine *, QJSEngine *);

    // The store written to (the application's when unset); reads the four
    // fields from it.
    void setConfiguration(Configuration *configuration);

    FileExplorerViewType viewType() const { return m_viewType; }
    FileExplorerSortType sortType() const { return m_sortType; }
    int viewTypeIndex() const { return int(m_viewType); }
    int sortTypeIndex() const { return int(m_sortType); }
    bool sortAscending() const { return m_sortAscending; }
    bool showHiddenFiles() const { return m_showHiddenFiles; }

    QCoro::Task<> setViewType(FileExplorerViewType viewType);
    QCoro::Task<> setSortType(FileExplorerSortType sortType);
    QCoro::Task<> setSortAscending(bool ascending);
    QCoro::Task<> setShowHiddenFiles(bool show);

    // The same from QML, not awaited; an index out of range does nothing.
    Q_INVOKABLE void chooseViewType(int viewType);
    Q_INVOKABLE void chooseSortType(int sortType);
    Q_INVOKABLE void chooseSortAscending(bool ascending);
    Q_INVOKABLE void chooseShowHiddenFiles(bool show);

signals:
    void viewTypeChanged();
    void sortTypeChanged();
    void sortAscendingChanged();
    void showHiddenFilesChanged();

private:
    Configuration *configuration() const;
    void read();

    Configuration *m_configuration = nullptr;
    FileExplorerViewType m_viewType = FileExplorerViewType::grid;
    FileExplorerSortType m_sortType = FileExplorerSortType::name;
    bool m_sortAscending = true;
    bool m_showHiddenFiles = false;
};
