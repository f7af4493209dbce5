#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>

#include <list>
#include <memory>

class CoverResolver;
class QThreadPool;
class CoverResolveQueue;

// Decoded covers, most recently used first. Safe to use from any thread.
//
// Two caps, in bytes: one on every image it holds (the decoded-image limit
// the start-up sets), and one on the images that only the cache still holds
// (no view shows them any more; they are kept so that a view showing them
// again need not decode them again). Images a view shows are shared with the
// view, not copied, so they cost nothing beyond what the view holds; without
// the second cap a stream of new covers (a queue skipped through, a library
// browsed) would keep the whole first cap of pictures nobody shows.
class CoverImageCache
{
public:
    static constexpr qint64 defaultCapacity = qint64(200) * 1024 * 1024;
    // About two screens of grid tiles at display size.
    static constexpr qint64 defaultIdleCapacity = qint64(16) * 1024 * 1024;

    explicit CoverImageCache(qint64 capacity = defaultCapacity, qint64 idleCapacity = defaultIdleCapacity)
        : m_capacity(capacity), m_idleCapacity(idleCapacity)
    {
    }

    // The cache the providers of the process share unless given another.
    static const std::shared_ptr<CoverImageCache> &shared();

    // The image stored under the key (and marks it recently used), or a
    // null image.
    QImage find(const QString &key);
    // Stores the image, dropping the least recently used ones beyond the caps.
    void insert(const QString &key, const QImage &image);
    void clear();
    void setCapacity(qint64 bytes);
    qint64 capacity() const;
    void setIdleCapacity(qint64 bytes);
    qint64 idleCapacity() const;
    // Drops the least recently used images beyond the caps now (views may
    // have let go of some since the last insert).
    void trim();
    // Bytes of every image held, and of those only the cache holds.
    qint64 bytes() const;
    qint64 idleBytes() const;
    int count() const;

private:
    void trimLocked();

    mutable QMutex m_mutex;
    qint64 m_capacity;
    qint64 m_idleCapacity;
    qint64 m_bytes = 0;
    std::list<QString> m_order;
    struct Entry
    {
        QImage image;
        std::list<QString>::iterator position;
    };
    QHash<QString, Entry> m_entries;
};

// The "cover" image provider: an address made by CoverResolver::cover() is
// resolved by the resolver on the event loop, and its file is decoded in a
// thread pool at the asked size (keeping the picture's proportions). The
// views ask in device pixels (their size times the screen's pixel ratio), so
// a cover is decoded as large as it is drawn and no larger. Decoded pictures
// are cached by file and size, not by key: the views that show one file at
// one size (the default cover on many tiles) share one decoded picture.
class CoverImageProvider : public QQuickAsyncImageProvider
{
public:
    // Decodes into the shared cache unless given another.
    explicit CoverImageProvider(CoverResolver *resolver, QThreadPool *pool = nullptr,
                                std::shared_ptr<CoverImageCache> cache = CoverImageCache::shared());
    ~CoverImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The key and generation an image id names; false when it is not one.
    static bool parseId(const QString &id, QString &key, quint64 &generation);
    // Decodes a file at the asked size (the full size when none is asked;
    // never larger than the picture), in a format the scene graph takes as it is (so a view shares
    // the cached image rather than a converted copy); a null image and the
    // reason when it cannot.
    static QImage decode(const QString &file, const QSize &requestedSize, QString *error);

    CoverImageCache &cache() { return *m_cache; }

private:
    QPointer<CoverResolver> m_resolver;
    QThreadPool *m_pool;
    // Lives on the resolver's thread: look-ups run there a few at a time.
    QPointer<CoverResolveQueue> m_queue;
    std::shared_ptr<CoverImageCache> m_cache;
};
