/*
 * Checks small platform helpers one slot at a time: turning a number into an enum value, creating
 * files and directories with exact modes, a coroutine wait queue and the pinning of the local time
 * zone. The file cases work in a temporary folder and read modes back through lstat, apart from
 * the helpers under test. The umask and TZ belong to the whole process, so the cases that change
 * them save the old value first.
 */
#include "platform/enum_index.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "platform/wait_queue.h"

#include "testing/wait_for.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace helpers {
// Q_ENUM_NS needs the meta-object that this gives the namespace. Only Listed is registered there;
// Counted states its number of values through enumValueCount(), so both kinds of enum are covered.
Q_NAMESPACE
enum class Listed { first, second, third };
Q_ENUM_NS(Listed)
enum class Counted { a, b };
constexpr int enumValueCount(Counted) { return 2; }
} // namespace helpers

namespace {

// Permission bits of the path itself: lstat does not follow a link, and the mask drops the file
// type bits. A failure gives -1, which no mode equals.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Runs as soon as it is called, up to co_await, so the order of the calls is the order in the
// queue. The queue and the log are held by reference and must outlive the task.
QCoro::Task<> waitIn(platform::WaitQueue &queue, QStringList &log, QString name)
{
    auto waiting = queue.wait();
    const std::optional<qsizetype> handed = co_await waiting;
    log.append(name + (handed ? QStringLiteral(":handed %1").arg(*handed) : QStringLiteral(":woken")));
}

} // namespace

class PlatformHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void enumIndexes_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<int>("listed"); // -1: none
        QTest::addColumn<int>("counted");
        QTest::newRow("first") << qint64(0) << 0 << 0;
        QTest::newRow("last of the shorter") << qint64(1) << 1 << 1;
        QTest::newRow("past the shorter") << qint64(2) << 2 << -1;
        QTest::newRow("past both") << qint64(3) << -1 << -1;
        QTest::newRow("negative") << qint64(-1) << -1 << -1;
        // Cut to 32 bits, 1 << 40 would become 0 and pass for the first value.
        QTest::newRow("huge") << (qint64(1) << 40) << -1 << -1;
    }
    void enumIndexes()
    {
        QFETCH(qint64, index);
        QFETCH(int, listed);
        QFETCH(int, counted);
        QCOMPARE(platform::enumCount<helpers::Listed>(), 3);
        QCOMPARE(platform::enumCount<helpers::Counted>(), 2);
        const auto l = platform::enumFromIndex<helpers::Listed>(index);
        QCOMPARE(l.has_value(), listed >= 0);
        if (l)
            QCOMPARE(int(*l), listed);
        const auto c = platform::enumFromIndex<helpers::Counted>(index);
        QCOMPARE(c.has_value(), counted >= 0);
        if (c)
            QCOMPARE(int(*c), counted);
    }

    void exclusiveFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        // Without a umask the mode found is the one the helper asked for; a mask of 077, for
        // instance, would turn 0640 into 0600.
        const mode_t previous = ::umask(0);
        QVERIFY(platform::createFileExclusively(path, 0640));
        ::umask(previous);
        QCOMPARE(modeOf(path), 0640);
        QVERIFY(!platform::createFileExclusively(path, 0600)); // never reused
        QCOMPARE(modeOf(path), 0640);
        // A link is not followed, not even a dangling one.
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), link));
        QVERIFY(!platform::createFileExclusively(link, 0600));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("target"))));
        // A path already taken gives false, but a missing parent folder is an exception.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 platform::createFileExclusively(dir.filePath(QStringLiteral("missing/f"))));
    }

    void privateDirectories()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/Covers"));
        const mode_t previous = ::umask(0);
        platform::createPrivateDirectory(path);
        ::umask(previous);
        QCOMPARE(modeOf(path), 0700);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a/b"))).isDir());
        // An existing folder is left as it is.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther));
        platform::createPrivateDirectory(path);
        // 0705 is full access for the owner and read and enter for others; setting 0700 again
        // would show here.
        QCOMPARE(modeOf(path), 0705);
        QVERIFY(QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, platform::createPrivateDirectory(dir.filePath(QStringLiteral("file/x"))));
    }

    void waitQueueServesInOrder()
    {
        platform::WaitQueue queue;
        QStringList log;
        auto a = waitIn(queue, log, QStringLiteral("a"));
        auto b = waitIn(queue, log, QStringLiteral("b"));
        auto c = waitIn(queue, log, QStringLiteral("c"));
        QCOMPARE(queue.size(), 3);
        QVERIFY(queue.wakeOne(7));
        QVERIFY(log.isEmpty()); // resumed from the event loop, not inside wakeOne()
        QTRY_COMPARE(log, QStringList{QStringLiteral("a:handed 7")});
        queue.wakeAll();
        QVERIFY(queue.empty());
        QVERIFY(!queue.wakeOne());
        QTRY_COMPARE(log, (QStringList{QStringLiteral("a:handed 7"), QStringLiteral("b:woken"), QStringLiteral("c:woken")}));
        // The coroutines refer to the queue and the log, so they are run to their end before those
        // go.
        testsupport::waitFor(std::move(a));
        testsupport::waitFor(std::move(b));
        testsupport::waitFor(std::move(c));
    }

    // Pinning the zone keeps every local time as it was and a zone the user
    // chose.
    void localTimeZonePinned()
    {
        const QByteArray saved = qgetenv("TZ");
        // qgetenv() gives an empty array for an unset variable and for an empty one, so whether it
        // was set is kept apart.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "XYZ-3");
        QVERIFY(!platform::pinLocalTimeZone());
        QCOMPARE(qgetenv("TZ"), QByteArray("XYZ-3"));

        qunsetenv("TZ");
        QStringList before;
        // From the start of 1970 to 2096, the last being past what 32-bit signed seconds can hold.
        const QList<qint64> instants{0, 1'500'000'000'000, 1'600'000'000'000, 1'690'000'000'000, 4'000'000'000'000};
        for (qint64 ms : instants)
            before << QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODate);
        const bool pinned = platform::pinLocalTimeZone();
        QCOMPARE(pinned, QFileInfo::exists(QStringLiteral("/etc/localtime")));
        if (pinned)
            QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QStringList after;
        for (qint64 ms : instants)
            after << QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODate);
        QCOMPARE(after, before);

        if (hadZone)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
    }
};

QTEST_GUILESS_MAIN(PlatformHelpersTest)
#include "tst_platform_helpers.moc"
