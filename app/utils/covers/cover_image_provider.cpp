/*
 * Turns a cover address into a decoded picture without blocking the caller, and keeps decoded
 * pictures in a least-recently-used cache capped in bytes. requestImageResponse() returns an empty
 * response at once; the work then hops from the response's event loop to the resolver's thread,
 * waits in a time-sliced queue for CoverResolver::resolveFile(), and goes on to a thread pool when
 * the cache has no match. Each hop carries its own copies of the pointers it needs, since the
 * provider, resolver or queue may go away in between. The cache is reached from several threads
 * under one mutex.
 */
#include "app/utils/covers/cover_image_provider.h"

#include "app/utils/covers/cover_resolver.h"
#include "platform/async.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QQueue>
#include <QTimer>
#include <QImageReader>
#include <QMutexLocker>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

#include <atomic>

const std::shared_ptr<CoverImageCache> &CoverImageCache::shared()
{
    static const std::shared_ptr<CoverImageCache> cache = std::make_shared<CoverImageCache>();
    return cache;
}

QImage CoverImageCache::find(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return {};
    // splice() relinks the node instead of copying it, so the iterator stored in the entry stays
    // valid.
    m_order.splice(m_order.begin(), m_order, found->position);
    // The returned copy shares its pixels with the entry, so isDetached() turns false and the
    // image stops counting as idle while the caller holds it.
    return found->image;
}

void CoverImageCache::insert(const QString &key, const QImage &image)
{
    QMutexLocker locker(&m_mutex);
    auto found = m_entries.find(key);
    // An entry already under the key goes first, or its bytes would be counted twice and its old
    // node left in the order. This happens when two requests miss the cache and decode the same
    // picture side by side.
    if (found != m_entries.end()) {
        m_bytes -= found->image.sizeInBytes();
        m_order.erase(found->position);
        m_entries.erase(found);
    }
    m_order.push_front(key);
    m_entries.insert(key, Entry{image, m_order.begin()});
    m_bytes += image.sizeInBytes();
    // The caller still holds the image, so the new entry is not idle yet; it goes at once only
    // when it is larger than m_capacity by itself.
    trimLocked();
}

void CoverImageCache::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

void CoverImageCache::setCapacity(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    m_capacity = bytes;
    trimLocked();
}

qint64 CoverImageCache::capacity() const
{
    QMutexLocker locker(&m_mutex);
    return m_capacity;
}

void CoverImageCache::setIdleCapacity(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    m_idleCapacity = bytes;
    trimLocked();
}

qint64 CoverImageCache::idleCapacity() const
{
    QMutexLocker locker(&m_mutex);
    return m_idleCapacity;
}

void CoverImageCache::trim()
{
    QMutexLocker locker(&m_mutex);
    trimLocked();
}

qint64 CoverImageCache::bytes() const
{
    QMutexLocker locker(&m_mutex);
    return m_bytes;
}

qint64 CoverImageCache::idleBytes() const
{
    QMutexLocker locker(&m_mutex);
    qint64 idle = 0;
    for (const Entry &entry : m_entries) {
        if (entry.image.isDetached())
            idle += entry.image.sizeInBytes();
    }
    return idle;
}

int CoverImageCache::count() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_entries.size());
}

// Needs m_mutex held: the mutex is not recursive, so locking it again here would deadlock. The
// total cap comes first and drops entries whether or not a view uses them; a view keeps its own
// reference and goes on showing the picture.
void CoverImageCache::trimLocked()
{
    while (m_bytes > m_capacity && !m_order.empty()) {
        const QString last = m_order.back();
        m_order.pop_back();
        auto found = m_entries.find(last);
        if (found != m_entries.end()) {
            m_bytes -= found->image.sizeInBytes();
            m_entries.erase(found);
        }
    }
    // An image no one else holds has a reference count of one: the cache's.
    qint64 idle = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.image.isDetached())
            idle += entry.image.sizeInBytes();
    }
    // Walks from the oldest entry to the newest, passing over images in use. erase() returns the
    // node after the removed one, so the next --it lands on the next newer entry. With a 16 MiB
    // idle cap and three idle pictures of 8 MiB, the oldest goes, idle falls from 24 to 16 and the
    // loop ends.
    for (auto it = m_order.end(); idle > m_idleCapacity && it != m_order.begin();) {
        --it;
        auto found = m_entries.find(*it);
        if (found == m_entries.end() || !found->image.isDetached())
            continue;
        const qint64 size = found->image.sizeInBytes();
        idle -= size;
        m_bytes -= size;
        m_entries.erase(found);
        it = m_order.erase(it);
    }
}

// The look-ups waiting for the event loop. They run from a zero timer for
// at most a slice of each turn, so that a screenful of new covers never
// holds the loop up for long.
class CoverResolveQueue : public QObject
{
public:
    static constexpr qint64 sliceNs = 2'000'000;

    CoverResolveQueue()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { drain(); });
    }
    // Call it on the queue's own thread: m_jobs has no lock, and a QTimer can be started only from
    // the thread it lives in.
    void add(std::function<void()> job)
    {
        m_jobs.enqueue(std::move(job));
        if (!m_timer.isActive())
            m_timer.start();
    }

private:
    void drain()
    {
        QElapsedTimer slice;
        slice.start();
        // The slice is checked between jobs, so one slow job can overrun it. A job leaves the
        // queue before it runs and may therefore call add() itself.
        while (!m_jobs.isEmpty() && slice.nsecsElapsed() < sliceNs)
            m_jobs.dequeue()();
        if (m_jobs.isEmpty())
            m_timer.stop();
    }

    QTimer m_timer{this};
    QQueue<std::function<void()>> m_jobs;
};

namespace {

// One request of the provider. finished() is emitted exactly once, from
// whichever thread ends the work; the toolkit deletes the response after it.
class CoverImageResponse : public QQuickImageResponse
{
public:
    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker locker(&m_mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_error;
    }
    // Only raises a flag that the pool job reads before decoding; a decode under way runs to its
    // end, and a cancelled response still emits finished().
    void cancel() override { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

    void finish(const QImage &image, const QString &error)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_image = image;
            m_error = error;
        }
        // Emitted with the lock released: a directly connected slot may call textureFactory() or
        // errorString(), which take the same mutex.
        emit finished();
    }

private:
    mutable QMutex m_mutex;
    QImage m_image;
    QString m_error;
    std::atomic_bool m_cancelled = false;
};

// One file at one size, as long as the file is unchanged: the keys showing
// the same file share its decoded picture, and a rewritten file (a new
// cover saved under the same name) is decoded afresh.
QString cacheKey(const QString &file, const QSize &size)
{
    // A 52340-byte file changed at millisecond 1000 and asked at 128x128 gives
    // "/c/a.jpg|1000|52340|128|128".
    const QFileInfo info(file);
    // Joined, not arg(): file names may hold "%1"-like text.
    return QStringList{file, QString::number(info.lastModified().toMSecsSinceEpoch()), QString::number(info.size()),
                       QString::number(size.width()), QString::number(size.height())}
        .join(QLatin1Char('|'));
}

} // namespace

CoverImageProvider::CoverImageProvider(CoverResolver *resolver, QThreadPool *pool,
                                       std::shared_ptr<CoverImageCache> cache)
    : m_resolver(resolver), m_pool(pool ? pool : QThreadPool::globalInstance()),
      m_cache(cache ? std::move(cache) : std::make_shared<CoverImageCache>())
{
    if (resolver) {
        auto *queue = new CoverResolveQueue;
        queue->moveToThread(resolver->thread());
        // Goes with the resolver's thread's objects when the provider stays.
        queue->setParent(nullptr);
        // Resolver or provider may go first, and either one schedules the queue's deletion;
        // m_queue then turns null by itself. deleteLater() is used because the queue can live on
        // another thread.
        QObject::connect(resolver, &QObject::destroyed, queue, &QObject::deleteLater);
        m_queue = queue;
    }
}

CoverImageProvider::~CoverImageProvider()
{
    if (m_queue)
        m_queue->deleteLater();
}

// "Album-42?g=3" gives the key "Album-42" and generation 3. The last "?g=" is the real mark, as
// makeAddress() percent-encodes any question mark within the key.
bool CoverImageProvider::parseId(const QString &id, QString &key, quint64 &generation)
{
    const qsizetype mark = id.lastIndexOf(QLatin1String("?g="));
    if (mark < 0)
        return false;
    bool ok = false;
    generation = id.mid(mark + 3).toULongLong(&ok);
    if (!ok)
        return false;
    key = QUrl::fromPercentEncoding(id.left(mark).toUtf8());
    return true;
}

QImage CoverImageProvider::decode(const QString &file, const QSize &requestedSize, QString *error)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (requestedSize.width() > 0 || requestedSize.height() > 0) {
        QSize target(requestedSize.width(), requestedSize.height());
        if (full.isValid() && !full.isEmpty()) {
            // A side not asked for follows from the other: 1200x800 asked at width 300 gives 800 *
            // 300 / 1200 = 200 high. The product is taken in 64 bits so that large pictures cannot
            // overflow an int. A 2000x10 strip asked at width 100 comes to height 0, which
            // expandedTo() lifts to 1.
            if (target.width() <= 0)
                target.setWidth(int(qint64(full.width()) * target.height() / full.height()));
            else if (target.height() <= 0)
                target.setHeight(int(qint64(full.height()) * target.width() / full.width()));
            else
                target = full.scaled(target, Qt::KeepAspectRatio);
            // Never decode larger than the picture itself.
            if (target.width() < full.width() && target.height() < full.height())
                reader.setScaledSize(target.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, reader.errorString());
        return image;
    }
    // The two formats the scene graph's texture takes without a copy.
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

QQuickImageResponse *CoverImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CoverImageResponse;
    QString key;
    quint64 generation = 0;
    // The toolkit connects to finished() only after this returns: the work
    // starts from the response's own thread's event loop, after that.
    if (!parseId(id, key, generation) || !m_resolver) {
        QMetaObject::invokeMethod(
            response, [response, id] { response->finish({}, QStringLiteral("not a cover address: %1").arg(id)); },
            Qt::QueuedConnection);
        return response;
    }
    // Copied to locals because the lambdas run later, when the provider itself may be gone;
    // capturing this would leave them with a dangling pointer.
    QPointer<CoverResolver> resolver = m_resolver;
    std::shared_ptr<CoverImageCache> cache = m_cache;
    QThreadPool *pool = m_pool;
    QPointer<CoverResolveQueue> queue = m_queue;
    // The generation only makes the address new (so views ask again); the
    // file's own state decides whether a decoded picture is still good.
    QMetaObject::invokeMethod(response, [resolver, queue, cache, pool, response, key, requestedSize] {
    if (!resolver || !queue) {
        response->finish({}, QStringLiteral("the cover resolver is gone"));
        return;
    }
    // The look-up runs on the resolver's (the event loop's) thread.
    QMetaObject::invokeMethod(
        queue.data(),
        [queue, resolver, cache, pool, response, key, requestedSize] {
          queue->add([resolver, cache, pool, response, key, requestedSize] {
            if (!resolver) {
                response->finish({}, QStringLiteral("the cover resolver is gone"));
                return;
            }
            // Captures nothing and takes its arguments by value, so they live in the coroutine's
            // frame. Captures would live in the closure, which is destroyed while the coroutine
            // may still be suspended in resolveFile().
            auto run = [](QPointer<CoverResolver> resolver, std::shared_ptr<CoverImageCache> cache, QThreadPool *pool,
                          CoverImageResponse *response, QString key, QSize requestedSize) -> QCoro::Task<> {
                QString file;
                try {
                    file = co_await resolver->resolveFile(key);
                } catch (...) {
                    response->finish({}, platform::describeError(std::current_exception()));
                    co_return;
                }
                const QString decodedKey = cacheKey(file, requestedSize);
                const QImage cached = cache->find(decodedKey);
                if (!cached.isNull()) {
                    response->finish(cached, {});
                    co_return;
                }
                pool->start([cache, response, file, decodedKey, requestedSize] {
                    if (response->cancelled()) {
                        response->finish({}, QStringLiteral("cancelled"));
                        return;
                    }
                    QString error;
                    const QImage image = decode(file, requestedSize, &error);
                    // A failed decode is not cached, so the next request for the picture tries the
                    // file again.
                    if (!image.isNull())
                        cache->insert(decodedKey, image);
                    response->finish(image, error);
                });
            };
            platform::runDetached(run(resolver, cache, pool, response, key, requestedSize),
                                  QStringLiteral("cover image"));
          });
        },
        Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    return response;
}
