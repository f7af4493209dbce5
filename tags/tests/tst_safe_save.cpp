// The tag writer's save never leaves a half-written file: killed at any
// moment or out of disk space, the file decodes to the same audio as before;
// a save that answered is on the disk; the file keeps its place, mode and
// links; a file another program changed after it was opened is not written.
#include "tags/running_saves.h"
#include "tags/tag_helper.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tags;

namespace {

// The MD5 of the decoded audio, or an empty text when ffmpeg found errors.
QString decodedAudio(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a"),
                                            QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    if (!ffmpeg.readAllStandardError().trimmed().isEmpty())
        return {};
    return QString::fromLatin1(ffmpeg.readAllStandardOutput().trimmed());
}

// Files in a folder, hidden ones included.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QList<pid_t> newHelpers(const QList<pid_t> &before)
{
    QList<pid_t> pids = tagtest::helperPids();
    for (pid_t pid : before)
        pids.removeAll(pid);
    return pids;
}

QByteArray fileHash(const QString &path)
{
    return QCryptographicHash::hash(tagtest::readAll(path), QCryptographicHash::Sha256);
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                     + arguments);
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

// A tmpfs of the given size mounted on a fresh folder for the test's life.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number((bytes + 4095) / 4096 * 4) + "k";
        m_mounted = m_dir.isValid()
            && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A tag value that does not fit the padding the encoder left.
QString longLyrics()
{
    return QString(64 * 1024, u'x');
}

} // namespace

class SafeSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!testsupport::fixturesDir().isEmpty());
        // About 35 MB of stereo noise: a save that rewrites it takes long
        // enough to be killed in the middle.
        m_big = m_dir.filePath(QStringLiteral("big.flac"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("anoisesrc=d=200:c=pink:r=44100:s=1"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("anoisesrc=d=200:c=white:r=44100:s=2"),
                      QStringLiteral("-filter_complex"), QStringLiteral("amerge=inputs=2"), QStringLiteral("-c:a"),
                      QStringLiteral("flac"), QStringLiteral("-metadata"), QStringLiteral("title=Big"), m_big});
        QVERIFY(ffmpeg.waitForFinished(300000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QVERIFY(QFileInfo(m_big).size() > 20 * 1024 * 1024);
        m_bigAudio = decodedAudio(m_big);
        QVERIFY(!m_bigAudio.isEmpty());
    }

    // Every format saves through the copy: the tags read back, the mode is
    // kept, and nothing is left beside the file.
    void savesInPlaceOfTheFile_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : tagtest::allFormats())
            QTest::newRow(qPrintable(name)) << name;
    }
    void savesInPlaceOfTheFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = testsupport::copyFixtures(dir.path(), {name}).value(0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const QString audio = decodedAudio(path);
        QVERIFY(!audio.isEmpty());
        {
            TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Saved safely")}));
            testsupport::waitFor(writer.setProperty(QStringLiteral("LYRICS"), {longLyrics()}));
            testsupport::waitFor(writer.save());
            // The writer holds the saved file: it reads the new state and
            // saves again.
            QCOMPARE(testsupport::waitFor(writer.getProperties()).value(QStringLiteral("TITLE")),
                     QStringList{QStringLiteral("Saved safely")});
            testsupport::waitFor(writer.setProperty(QStringLiteral("ALBUM"), {QStringLiteral("Second save")}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        TagWriter reader(path);
        const PropertyMap properties = testsupport::waitFor(reader.getProperties());
        QCOMPARE(properties.value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Saved safely")});
        QCOMPARE(properties.value(QStringLiteral("ALBUM")), QStringList{QStringLiteral("Second save")});
        QCOMPARE(QFileInfo(path).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        QCOMPARE(entries(dir.path()), QStringList{name});
        QCOMPARE(decodedAudio(path), audio);
    }

    // Saving through a link writes the file it leads to; the link stays.
    void savesThroughALink()
    {
        QTemporaryDir dir;
        const QString path = testsupport::copyFixtures(dir.path(), {QStringLiteral("tone.flac")}).value(0);
        const QString link = dir.filePath(QStringLiteral("link.flac"));
        QVERIFY(QFile::link(path, link));
        TagWriter writer(link);
        testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Through the link")}));
        testsupport::waitFor(writer.save());
        QVERIFY(QFileInfo(link).isSymLink());
        TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("TITLE")),
                 QStringList{QStringLiteral("Through the link")});
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("link.flac"), QStringLiteral("tone.flac")}));
    }

    // A copy left by a save whose process was killed goes with the next save
    // of that file; other files stay.
    void leftCopiesGoWithTheNextSave()
    {
        QTemporaryDir dir;
        const QString path = testsupport::copyFixtures(dir.path(), {QStringLiteral("tone.mp3")}).value(0);
        const QStringList planted{QStringLiteral(".tone.mp3.sonarell-save-Ab12Cd"),
                                  QStringLiteral(".tone.mp3.sonarell-save-mine"), QStringLiteral(".other.sonarell-save-Ab12Cd")};
        for (const QString &name : planted) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TagWriter writer(path);
        testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Clean")}));
        testsupport::waitFor(writer.save());
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral(".other.sonarell-save-Ab12Cd"),
                                                   QStringLiteral(".tone.mp3.sonarell-save-mine"),
                                                   QStringLiteral("tone.mp3")}));
    }

    // A save cut short (its helper killed) leaves its hidden copy and a
    // note; the next start removes that copy and nothing else: not a copy
    // of another file, not a name that only looks alike, not a link or a
    // folder of that name.
    void leftCopiesGoAtTheNextStart()
    {
        QTemporaryDir notes;
        RunningSaves::instance().setNotesDirectory(notes.path());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.flac"));
        QVERIFY(QFile::copy(m_big, path));
        const QStringList kept{QStringLiteral(".big.flac.sonarell-save-mine"),
                               QStringLiteral(".other.flac.sonarell-save-Ab12Cd"),
                               QStringLiteral(".big.flac.sonarell-save-Ab-2Cd")};
        for (const QString &name : kept) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".big.flac.sonarell-save-Dir123")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral(".other.flac.sonarell-save-Ab12Cd")),
                            dir.filePath(QStringLiteral(".big.flac.sonarell-save-Lnk123"))));
        const QStringList before = entries(dir.path());

        const auto helpersBefore = tagtest::helperPids();
        TagWriter writer(path);
        tags::CoverData cover;
        cover.data = tagtest::readAll(largeCover());
        testsupport::waitFor(writer.setCover(cover));
        testsupport::waitFor(writer.setProperty(QStringLiteral("LYRICS"), {longLyrics()}));
        const QList<pid_t> helpers = newHelpers(helpersBefore);
        QCOMPARE(helpers.size(), 1);
        QCoro::Task<> save = writer.save();
        // Killed once its copy is there.
        QString copy;
        QDeadlineTimer deadline(60000);
        while (copy.isEmpty() && !deadline.hasExpired()) {
            for (const QString &name : entries(dir.path())) {
                if (!before.contains(name) && name.startsWith(QLatin1String(".big.flac.sonarell-save-")))
                    copy = name;
            }
        }
        ::kill(helpers.first(), SIGKILL);
        QVERIFY(!copy.isEmpty());
        QVERIFY_THROWS_EXCEPTION(TagWriterException, testsupport::waitFor(std::move(save)));
        QVERIFY(entries(dir.path()).contains(copy));
        QCOMPARE(QDir(notes.path()).entryList(QDir::Files).size(), 1);

        // The next start.
        QCOMPARE(RunningSaves::instance().removeLeftCopies(), 1);
        QStringList expected = before;
        QCOMPARE(entries(dir.path()), expected);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".big.flac.sonarell-save-Dir123"))).isDir());
        QVERIFY(QDir(notes.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(decodedAudio(path), m_bigAudio);
        RunningSaves::instance().setNotesDirectory({});
    }

    // The helper killed at some moment of a save that rewrites the whole
    // file (the time-out or the program ending): the file decodes to the
    // same audio and holds either the old tags or the new ones.
    void killedMidSaveKeepsTheAudio_data()
    {
        QTest::addColumn<int>("delayMs");
        for (int delay : {0, 10, 25, 50, 100, 200, 400})
            QTest::addRow("killed after %d ms", delay) << delay;
    }
    void killedMidSaveKeepsTheAudio()
    {
        QFETCH(int, delayMs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.flac"));
        QVERIFY(QFile::copy(m_big, path));
        const auto before = tagtest::helperPids();
        TagWriter writer(path);
        testsupport::waitFor(writer.setProperty(QStringLiteral("LYRICS"), {longLyrics()}));
        const QList<pid_t> helpers = newHelpers(before);
        QCOMPARE(helpers.size(), 1);
        QTimer::singleShot(delayMs, [pid = helpers.first()] { ::kill(pid, SIGKILL); });
        bool saved = true;
        try {
            testsupport::waitFor(writer.save());
        } catch (const TagWriterException &) {
            saved = false;
        }
        QTRY_VERIFY(newHelpers(before).isEmpty());
        QCOMPARE(decodedAudio(path), m_bigAudio);
        TagWriter reader(path);
        const PropertyMap properties = testsupport::waitFor(reader.getProperties());
        QCOMPARE(properties.value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Big")});
        // A save that answered is whole in the file; one killed before it
        // answered left the old tags or, killed after the rename, the new
        // ones, never a part of them.
        if (saved || properties.contains(QStringLiteral("LYRICS")))
            QCOMPARE(properties.value(QStringLiteral("LYRICS")), QStringList{longLyrics()});
        QCOMPARE(tags::RunningSaves::instance().count(), 0);
    }

    // A save that answered is in the file even when its process ends right
    // after, with nothing closed.
    void answeredSaveIsOnTheDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.flac"));
        QVERIFY(QFile::copy(m_big, path));
        const auto before = tagtest::helperPids();
        TagWriter writer(path);
        testsupport::waitFor(writer.setProperty(QStringLiteral("LYRICS"), {longLyrics()}));
        testsupport::waitFor(writer.save());
        for (pid_t pid : newHelpers(before))
            ::kill(pid, SIGKILL);
        QTRY_VERIFY(newHelpers(before).isEmpty());
        QCOMPARE(decodedAudio(path), m_bigAudio);
        TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("LYRICS")), QStringList{longLyrics()});
    }

    // A writer with a time-out never times its save out: the helper held
    // still for longer than the time-out finishes the save once it goes on.
    void saveIsNotTimedOut()
    {
        QTemporaryDir dir;
        const QString path = testsupport::copyFixtures(dir.path(), {QStringLiteral("tone.flac")}).value(0);
        const auto before = tagtest::helperPids();
        TagWriter writer(path, TagHelper::create(), std::chrono::milliseconds(1000));
        testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Slow disk")}));
        const QList<pid_t> helpers = newHelpers(before);
        QCOMPARE(helpers.size(), 1);
        ::kill(helpers.first(), SIGSTOP);
        QCoro::Task<> save = writer.save();
        QTest::qWait(1500);
        ::kill(helpers.first(), SIGCONT);
        testsupport::waitFor(std::move(save));
        TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("TITLE")),
                 QStringList{QStringLiteral("Slow disk")});
    }

    // On a disk where the copy of the file fits but the bigger tags do not,
    // the save is refused with the reason, the file stays byte for byte as
    // it was and no copy is left; with room enough the same save goes
    // through and the audio is the same.
    void fullDiskKeepsTheFile_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("spareKiB");
        QTest::addColumn<bool>("fits");
        for (const char *extension : {"flac", "mp3", "m4a", "ogg", "opus"}) {
            QTest::addRow("%s, full", extension) << QString::fromLatin1(extension) << 256 << false;
            QTest::addRow("%s, room enough", extension) << QString::fromLatin1(extension) << 8192 << true;
        }
    }
    void fullDiskKeepsTheFile()
    {
        QFETCH(QString, extension);
        QFETCH(int, spareKiB);
        QFETCH(bool, fits);
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root (CI runs as root)");
        const QString source = largeFile(extension);
        QVERIFY(!source.isEmpty());
        const QString sourceAudio = decodedAudio(source);
        QVERIFY(!sourceAudio.isEmpty());
        // Room for the file and its copy, and a little more.
        SmallDisk disk(2 * QFileInfo(source).size() + spareKiB * 1024);
        if (!disk.mounted())
            QSKIP("this system does not let the test mount a tmpfs");
        const QString path = disk.path() + QStringLiteral("/song.") + extension;
        QVERIFY(QFile::copy(source, path));
        const QByteArray before = fileHash(path);

        QString failure;
        {
            TagWriter writer(path);
            tags::CoverData cover;
            cover.data = tagtest::readAll(largeCover());
            QVERIFY(cover.data.size() > 1000 * 1000);
            cover.mimeType = QStringLiteral("image/jpeg");
            cover.description = QStringLiteral("Cover (front)");
            cover.pictureType = QStringLiteral("Front Cover");
            testsupport::waitFor(writer.setCover(cover));
            testsupport::waitFor(writer.setProperty(QStringLiteral("LYRICS"), {QString(200 * 1024, u'l')}));
            try {
                testsupport::waitFor(writer.save());
            } catch (const DiskFullException &e) {
                failure = QString::fromUtf8(e.what());
            }
            // After a refused save the writer holds the file as it is.
            if (!fits)
                QVERIFY(!testsupport::waitFor(writer.getProperties()).contains(QStringLiteral("LYRICS")));
            testsupport::waitFor(writer.dispose());
        }
        QCOMPARE(entries(disk.path()), QStringList{QFileInfo(path).fileName()});
        if (fits) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(decodedAudio(path), sourceAudio);
            TagWriter reader(path);
            QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("LYRICS")).value(0).size(),
                     200 * 1024);
        } else {
            QVERIFY2(failure.contains(QStringLiteral("not enough free space")), qPrintable(failure));
            QCOMPARE(fileHash(path), before);
        }
    }

    // Another program rewrites the file while a writer has it open: the save
    // is refused, the other program's file stays as it wrote it, and a save
    // after opening the file again writes into the new content.
    void changedFileIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        for (const char *name : {"tone.flac", "tone.mp3", "tone.m4a", "tone.ogg", "tone.opus"}) {
            QTest::addRow("%s, tags grown", name) << QString::fromLatin1(name) << QStringLiteral("grown");
            QTest::addRow("%s, replaced by rename", name) << QString::fromLatin1(name) << QStringLiteral("renamed");
            QTest::addRow("%s, touched", name) << QString::fromLatin1(name) << QStringLiteral("touched");
        }
    }
    void changedFileIsNotOverwritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = testsupport::copyFixtures(dir.path(), {name}).value(0);
        // The other program's version: the same audio behind a longer
        // comment, so that everything after the tags moved.
        const QString other = dir.filePath(QStringLiteral("other.") + QFileInfo(name).suffix());
        QVERIFY(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("-metadata"),
                           QStringLiteral("comment=") + QString(20000, u'o'), other}));

        TagWriter writer(path);
        testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Mine")}));
        QProcess program;
        if (change == QLatin1String("grown"))
            program.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""),
                                                 QStringLiteral("sh"), other, path});
        else if (change == QLatin1String("renamed"))
            program.start(QStringLiteral("mv"), {other, path});
        else
            program.start(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), path});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        const QByteArray written = fileHash(path);
        const QString writtenAudio = decodedAudio(path);
        QVERIFY(!writtenAudio.isEmpty());

        QString failure;
        try {
            testsupport::waitFor(writer.save());
        } catch (const FileChangedException &e) {
            failure = QString::fromUtf8(e.what());
        }
        QVERIFY2(failure.contains(QStringLiteral("changed by another program")), qPrintable(failure));
        QCOMPARE(fileHash(path), written);
        testsupport::waitFor(writer.dispose());

        TagWriter again(path);
        testsupport::waitFor(again.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Mine")}));
        testsupport::waitFor(again.save());
        QCOMPARE(decodedAudio(path), writtenAudio);
        QCOMPARE(testsupport::waitFor(again.getProperties()).value(QStringLiteral("TITLE")),
                 QStringList{QStringLiteral("Mine")});
    }

private:
    // A JPEG of noise of about 1 MB, made once.
    QString largeCover()
    {
        const QString path = m_dir.filePath(QStringLiteral("cover.jpg"));
        if (!QFileInfo::exists(path))
            runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("nullsrc=s=1200x1200,geq=lum='random(1)*255':cb=128:cr=128"),
                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("2"), path});
        return path;
    }

    // A file of several megabytes of noise in that format, made once.
    QString largeFile(const QString &extension)
    {
        const QString path = m_dir.filePath(QStringLiteral("large.") + extension);
        if (QFileInfo::exists(path))
            return path;
        QStringList codec;
        if (extension == QLatin1String("flac"))
            codec = {QStringLiteral("-t"), QStringLiteral("40"), QStringLiteral("-c:a"), QStringLiteral("flac")};
        else if (extension == QLatin1String("mp3"))
            codec = {QStringLiteral("-t"), QStringLiteral("150"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                     QStringLiteral("-b:a"), QStringLiteral("320k")};
        else if (extension == QLatin1String("m4a"))
            codec = {QStringLiteral("-t"), QStringLiteral("150"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                     QStringLiteral("-b:a"), QStringLiteral("256k")};
        else if (extension == QLatin1String("ogg"))
            codec = {QStringLiteral("-t"), QStringLiteral("100"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                     QStringLiteral("-q:a"), QStringLiteral("8")};
        else
            codec = {QStringLiteral("-t"), QStringLiteral("150"), QStringLiteral("-c:a"), QStringLiteral("libopus"),
                     QStringLiteral("-b:a"), QStringLiteral("256k")};
        if (!runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("anoisesrc=c=pink:r=48000:a=0.3")}
                       + codec + QStringList{QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-metadata"),
                                             QStringLiteral("title=Large"), path}))
            return {};
        return path;
    }

    QTemporaryDir m_dir;
    QString m_big;
    QString m_bigAudio;
};

QTEST_GUILESS_MAIN(SafeSaveTest)
#include "tst_safe_save.moc"
