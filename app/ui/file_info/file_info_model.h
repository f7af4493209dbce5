#pragma once

#include "tags/tag_map.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tags { class TagReader; }

// The file information page's state: every tag of one file or address, read
// with a tag reader of its own, as rows of key and value, plus "resource";
// the embedded picture in a private temporary file that goes with the model.
class FileInfoModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // Setting it the first time starts the read.
    Q_PROPERTY(QString resource READ resource WRITE setResource NOTIFY resourceChanged FINAL)
    // The read has ended (well or not).
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged FINAL)
    // Why the tags could not be read; empty when they were.
    Q_PROPERTY(QString error READ error NOTIFY readyChanged FINAL)
    // The embedded picture; empty without one.
    Q_PROPERTY(QUrl picture READ picture NOTIFY readyChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY readyChanged FINAL)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole };

    explicit FileInfoModel(QObject *parent = nullptr);
    ~FileInfoModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString resource() const { return m_resource; }
    void setResource(const QString &resource);
    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    QUrl picture() const { return m_hasPicture ? QUrl::fromLocalFile(m_pictureFile) : QUrl(); }
    int count() const { return int(m_map.size()); }
    // The picture file, made when the read starts (empty before).
    QString pictureFile() const { return m_pictureFile; }
    const tags::TagMap &map() const { return m_map; }

    // One JSON object: the keys as read, then "resource".
    Q_INVOKABLE QString json() const;
    Q_INVOKABLE void copyJson() const;
    Q_INVOKABLE void copyValue(int row) const;

    // Completes when the read has ended.
    QCoro::Task<> read();

signals:
    void resourceChanged();
    void readyChanged();

private:
    QString m_resource;
    bool m_ready = false;
    bool m_started = false;
    bool m_hasPicture = false;
    QString m_error;
    QString m_pictureFile;
    tags::TagMap m_map;
    std::shared_ptr<tags::TagReader> m_reader;
};
