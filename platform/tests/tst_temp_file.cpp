/*
 * Checks createTempFile() against the real file system: what the new file is called, its size,
 * folder and permissions, and what is thrown when it can't be made. Cases work in their own
 * QTemporaryDir, so files are removed with it and folder listings see nothing else. The umask and
 * TMPDIR belong to the whole process, so a case that changes them undoes that before its first
 * check, as a failed check returns at once.
 */
#include "platform/temp_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <stdexcept>
#include <sys/stat.h>

class TempFileTest : public QObject
{
    Q_OBJECT

private slots:
    void createsAnEmptyPrivateUuidNamedFile_data();
    void createsAnEmptyPrivateUuidNamedFile();
    void namesNeverRepeat();
    void defaultsToTheSystemTemporaryFolder();
    void failsWhenTheFolderCannotExist();
};

// Permission bits without the file type: a regular file with st_mode 0100600 gives 0600. A failed
// stat gives 0, which can't match the expected 0600.
static mode_t fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

void TempFileTest::createsAnEmptyPrivateUuidNamedFile_data()
{
    QTest::addColumn<QString>("subFolder");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("umaskBits");
    QTest::newRow("plain") << "" << "" << 022;
    QTest::newRow("suffix") << "" << ".m3u" << 022;
    QTest::newRow("missing folders created") << "a/b/c" << "" << 022;
    // With umask 0 nothing is masked off, so 0600 must come from the creating call itself; a file
    // requested as 0666 would stay 0666 here.
    QTest::newRow("permissive umask") << "" << "" << 0;
}

void TempFileTest::createsAnEmptyPrivateUuidNamedFile()
{
    QFETCH(QString, subFolder);
    QFETCH(QString, suffix);
    QFETCH(int, umaskBits);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = subFolder.isEmpty() ? dir.path() : dir.filePath(subFolder);
    const mode_t previous = ::umask(mode_t(umaskBits));
    const QString path = platform::createTempFile(folder, suffix);
    ::umask(previous);

    const QFileInfo info(path);
    QVERIFY(info.isFile());
    QCOMPARE(info.size(), 0);
    QCOMPARE(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(folder));
    QCOMPARE(fileMode(path), mode_t(0600));

    QString name = info.fileName();
    QVERIFY(name.endsWith(suffix));
    // Only the UUID may remain, since the pattern below is anchored at both ends.
    name.chop(suffix.size());
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(v4.match(name).hasMatch(), qPrintable(name));
    QCOMPARE(QUuid::fromString(name).version(), QUuid::Random);
}

void TempFileTest::namesNeverRepeat()
{
    QTemporaryDir dir;
    QSet<QString> paths;
    for (int i = 0; i < 200; ++i)
        paths.insert(platform::createTempFile(dir.path()));
    // The set drops duplicates, so a repeated path would leave fewer than 200.
    QCOMPARE(paths.size(), 200);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 200);
}

void TempFileTest::defaultsToTheSystemTemporaryFolder()
{
    QTemporaryDir dir;
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString path = platform::createTempFile();
    qunsetenv("TMPDIR");
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QVERIFY(QFileInfo(path).isFile());
}

void TempFileTest::failsWhenTheFolderCannotExist()
{
    QTemporaryDir dir;
    // A regular file where a parent folder would have to be.
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, platform::createTempFile(blocker + QStringLiteral("/sub")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, platform::createTempFile(dir.path(), QStringLiteral("/x")));
    // Neither failed call may leave a file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("plain-file")});
}

QTEST_GUILESS_MAIN(TempFileTest)
#include "tst_temp_file.moc"
