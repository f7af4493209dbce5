#include "platform/json_store.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <stdexcept>

namespace platform {

namespace {

// One process-wide lock for the file operations themselves, so the
// synchronous and the asynchronous forms never interleave their steps (the
// object's AsyncMutex only orders the asynchronous calls among themselves).
std::mutex &fileLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<QJsonDocument> parse(const QByteArray &text)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return document;
}

std::optional<QJsonDocument> readFile(const QString &path, bool *existed)
{
    QFile file(path);
    if (existed)
        *existed = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

// Writes through a temporary sibling that replaces path only once complete
// and flushed to disk.
void writeAtomically(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    if (file.write(text) != text.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + error.toStdString());
    }
    if (!file.commit())
        throw std::runtime_error("cannot replace " + path.toStdString() + ": " + file.errorString().toStdString());
}

QJsonDocument readStore(const QString &path, const QString &backupPath, const QJsonDocument &fallback)
{
    bool existed = false;
    if (auto document = readFile(path, &existed))
        return *document;
    if (auto backup = readFile(backupPath, nullptr)) {
        if (existed)
            qWarning().noquote() << "JsonStore:" << path << "is damaged; reading its backup" << backupPath;
        return *backup;
    }
    if (existed)
        qWarning().noquote() << "JsonStore:" << path << "and its backup are unreadable; using the default";
    return fallback;
}

void writeStore(const QString &path, const QString &backupPath, const QJsonDocument &document)
{
    std::lock_guard guard(fileLock());
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw std::runtime_error("cannot create the folder " + info.absolutePath().toStdString());

    // The current file becomes the backup, but only when it is sound: a damaged
    // main file never replaces a good backup. A damaged one is kept aside
    // instead, so that nothing the user had is lost without a copy.
    QFile current(path);
    if (current.open(QIODevice::ReadOnly)) {
        const QByteArray text = current.readAll();
        current.close();
        if (parse(text)) {
            writeAtomically(backupPath, text);
        } else if (!text.isEmpty()) {
            const QString aside = JsonStore::damagedCopyPath(path);
            writeAtomically(aside, text);
            qWarning().noquote() << "JsonStore:" << path << "is damaged; it is kept as" << aside;
        }
    }
    writeAtomically(path, document.toJson(QJsonDocument::Indented));
}

// Runs fn on Qt's thread pool and hands its result or its very exception back
// (QtConcurrent would wrap a foreign exception into QUnhandledException).
template<typename Fn>
auto runInPool(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using R = std::invoke_result_t<Fn>;
    using Outcome = std::pair<std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>, std::exception_ptr>;
    // Named futures and functors only: GCC 12 mishandles temporaries with
    // destructors inside co_await expressions.
    auto job = [fn = std::move(fn)]() -> Outcome {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                return {true, nullptr};
            } else {
                return {fn(), nullptr};
            }
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    QFuture<Outcome> future = QtConcurrent::run(std::move(job));
    Outcome outcome = co_await future;
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.first);
}

} // namespace

JsonStore::JsonStore(QString path) : m_shared(std::make_shared<Shared>())
{
    m_shared->path = std::move(path);
}

QString JsonStore::damagedCopyPath(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QStringLiteral(".%1").arg(n);
    return aside;
}

QString JsonStore::backupPath() const
{
    return m_shared->path + QStringLiteral(".bak");
}

QCoro::Task<QJsonDocument> JsonStore::read(QJsonDocument fallback)
{
    // Nothing below touches the store itself once suspended: the shared
    // part stays alive in this frame until the guard has released its lock.
    const std::shared_ptr<Shared> shared = m_shared;
    const QString backup = backupPath();
    // Behind the lock, so a read sees every write requested before it.
    auto guard = co_await shared->lock.lock();
    auto job = [path = shared->path, backup, fallback = std::move(fallback)] {
        return readStore(path, backup, fallback);
    };
    co_return co_await runInPool(std::move(job));
}

QCoro::Task<> JsonStore::write(QJsonDocument document)
{
    const std::shared_ptr<Shared> shared = m_shared;
    const QString backup = backupPath();
    auto guard = co_await shared->lock.lock();
    auto job = [path = shared->path, backup, document = std::move(document)] {
        writeStore(path, backup, document);
    };
    co_await runInPool(std::move(job));
}

QJsonDocument JsonStore::readNow(const QJsonDocument &fallback) const
{
    return readStore(m_shared->path, backupPath(), fallback);
}

void JsonStore::writeNow(const QJsonDocument &document)
{
    writeStore(m_shared->path, backupPath(), document);
}

} // namespace platform
