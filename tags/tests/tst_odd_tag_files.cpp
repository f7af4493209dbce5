// Saving files that other programs and taggers wrote in odd or damaged
// forms, made byte by byte from the fixtures and looked at before and after
// with python3-mutagen as an independent reader:
// - tags that TagLib does not read (frames after an empty ID3v2 frame, a
//   damaged Vorbis comment of a FLAC or Ogg file) or ID3v1 values the tags
//   shown lack: the save is refused with the reason and the file stays byte
//   for byte;
// - a WAV or AIFF file whose audio has no recorded end: refused likewise;
// - ID3v2.2 and ID3v2.3 frames that ID3v2.4 has no place for: the save goes
//   through, every value a user sees reads back, and the log names them.
#include "tags/helper/unkept_tags.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/tpropertymap.h>

using namespace tags;
using namespace tagtest;

namespace {

QByteArray fileHash(const QString &path) { return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256); }

QJsonObject mutagen(const QString &path) { return QJsonDocument::fromJson(mutagenView(path)).object(); }

CoverData smallCover()
{
    CoverData cover;
    cover.data = readAll(testsupport::fixture(QStringLiteral("cover-source.jpg")));
    return cover;
}

// The odd file of that name, made from the fixtures into dir.
QString makeOddFile(const QString &dir, const QString &kind)
{
    const QByteArray mp3 = readAll(testsupport::fixture(QStringLiteral("tone.mp3")));
    const QByteArray flac = readAll(testsupport::fixture(QStringLiteral("tone.flac")));
    const QByteArray wav = readAll(testsupport::fixture(QStringLiteral("tone.wav")));
    const QByteArray aiff = readAll(testsupport::fixture(QStringLiteral("tone.aiff")));
    const auto rvad = QByteArray::fromHex("031000100010");
    const auto equa = QByteArray::fromHex("1080640010");
    QByteArray bytes;
    QString extension = QStringLiteral("mp3");
    if (kind == u"empty TENC first")
        bytes = odd::withFrames(mp3, 0, {odd::frame23("TENC", {})});
    else if (kind == u"empty TCOP after the title")
        bytes = odd::withFrames(mp3, 1, {odd::frame23("TCOP", {})});
    else if (kind == u"empty TXXX last")
        bytes = odd::withFrames(mp3, 100, {odd::frame23("TXXX", {})});
    else if (kind == u"ID3v1 album")
        bytes = odd::withoutFrame(mp3, "TALB")
            + odd::id3v1("Tone mp3", "First Artist;Second Artist", "Only In Version One", "2021", 2, 255);
    else if (kind == u"ID3v1 as the ID3v2")
        bytes = mp3 + odd::id3v1("Tone mp3", "First Artist;Second Artist", "Fixture Album", "2021", 2, 255);
    else if (kind == u"ID3v2.3 obsolete frames")
        bytes = odd::withFrames(mp3, 2,
                                {odd::frame23("TSIZ", odd::text("33587")), odd::frame23("TRDA", odd::text("May 17th")),
                                 odd::frame23("RVAD", rvad), odd::frame23("EQUA", equa)});
    else if (kind == u"ID3v2.2 obsolete frames")
        bytes = odd::withId3v22(mp3, {odd::frame22("TT2", odd::text("Old title")),
                                      odd::frame22("TP1", odd::text("Old artist")),
                                      odd::frame22("TAL", odd::text("Old album")), odd::frame22("TYE", odd::text("1999")),
                                      odd::frame22("TDA", odd::text("1705")), odd::frame22("RVA", rvad),
                                      odd::frame22("TRK", odd::text("7"))});
    else if (kind.startsWith(u"FLAC")) {
        extension = QStringLiteral("flac");
        bytes = kind.endsWith(u"vendor") ? odd::withVorbisCommentLength(flac, "vendor", 1)
                                         : odd::withVorbisCommentLength(flac, "count", 100);
    } else if (kind.startsWith(u"Ogg")) {
        extension = kind.endsWith(u"Opus") ? QStringLiteral("opus") : QStringLiteral("ogg");
        bytes = odd::withOggVendorLength(readAll(testsupport::fixture(QStringLiteral("tone.") + extension)), 1);
    } else if (kind.startsWith(u"WAV") || kind.startsWith(u"AIFF")) {
        const bool isWav = kind.startsWith(u"WAV");
        extension = isWav ? QStringLiteral("wav") : QStringLiteral("aiff");
        const QByteArray source = isWav ? wav : aiff;
        const quint32 size = kind.endsWith(u"0") ? 0u : kind.endsWith(u"FFFFFFFF") ? 0xFFFFFFFFu : 0x7FFFFFFFu;
        bytes = odd::withSamplesSize(source, size);
    }
    if (bytes.isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/odd.") + extension;
    return writeAll(path, bytes) ? path : QString();
}

// Messages of the running test, as logged.
QMutex g_logLock;
QStringList g_log;
QtMessageHandler g_previous = nullptr;
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_logLock);
        g_log.append(text);
    }
    g_previous(type, context, text);
}

} // namespace

class OddTagFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!testsupport::fixturesDir().isEmpty());
        // The independent reader is there.
        const QJsonObject view = mutagen(testsupport::fixture(QStringLiteral("tone.mp3")));
        QVERIFY2(view.value(QStringLiteral("TALB")).toString() == u"Fixture Album",
                 QJsonDocument(view).toJson().constData());
    }

    // A save of a title and a cover is refused with the reason; the file
    // stays byte for byte as it was, with every tag another reader sees.
    void refusesWhatASaveWouldLose_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("unknownLength");
        QTest::addColumn<QString>("reason");
        // The frames after the empty one are there for other readers.
        QTest::newRow("MP3, empty TENC frame first") << "empty TENC first" << false << "after an empty TENC frame";
        QTest::newRow("MP3, empty TCOP frame after the title")
            << "empty TCOP after the title" << false << "after an empty TCOP frame";
        QTest::newRow("MP3, ID3v1 album the ID3v2 tag lacks") << "ID3v1 album" << false << "ID3v1 tag holds values";
        QTest::newRow("FLAC, Vorbis comment vendor length wrong")
            << "FLAC vendor" << false << "its Vorbis comment block declares";
        QTest::newRow("FLAC, Vorbis comment count wrong") << "FLAC count" << false << "its Vorbis comment block declares";
        QTest::newRow("Ogg Vorbis, comment vendor length wrong")
            << "Ogg Vorbis" << false << "its Vorbis comment block declares";
        QTest::newRow("Ogg Opus, comment vendor length wrong") << "Ogg Opus" << false << "its Vorbis comment block declares";
        for (const char *format : {"WAV", "AIFF"}) {
            for (const char *size : {"0", "FFFFFFFF", "past the end"}) {
                QTest::addRow("%s, samples chunk size %s", format, size)
                    << QStringLiteral("%1 %2").arg(QLatin1String(format), QLatin1String(size)) << true
                    << (QByteArrayView(size) == "0"           ? "declares a length of 0"
                            : QByteArrayView(size) == "FFFFFFFF" ? "declares no length"
                                                                 : "runs to an unknown end");
            }
        }
    }
    void refusesWhatASaveWouldLose()
    {
        QFETCH(QString, kind);
        QFETCH(bool, unknownLength);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);
        const QJsonObject seen = mutagen(path);
        if (kind.startsWith(u"empty")) {
            // TagLib reads nothing (or the title only) of what other
            // readers see.
            QCOMPARE(seen.value(QStringLiteral("TALB")).toString(), QStringLiteral("Fixture Album"));
            QCOMPARE(seen.value(QStringLiteral("TRCK")).toString(), QStringLiteral("2/6"));
        } else if (kind == u"ID3v1 album") {
            QCOMPARE(seen.value(QStringLiteral("TALB")).toString(), QStringLiteral("Only In Version One"));
        }

        QString failure;
        {
            TagWriter writer(path);
            if (kind.startsWith(u"empty") || kind == u"ID3v1 album")
                QVERIFY(!testsupport::waitFor(writer.getProperties()).contains(QStringLiteral("ALBUM")));
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Changed title")}));
            testsupport::waitFor(writer.setCover(smallCover()));
            try {
                testsupport::waitFor(writer.save());
                failure = QStringLiteral("saved");
            } catch (const UnreadTagsException &e) {
                QVERIFY2(!unknownLength, e.what());
                failure = QString::fromUtf8(e.what());
            } catch (const UnknownAudioLengthException &e) {
                QVERIFY2(unknownLength, e.what());
                failure = QString::fromUtf8(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(mutagen(path), seen);
    }

    // Files alike that lose nothing save as ever: an empty frame before
    // the padding holds nothing; an ID3v1 tag that holds what the ID3v2
    // tag holds follows the user's change.
    void savesWhatItKeeps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("MP3, empty TXXX frame before the padding") << "empty TXXX last";
        QTest::newRow("MP3, ID3v1 tag as the ID3v2 tag") << "ID3v1 as the ID3v2";
    }
    void savesWhatItKeeps()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        QJsonObject expected = mutagen(path);
        QVERIFY(expected.contains(QStringLiteral("TALB")));
        {
            TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Changed title")}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        // Written as ID3v2.4: the year moves to TDRC.
        QJsonObject after = mutagen(path);
        QCOMPARE(after.value(QStringLiteral("TDRC")).toString(), expected.take(QStringLiteral("TYER")).toString());
        after.remove(QStringLiteral("TDRC"));
        expected[QStringLiteral("TIT2")] = QStringLiteral("Changed title");
        QCOMPARE(after, expected);
        if (kind == u"ID3v1 as the ID3v2") {
            const QByteArray tag = readAll(path).right(128);
            QVERIFY(tag.startsWith("TAGChanged title"));
            QCOMPARE(tag.mid(63, 13), QByteArray("Fixture Album"));
        }
    }

    // Frames that ID3v2.4 has no place for go with a save (written as
    // ID3v2.4); every other frame and every value a user sees reads back,
    // and the save's log line names the dropped frames.
    void dropsFramesId3v24HasNoPlaceFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("ID3v2.3: TSIZ, TRDA, RVAD, EQUA")
            << "ID3v2.3 obsolete frames" << QStringList{"TSIZ", "TRDA", "RVAD", "EQUA"}
            << QStringList{"TALB", "TPE1", "TPE2", "TRCK", "TPOS", "TCON", "TSSE", "APIC:Front cover"};
        QTest::newRow("ID3v2.2: TDA, RVA") << "ID3v2.2 obsolete frames" << QStringList{"TDA", "RVA"}
                                           << QStringList{"TALB", "TPE1", "TRCK"};
    }
    void dropsFramesId3v24HasNoPlaceFor()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, kept);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        const QJsonObject before = mutagen(path);
        // mutagen names the ID3v2.2 frames by their ID3v2.3 names.
        QVERIFY2(before.contains(kind.startsWith(u"ID3v2.2") ? QStringLiteral("RVAD") : QStringLiteral("TSIZ")),
                 QJsonDocument(before).toJson().constData());
        PropertyMap shown;
        {
            TagWriter writer(path);
            shown = testsupport::waitFor(writer.getProperties());
            QVERIFY(!shown.isEmpty());
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Changed title")}));
            {
                QMutexLocker lock(&g_logLock);
                g_log.clear();
            }
            g_previous = qInstallMessageHandler(keepMessage);
            try {
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                qInstallMessageHandler(g_previous);
                QFAIL(e.what());
            }
            qInstallMessageHandler(g_previous);
            testsupport::waitFor(writer.dispose());
        }
        QString line;
        {
            QMutexLocker lock(&g_logLock);
            for (const QString &message : std::as_const(g_log)) {
                if (message.startsWith(QStringLiteral("TagWriter: saved")))
                    line = message;
            }
        }
        QVERIFY2(line.contains(path), qPrintable(line));
        QVERIFY2(line.endsWith(dropped.join(QStringLiteral(", "))), qPrintable(line));

        // What the user sees: the same but for the change.
        TagWriter reader(path);
        PropertyMap expected = shown;
        expected[QStringLiteral("TITLE")] = QStringList{QStringLiteral("Changed title")};
        QCOMPARE(testsupport::waitFor(reader.getProperties()), expected);
        // What another reader sees: the other frames as they were.
        const QJsonObject after = mutagen(path);
        QCOMPARE(after.value(QStringLiteral("TIT2")).toString(), QStringLiteral("Changed title"));
        for (const QString &frame : kept)
            QCOMPARE(after.value(frame), before.value(frame));
        for (const char *frame : {"TSIZ", "TRDA", "RVAD", "EQUA", "TDAT"})
            QVERIFY2(!after.contains(QLatin1String(frame)), frame);
    }

    // The read-back comparison: dropped frames apart, any other difference
    // fails the save and is named.
    void comparesWhatAUserCanSee_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("same") << "" << QStringList{} << QStringList{};
        QTest::newRow("obsolete frames dropped") << "drop obsolete" << QStringList{"TSIZ", "RVA"} << QStringList{};
        QTest::newRow("a value changed") << "change artist" << QStringList{} << QStringList{"ARTIST"};
        QTest::newRow("a key lost") << "lose album" << QStringList{} << QStringList{"ALBUM"};
        QTest::newRow("a key come") << "add genre" << QStringList{} << QStringList{"GENRE"};
        QTest::newRow("another frame lost") << "lose link" << QStringList{} << QStringList{"UNKNOWN/LINK"};
        QTest::newRow("a picture lost, a frame dropped")
            << "lose picture" << QStringList{"TSIZ"} << QStringList{"APIC"};
    }
    void comparesWhatAUserCanSee()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, changed);
        TagLib::PropertyMap expected;
        expected.replace("TITLE", TagLib::StringList("Title"));
        expected.replace("ARTIST", TagLib::StringList("Artist"));
        expected.replace("ALBUM", TagLib::StringList("Album"));
        for (const char *item : {"APIC", "UNKNOWN/TSIZ", "UNKNOWN/RVA", "UNKNOWN/LINK"})
            expected.unsupportedData().append(item);
        TagLib::PropertyMap saved = expected;
        const auto removeItem = [&saved](const char *item) {
            TagLib::StringList &items = saved.unsupportedData();
            items.erase(items.find(item));
        };
        if (change == u"drop obsolete") {
            removeItem("UNKNOWN/TSIZ");
            removeItem("UNKNOWN/RVA");
        } else if (change == u"change artist") {
            saved.replace("ARTIST", TagLib::StringList("Other"));
        } else if (change == u"lose album") {
            saved.erase("ALBUM");
        } else if (change == u"add genre") {
            saved.replace("GENRE", TagLib::StringList("Rock"));
        } else if (change == u"lose link") {
            removeItem("UNKNOWN/LINK");
        } else if (change == u"lose picture") {
            removeItem("APIC");
            removeItem("UNKNOWN/TSIZ");
        }
        const auto difference = helper::compareTags(expected, saved);
        QStringList droppedFrames, changedItems;
        for (const auto &frame : difference.droppedFrames)
            droppedFrames << QString::fromStdString(frame);
        for (const auto &item : difference.changed)
            changedItems << QString::fromStdString(item);
        QCOMPARE(droppedFrames, dropped);
        QCOMPARE(changedItems, changed);
    }
};

QTEST_GUILESS_MAIN(OddTagFilesTest)
#include "tst_odd_tag_files.moc"
