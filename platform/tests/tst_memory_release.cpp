#include "platform/memory_release.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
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
