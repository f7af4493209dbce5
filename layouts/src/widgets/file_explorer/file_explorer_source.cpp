/*
 * Gives the neutral answer to each question the browser asks, so a subclass overrides only what it
 * needs. Empty results stand for no content, picture or menu, and the tap, menu and selection
 * calls do nothing.
 */
#include "layouts/src/widgets/file_explorer/file_explorer_source.h"

FileExplorerSource::FileExplorerSource(QObject *parent)
    : QObject(parent)
{
}

FileExplorerFilter FileExplorerSource::filter() const
{
    return {};
}

QVariantList FileExplorerSource::cells(const QString &, int) const
{
    // An empty list makes FileExplorerModel::data() put the file's name in the first cell.
    return {};
}

QString FileExplorerSource::leading(const QString &) const
{
    return {};
}

QVariantList FileExplorerSource::fileMenuItems(const QString &)
{
    return {};
}

QVariantList FileExplorerSource::directoryMenuItems(const QString &)
{
    return {};
}

void FileExplorerSource::fileMenuSelected(const QString &, const QVariant &)
{
}

void FileExplorerSource::directoryMenuSelected(const QString &, const QVariant &)
{
}

void FileExplorerSource::fileTapped(const QStringList &, int)
{
}

bool FileExplorerSource::isFileSelectable(const QString &) const
{
    return false;
}

bool FileExplorerSource::isFileSelected(const QString &) const
{
    return false;
}

void FileExplorerSource::setFileSelected(const QString &, bool)
{
}
