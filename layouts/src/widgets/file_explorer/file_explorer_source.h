#pragma once

#include "layouts/src/widgets/file_explorer/file_explorer_listing.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// What gives the folder browser's entries their meaning: which entries are
// listed and in what order (filter()), the content of a file's row or tile,
// its picture, its menu and its selection, and what a tap does. The browser
// knows nothing of what the files are; the caller subclasses this. The
// defaults list every entry by name, with no menus and no selection.
class FileExplorerSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("subclassed by the caller")

public:
    explicit FileExplorerSource(QObject *parent = nullptr);

    // Taken anew for each listing; its functions run on a worker.
    virtual FileExplorerFilter filter() const;

    // The cells of a file's row or tile: tappable-text data
    // ({segments: [{text, link}], separator}), one per column (list view) or
    // title and subtitle lines (grid view). Empty: the file's name is shown.
    Q_INVOKABLE virtual QVariantList cells(const QString &path, int viewType) const;
    // The picture of a file (an image address); empty: the generic icon.
    Q_INVOKABLE virtual QString leading(const QString &path) const;

    // Menu entries {value, text, icon} of a file and of a folder.
    Q_INVOKABLE virtual QVariantList fileMenuItems(const QString &path);
    Q_INVOKABLE virtual QVariantList directoryMenuItems(const QString &path);
    Q_INVOKABLE virtual void fileMenuSelected(const QString &path, const QVariant &value);
    Q_INVOKABLE virtual void directoryMenuSelected(const QString &path, const QVariant &value);
    // A file was tapped: all files of the listing in display order and the
    // tapped one's position among them.
    Q_INVOKABLE virtual void fileTapped(const QStringList &files, int index);

    Q_INVOKABLE virtual bool isFileSelectable(const QString &path) const;
    Q_INVOKABLE virtual bool isFileSelected(const QString &path) const;
    Q_INVOKABLE virtual void setFileSelected(const QString &path, bool selected);

signals:
    // The selection changed: selection marks are read again.
    void selectionChanged();
    // The content of rows changed (not which entries are listed): rows are
    // read again.
    void contentChanged();
};
