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

// Decoded covers, most recently used first, capped in bytes. Safe to use
// from any thread.
class CoverImageCache
{
public:
    static constexpr qint64 defaultCapacity = qint64(200) * 1024 * 1024;

    explicit CoverImageCache(qint64 capacity = defaultCapacity) : m_capacity(capacity) {}

    // The image stored under the key (and marks it recently used), or a
    // null image.
    QImage find(const QString &key);
    // Stores the image, dropping the least recently used ones beyond the cap.
    void insert(const QString &key, const QImage &image);
    void clear();
    void setCapacity(qint64 bytes);
    qint64 bytes() const;
    int count() const;

private:
    void trim();

    mutable QMutex m_mutex;
    qint64 m_capacity;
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
// thread pool at twice the asked size (keeping the picture's proportions).
class CoverImageProvider : public QQuickAsyncImageProvider
{
public:
    explicit CoverImageProvider(CoverResolver *resolver, QThreadPool *pool = nullptr);
    ~CoverImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The key and generation an image id names; false when it is not one.
    static bool parseId(const QString &id, QString &key, quint64 &generation);
    // Decodes a file at twice the asked size (the full size when none is
    // asked); a null image and the reason when it cannot.
    static QImage decode(const QString &file, const QSize &requestedSize, QString *error);

    CoverImageCache &cache() { return *m_cache; }

private:
    QPointer<CoverResolver> m_resolver;
    QThreadPool *m_pool;
    // Lives on the resolver's thread: look-ups run there a few at a time.
    QPointer<CoverResolveQueue> m_queue;
    std::shared_ptr<CoverImageCache> m_cache;
};
