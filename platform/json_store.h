#pragma once

#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QString>

#include <memory>

namespace platform {

// A JSON document kept in one file with a backup copy beside it
// ("<file>.bak"). Writes are serialised by a lock and atomic: the text goes
// to a temporary sibling that replaces the file only when complete, so a
// crash leaves either the old or the new document. A main file that is
// missing or does not parse is read from the backup instead; a damaged main
// file is kept aside ("<file>.damaged-<time>") before a write replaces it.
//
// A read or write under way keeps what it needs alive by itself, so the
// store may be destroyed while one is still running: it completes, and the
// lock it holds is released into memory that still exists.
class JsonStore
{
public:
    explicit JsonStore(QString path);

    const QString &path() const { return m_shared->path; }
    QString backupPath() const;
    // A new name for a damaged copy of path, beside it.
    static QString damagedCopyPath(const QString &path);

    // The stored document, from the backup when the main file is damaged;
    // fallback when neither parses.
    QCoro::Task<QJsonDocument> read(QJsonDocument fallback = {});
    // Writes the document; throws std::runtime_error when it cannot.
    QCoro::Task<> write(QJsonDocument document);

    // Synchronous forms for start-up code that cannot await.
    QJsonDocument readNow(const QJsonDocument &fallback = {}) const;
    void writeNow(const QJsonDocument &document);

private:
    struct Shared
    {
        QString path;
        AsyncMutex lock;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace platform
