// The folder picker's state: the storages (the host's, or the local places
// when the host has none, as on Linux), the sort and icon rules, the back
// rules with one and with two storages, a listing that arrives after the
// user has gone elsewhere, and an unreadable folder.

#include "app/ui/directory_picker/directory_picker_model.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// A lookup answering these storages (kept for as long as the lookup is).
DirectoryPickerModel::StorageLookup storagesOf(const QStringList &storages)
{
    auto kept = std::make_shared<const QStringList>(storages);
    return [kept]() -> QCoro::Task<QStringList> {
        QStringList answer = *kept;
        co_return answer;
    };
}

QStringList names(const QVariantList &entries)
{
    QStringList list;
    for (const QVariant &entry : entries)
        list << entry.toMap().value(QStringLiteral("name")).toString();
    return list;
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestDirectoryPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    // On Linux the host's storage controller always fails: the failure is
    // printed, the home folder is offered, and with that one storage the
    // picker opens it at once and reads it.
    void linuxFallsBackToHome()
    {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        QDir(m_home.path()).mkpath(QStringLiteral("Albums"));
        DirectoryPickerModel model;
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(model.storagesKnown(), 1000);
        QVERIFY(!model.hostStorages());
        QVERIFY(model.storages().contains(QDir::cleanPath(m_home.path())));
        if (model.storages().size() == 1) {
            QCOMPARE(model.levels(), QStringList{QDir::cleanPath(m_home.path())});
            QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), 1000);
            QVERIFY(names(model.entries()).contains(QStringLiteral("Albums")));
        }
        qputenv("HOME", home);
    }

    void sortAndIcons()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("b"));
        QDir(dir.path()).mkpath(QStringLiteral("A"));
        touch(dir.filePath(QStringLiteral("c.mp3")));
        touch(dir.filePath(QStringLiteral("D.txt")));
        DirectoryPickerModel model;
        model.setStorageLookup(storagesOf({dir.path()}));
        model.start();
        QTRY_VERIFY(model.storagesKnown() && !model.loading());
        QCOMPARE(names(model.entries()), (QStringList{"A", "b", "c.mp3", "D.txt"}));
        QStringList icons;
        for (const QVariant &entry : model.entries())
            icons << entry.toMap().value(QStringLiteral("icon")).toString();
        QCOMPARE(icons, (QStringList{"folder", "folder", "audiotrack", "insert_drive_file"}));
        QCOMPARE(model.entries().first().toMap().value(QStringLiteral("path")).toString(), dir.filePath(QStringLiteral("A")));
    }

    void iconRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("icon");
        QTest::newRow("folder") << "music.mp3" << true << "folder";
        QTest::newRow("flac upper") << "A.FLAC" << false << "audiotrack";
        QTest::newRow("playlist") << "list.m3u" << false << "audiotrack";
        QTest::newRow("text") << "notes.txt" << false << "insert_drive_file";
        QTest::newRow("no extension") << "README" << false << "insert_drive_file";
        QTest::newRow("ends in dot") << "song." << false << "insert_drive_file";
    }
    void iconRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, icon);
        QCOMPARE(DirectoryPickerModel::iconFor(name, folder), icon);
    }

    // One storage: back from its level closes. Two: back from a first level
    // goes to the storage list first, and closes from there.
    void backRules()
    {
        DirectoryPickerModel one;
        one.setLister([](const QString &) { return QList<DirectoryPickerModel::Entry>{{QStringLiteral("x"), true}}; });
        one.setStorageLookup(storagesOf({QStringLiteral("/only")}));
        one.start();
        QTRY_VERIFY(one.storagesKnown() && !one.loading());
        one.open(QStringLiteral("x"));
        QTRY_VERIFY(!one.loading());
        QVERIFY(one.back());
        QCOMPARE(one.levels(), QStringList{"/only"});
        QVERIFY(!one.back());

        DirectoryPickerModel two;
        two.setLister([](const QString &) { return QList<DirectoryPickerModel::Entry>{}; });
        two.setStorageLookup(storagesOf({QStringLiteral("/phone"), QStringLiteral("/card")}));
        two.start();
        QTRY_VERIFY(two.storagesKnown());
        QVERIFY(two.levels().isEmpty());
        two.open(QStringLiteral("/card"));
        QCOMPARE(two.currentPath(), QStringLiteral("/card"));
        QVERIFY(two.back());
        QVERIFY(two.levels().isEmpty());
        QVERIFY(!two.back());
    }

    // A listing applies to its own level only: going up while a folder is
    // read leaves the parent with its own entries.
    void lateListingKeepsToItsLevel()
    {
        std::atomic<bool> release{false};
        DirectoryPickerModel model;
        model.setStorageLookup(storagesOf({QStringLiteral("/root")}));
        model.setLister([&release](const QString &path) {
            if (path == QStringLiteral("/root"))
                return QList<DirectoryPickerModel::Entry>{{QStringLiteral("A"), true}, {QStringLiteral("B"), true}};
            while (!release)
                QThread::msleep(5);
            return QList<DirectoryPickerModel::Entry>{{QStringLiteral("child.mp3"), false}};
        });
        model.start();
        QTRY_VERIFY(model.storagesKnown() && !model.loading());
        model.open(QStringLiteral("A"));
        QVERIFY(model.loading());
        model.up();
        QCOMPARE(names(model.entries()), (QStringList{"A", "B"}));
        QSignalSpy changes(&model, &DirectoryPickerModel::levelsChanged);
        release = true;
        // The late answer arrives and is dropped: nothing changes.
        QTest::qWait(200);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(names(model.entries()), (QStringList{"A", "B"}));
        QCOMPARE(model.levels(), QStringList{"/root"});
    }

    // A folder that cannot be read lists as empty, with one printed line.
    void unreadableFolderListsEmpty()
    {
        DirectoryPickerModel model;
        model.setStorageLookup(storagesOf({QStringLiteral("/no/such/folder")}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Listing /no/such/folder failed")));
        model.start();
        QTRY_VERIFY(model.storagesKnown() && !model.levels().isEmpty() && !model.loading());
        QVERIFY(model.entries().isEmpty());
    }

    // Storages the host names are its own; a lookup that fails falls back.
    void hostStoragesWin()
    {
        DirectoryPickerModel model;
        model.setLister([](const QString &) { return QList<DirectoryPickerModel::Entry>{}; });
        model.setStorageLookup([]() -> QCoro::Task<QStringList> {
            throw std::runtime_error("no storage controller");
            co_return QStringList{};
        });
        model.start();
        QTRY_VERIFY(model.storagesKnown());
        QVERIFY(!model.hostStorages());
        QVERIFY(!model.storages().isEmpty());
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestDirectoryPicker)
#include "tst_directory_picker.moc"
