/*
 * Reads the tags of one resource in a coroutine and shows them as a flat list of key and value
 * rows. Setting the resource starts the read, which creates a temporary file for the picture,
 * awaits the tag reader, then swaps in the rows and announces that it is ready. Success and
 * failure share that last step, so the page always gets at least the resource row.
 */
#include "app/ui/file_info/file_info_model.h"

#include "app/localization/localization.h"
#include "platform/async.h"
#include "platform/json.h"
#include "platform/temp_file.h"
#include "tags/tag_reader.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

FileInfoModel::FileInfoModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

FileInfoModel::~FileInfoModel()
{
    // A destructor cannot await, so the reader moves into a detached coroutine. It travels as a
    // parameter, which the coroutine frame keeps alive until disposal ends.
    if (m_reader)
        platform::runDetached([](std::shared_ptr<tags::TagReader> reader) -> QCoro::Task<> {
            co_await reader->dispose();
        }(std::move(m_reader)), QStringLiteral("FileInfoModel: dispose"));
    // The picture of this visit goes with the page (a read still running
    // removes it when it ends).
    if (!m_pictureFile.isEmpty())
        QFile::remove(m_pictureFile);
}

int FileInfoModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_map.size());
}

QVariant FileInfoModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const tags::TagMap::Entry &entry = m_map.entries().at(index.row());
    switch (role) {
    case KeyRole:
        return entry.first;
    case ValueRole:
    case Qt::DisplayRole:
        return entry.second;
    }
    return {};
}

QHash<int, QByteArray> FileInfoModel::roleNames() const
{
    return {{KeyRole, "key"}, {ValueRole, "value"}};
}

void FileInfoModel::setResource(const QString &resource)
{
    // The first non-empty resource is final; later values are ignored.
    if (!m_resource.isEmpty() || resource.isEmpty())
        return;
    m_resource = resource;
    emit resourceChanged();
    platform::runDetached(read(), QStringLiteral("FileInfoModel: read"));
}

QCoro::Task<> FileInfoModel::read()
{
    // The read runs once. Further callers wait for its end, and testing the flag first lets those
    // who come after it return at once.
    if (m_started) {
        while (!m_ready)
            co_await qCoro(this, &FileInfoModel::readyChanged);
        co_return;
    }
    m_started = true;
    QPointer<FileInfoModel> self(this);
    const QString resource = m_resource;
    QString picture;
    tags::TagMap map;
    QString error;
    try {
        // The path is also kept in a local, because the member cannot be read after the wait if
        // the model is gone.
        picture = m_pictureFile = platform::createTempFile();
        m_reader = std::make_shared<tags::TagReader>();
        // This second reference keeps the reader alive during the wait even if the destructor
        // gives the member away.
        const std::shared_ptr<tags::TagReader> reader = m_reader;
        map = co_await reader->metadata(resource, picture);
    } catch (const std::exception &e) {
        platform::printError(QStringLiteral("FileInfoModel: ") + resource, e);
        error = Localization::instance().FILE_INFORMATION_ERROR;
    }
    if (!self) {
        // The page went while the reader wrote the picture.
        if (!picture.isEmpty())
            QFile::remove(picture);
        co_return;
    }
    // The resource row shows whatever happened.
    map.insert(QStringLiteral("resource"), m_resource);
    beginResetModel();
    m_map = std::move(map);
    endResetModel();
    m_error = error;
    // The file exists before anything is read, so only its size tells whether a picture was
    // written.
    m_hasPicture = !m_pictureFile.isEmpty() && QFileInfo(m_pictureFile).size() > 0;
    // The flag must be set before the signal, since the waiting callers test it again when they
    // wake.
    m_ready = true;
    emit readyChanged();
}

QString FileInfoModel::json() const
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[key, value] : m_map) {
        // The comma goes before every pair but the first, so an empty map gives "{}".
        if (!first)
            out += u',';
        first = false;
        platform::json::appendString(out, key);
        out += u':';
        platform::json::appendString(out, value);
    }
    return out + u'}';
}

void FileInfoModel::copyJson() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(json());
}

void FileInfoModel::copyValue(int row) const
{
    // A row outside the list leaves the clipboard as it was.
    if (row < 0 || row >= m_map.size())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_map.entries().at(row).second);
}
