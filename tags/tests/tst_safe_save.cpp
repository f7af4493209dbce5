// The tag writer's save never leaves a half-written file: killed at any
// moment, the file decodes to the same audio as before; a save that answered
// is on the disk; the file keeps its place, mode and links.
#include "tags/running_saves.h"
#include "tags/tag_helper.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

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
        if (saved)
            QCOMPARE(properties.value(QStringLiteral("LYRICS")), QStringList{longLyrics()});
        else
            QVERIFY(!properties.contains(QStringLiteral("LYRICS")));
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

private:
    QTemporaryDir m_dir;
    QString m_big;
    QString m_bigAudio;
};

QTEST_GUILESS_MAIN(SafeSaveTest)
#include "tst_safe_save.moc"
