#include "platform/memory_release.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>

using platform::FreedMemoryRelease;

namespace {

// Notes the thread that destroyed the last copy.
struct Marker
{
    std::shared_ptr<std::atomic<QThread *>> destroyedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    class Note
    {
    public:
        explicit Note(std::shared_ptr<std::atomic<QThread *>> target) : m_target(std::move(target)) {}
        Note(const Note &) = delete;
        Note &operator=(const Note &) = delete;
        ~Note() { *m_target = QThread::currentThread(); }

    private:
        std::shared_ptr<std::atomic<QThread *>> m_target;
    };
    std::shared_ptr<Note> note = std::make_shared<Note>(destroyedOn);
};

// Blocks kept where the compiler cannot see them unused.
void *volatile g_block = nullptr;

constexpr std::size_t mebibyte = 1024 * 1024;

} // namespace

class TestMemoryRelease : public QObject
{
    Q_OBJECT

private slots:
    // The last references handed over go on a worker thread, not the caller's.
    void releaseOnWorkerDestroysElsewhere()
    {
        Marker marker;
        const std::shared_ptr<std::atomic<QThread *>> destroyedOn = marker.destroyedOn;
        platform::releaseOnWorker(std::move(marker));
        QTRY_VERIFY(*destroyedOn != nullptr);
        QVERIFY(*destroyedOn != QThread::currentThread());
    }

    // After a larger block was freed (a stored queue's text), a block of the
    // set size or more is still taken from the system on its own, not from
    // the arena where its hole would stay resident, and goes back whole.
    void largeBlocksGoBackWhole_data()
    {
        QTest::addColumn<std::size_t>("size");
        QTest::newRow("the set size") << platform::largeBlock;
        QTest::newRow("5 MiB") << 5 * mebibyte;
        QTest::newRow("12 MiB") << 12 * mebibyte;
    }

    void largeBlocksGoBackWhole()
    {
        QFETCH(std::size_t, size);
        platform::tuneAllocator();
        g_block = std::malloc(17 * mebibyte);
        QVERIFY(g_block);
        std::free(g_block);

        const struct mallinfo2 before = ::mallinfo2();
        g_block = std::malloc(size);
        QVERIFY(g_block);
        const struct mallinfo2 held = ::mallinfo2();
        std::free(g_block);
        g_block = nullptr;
        const struct mallinfo2 after = ::mallinfo2();

        QCOMPARE(held.hblks, before.hblks + 1);
        QVERIFY2(held.hblkhd >= before.hblkhd + size,
                 qPrintable(QStringLiteral("%1 bytes taken on their own for a block of %2")
                                .arg(held.hblkhd - before.hblkhd)
                                .arg(size)));
        QCOMPARE(after.hblks, before.hblks);
        QCOMPARE(after.hblkhd, before.hblkhd);
    }

    // A burst of calls, from this thread and from another, ends in a single
    // release once the calls stop.
    void burstEndsInOneRelease()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!FreedMemoryRelease::pending(), 20000);
        const int before = FreedMemoryRelease::releases();
        for (int i = 0; i < 200; ++i)
            FreedMemoryRelease::releaseAfterQuiet(std::chrono::milliseconds(300));
        QThread *other = QThread::create([] {
            for (int i = 0; i < 200; ++i)
                FreedMemoryRelease::releaseAfterQuiet(std::chrono::milliseconds(300));
        });
        other->start();
        QVERIFY(other->wait(20000));
        delete other;
        QVERIFY(FreedMemoryRelease::pending());
        QTRY_COMPARE_WITH_TIMEOUT(FreedMemoryRelease::releases(), before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!FreedMemoryRelease::pending(), 20000);
        QCOMPARE(FreedMemoryRelease::releases(), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestMemoryRelease)
#include "tst_memory_release.moc"
