#include "platform/json_store.h"

#include "testing/held_pool.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

using platform::JsonStore;

namespace {

QJsonDocument doc(int version)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                     {QStringLiteral("name"), QStringLiteral("caf\u00e9 \"quoted\"")}});
}

int versionOf(const QJsonDocument &document)
{
    return document.object().value(QStringLiteral("version")).toInt(-1);
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class JsonStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void writesAndKeepsThePreviousVersionAsBackup();
    void damagedMainFileIsReadFromBackup_data();
    void damagedMainFileIsReadFromBackup();
    void crashBetweenWriteAndRenameLeavesTheOldDocument();
    void fallbackWhenNothingParses();
    void createsMissingFolders();
    void failedWriteThrowsAndKeepsTheFile();
    void concurrentWritesAreSerialised();
    void storeDestroyedWhileWritingLetsTheWritesFinish();
};

void JsonStoreTest::writesAndKeepsThePreviousVersionAsBackup()
{
    QTemporaryDir dir;
    JsonStore store(dir.filePath(QStringLiteral("WindowState.JSON")));
    QCOMPARE(store.backupPath(), store.path() + QStringLiteral(".bak"));

    testsupport::waitFor(store.write(doc(1)));
    QVERIFY(!QFile::exists(store.backupPath())); // nothing to back up yet
    QCOMPARE(testsupport::waitFor(store.read()), doc(1));

    testsupport::waitFor(store.write(doc(2)));
    QCOMPARE(testsupport::waitFor(store.read()), doc(2));
    QCOMPARE(QJsonDocument::fromJson(readRaw(store.backupPath())), doc(1));

    store.writeNow(doc(3));
    QCOMPARE(store.readNow(), doc(3));
    QCOMPARE(QJsonDocument::fromJson(readRaw(store.backupPath())), doc(2));
}

void JsonStoreTest::damagedMainFileIsReadFromBackup_data()
{
    QTest::addColumn<QByteArray>("mainContent");
    QTest::addColumn<bool>("removeMain");
    QTest::newRow("cut off mid-write") << QByteArray("{\"version\": 3, \"na") << false;
    QTest::newRow("garbage") << QByteArray("\x00\x01garbage\xff", 11) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("scalar, not a document") << QByteArray("42") << false;
    QTest::newRow("missing") << QByteArray() << true;
}

void JsonStoreTest::damagedMainFileIsReadFromBackup()
{
    QFETCH(QByteArray, mainContent);
    QFETCH(bool, removeMain);

    QTemporaryDir dir;
    JsonStore store(dir.filePath(QStringLiteral("state.json")));
    store.writeNow(doc(1));
    store.writeNow(doc(2)); // backup now holds version 1
    if (removeMain)
        QVERIFY(QFile::remove(store.path()));
    else
        writeRaw(store.path(), mainContent);

    if (!removeMain)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is damaged; reading its backup")));
    QCOMPARE(testsupport::waitFor(store.read(doc(-1))), doc(1));
    QCOMPARE(versionOf(store.readNow()), 1);

    // The next write replaces the damaged file but never the good backup; the
    // damaged text is kept aside, as it was.
    if (!mainContent.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is damaged; it is kept as")));
    testsupport::waitFor(store.write(doc(5)));
    QCOMPARE(store.readNow(), doc(5));
    QCOMPARE(QJsonDocument::fromJson(readRaw(store.backupPath())), doc(1));
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("state.json.damaged-*")}, QDir::Files);
    if (mainContent.isEmpty()) {
        QCOMPARE(aside, QStringList());
    } else {
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readRaw(dir.filePath(aside.first())), mainContent);
    }
}

void JsonStoreTest::crashBetweenWriteAndRenameLeavesTheOldDocument()
{
    QTemporaryDir dir;
    JsonStore store(dir.filePath(QStringLiteral("state.json")));
    store.writeNow(doc(1));
    const QByteArray before = readRaw(store.path());

    // What a writer that died before its rename leaves: a partial temporary
    // sibling; the file itself is untouched.
    const QString stale = store.path() + QStringLiteral(".Xy12Ab");
    writeRaw(stale, QByteArray("{\"version\": 2, \"na"));

    QCOMPARE(testsupport::waitFor(store.read()), doc(1));
    QCOMPARE(readRaw(store.path()), before);

    testsupport::waitFor(store.write(doc(2)));
    QCOMPARE(testsupport::waitFor(store.read()), doc(2));
    QCOMPARE(QJsonDocument::fromJson(readRaw(store.backupPath())), doc(1));
    // Only the file, its backup and the unrelated stale sibling are there: the
    // write left no temporary file of its own behind.
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("state.json"), QStringLiteral("state.json.Xy12Ab"),
                                 QStringLiteral("state.json.bak")}));
}

void JsonStoreTest::fallbackWhenNothingParses()
{
    QTemporaryDir dir;
    JsonStore store(dir.filePath(QStringLiteral("state.json")));
    const QJsonDocument fallback(QJsonArray{1, 2, 3});
    // Neither file exists: the fallback, silently.
    QCOMPARE(testsupport::waitFor(store.read(fallback)), fallback);
    QVERIFY(store.readNow().isNull());

    writeRaw(store.path(), "{broken");
    writeRaw(store.backupPath(), "[also broken");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable; using the default")));
    QCOMPARE(store.readNow(fallback), fallback);
    // Both damaged files stay as they were until the next write.
    QCOMPARE(readRaw(store.path()), QByteArray("{broken"));
    QCOMPARE(readRaw(store.backupPath()), QByteArray("[also broken"));
}

void JsonStoreTest::createsMissingFolders()
{
    QTemporaryDir dir;
    JsonStore store(dir.filePath(QStringLiteral("a/b/state.json")));
    testsupport::waitFor(store.write(doc(1)));
    QCOMPARE(store.readNow(), doc(1));
}

void JsonStoreTest::failedWriteThrowsAndKeepsTheFile()
{
    QTemporaryDir dir;
    // A regular file where the folder would have to be.
    writeRaw(dir.filePath(QStringLiteral("blocker")), "x");
    JsonStore blocked(dir.filePath(QStringLiteral("blocker/state.json")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(blocked.write(doc(1))));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, blocked.writeNow(doc(1)));

    // The target is a folder: it cannot be replaced, and is left alone.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    JsonStore folder(dir.filePath(QStringLiteral("folder.json")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(folder.write(doc(1))));
    QVERIFY(QFileInfo(folder.path()).isDir());
}

void JsonStoreTest::concurrentWritesAreSerialised()
{
    QTemporaryDir dir;
    JsonStore store(dir.filePath(QStringLiteral("state.json")));
    std::vector<QCoro::Task<>> writes;
    QList<int> seen;
    auto reader = [](JsonStore &store, QList<int> &seen) -> QCoro::Task<> {
        seen.append(versionOf(co_await store.read(doc(-1))));
    };
    std::vector<QCoro::Task<>> reads;
    for (int i = 1; i <= 20; ++i) {
        writes.push_back(store.write(doc(i)));
        if (i % 5 == 0)
            reads.push_back(reader(store, seen));
    }
    for (auto &task : writes)
        testsupport::waitFor(task);
    for (auto &task : reads)
        testsupport::waitFor(task);
    QCOMPARE(store.readNow(), doc(20));
    QCOMPARE(QJsonDocument::fromJson(readRaw(store.backupPath())), doc(19));
    // Each read came in line after the writes requested before it.
    QCOMPARE(seen, (QList<int>{5, 10, 15, 20}));
}

void JsonStoreTest::storeDestroyedWhileWritingLetsTheWritesFinish()
{
    // The owner of a store (a window's state, say) may go while a write it
    // asked for is still running, or waiting for the one before it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    // The file work waits in the pool until the owner is gone.
    testsupport::HeldPool pool;
    // The store lives in a buffer that is overwritten once it is destroyed,
    // as freed memory may be reused at once.
    alignas(JsonStore) std::byte buffer[sizeof(JsonStore)];
    auto *store = new (buffer) JsonStore(path);
    QCoro::Task<> first = store->write(doc(1));
    QCoro::Task<> second = store->write(doc(2));
    QCoro::Task<QJsonDocument> read = store->read(doc(-1));
    store->~JsonStore();
    std::memset(buffer, 0xa5, sizeof buffer);
    pool.release();

    testsupport::waitFor(first);
    testsupport::waitFor(second);
    QCOMPARE(testsupport::waitFor(read), doc(2));
    QCOMPARE(JsonStore(path).readNow(), doc(2));
    QCOMPARE(QJsonDocument::fromJson(readRaw(path + QStringLiteral(".bak"))), doc(1));
}

QTEST_GUILESS_MAIN(JsonStoreTest)
#include "tst_json_store.moc"
