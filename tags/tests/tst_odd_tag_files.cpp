// Saving files that other programs and taggers wrote in odd or damaged
// forms, made byte by byte from the fixtures and looked at before and after
// with python3-mutagen as an independent reader:
// - tags that TagLib does not read (frames after an empty ID3v2 frame, a
//   damaged Vorbis comment of a FLAC or Ogg file): the save is refused
//   with the reason and the file stays byte for byte;
// - tags as iTunes and other taggers leave them (comments with a
//   description only, an ID3v1 tag of values cut to what it holds): the
//   save writes the change and leaves every other tag as it was;
// - more tag blocks than TagLib keeps (two ID3v2 tags one after another,
//   two ID3v2 chunks or INFO lists of a WAV file, an Ogg file of a Speex
//   stream and another one): refused likewise;
// - a WAV file's INFO list beside its ID3v2 chunk: each keeps its own
//   values, texts whole, but for the user's change; a WAV file of INFO only
//   that gets a cover shows the values it showed;
// - a WAV or AIFF file whose audio has no recorded end: refused likewise;
// - ID3v2.2 and ID3v2.3 frames that ID3v2.4 has no place for: the save goes
//   through, every value a user sees reads back, and the log names them.
#include "tags/helper/unkept_tags.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

#include <algorithm>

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
        bytes = kind.endsWith(u"vendor")    ? odd::withVorbisCommentLength(flac, "vendor", 1)
            : kind.endsWith(u"comment length") ? odd::withVorbisCommentLength(flac, "comment", 100000)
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
    // Tag blocks a save must keep each as it is: two ID3v2 tags at the
    // head of an MP3 (a tagger put the new one before the old); an ID3v2
    // chunk and an INFO list of a WAV file with values of their own, two
    // INFO lists or two ID3v2 chunks; an INFO date with a time; an Ogg file
    // of a Speex stream and another one.
    const QByteArray fmt = odd::wavChunk(wav, "fmt ");
    const QByteArray data = odd::wavChunk(wav, "data");
    const auto t = [](const QByteArray &id, const QByteArray &value) { return odd::frame23(id, odd::text(value)); };
    if (kind == u"two ID3v2 tags") {
        bytes = odd::id3v23Tag({t("TIT2", "First title"), t("TPE1", "First artist")})
            + odd::id3v23Tag({t("TALB", "Second album"), t("TRCK", "7/11"), t("TCON", "Jazz"), t("TPUB", "A label")})
            + odd::id3v23(mp3).rest;
    } else if (kind == u"WAV ID3v2 and INFO apart") {
        extension = QStringLiteral("wav");
        bytes = odd::wavFile({fmt, odd::riffChunk("id3 ", odd::id3v23Tag({t("TIT2", "ID3 title"), t("TALB", "ID3 Album")})),
                              odd::infoList({{"IPRD", "INFO Album"}, {"IGNR", "Jazz"}, {"ICMT", "info comment"}}), data});
    } else if (kind == u"WAV INFO date with a time") {
        extension = QStringLiteral("wav");
        bytes = odd::wavFile({fmt,
                              odd::infoList({{"INAM", "Info title"}, {"IART", "Info artist"},
                                             {"ICRD", "2003-01-30 03:28:45 UTC"}, {"IPRT", "3/12"}}),
                              data});
    } else if (kind == u"WAV INFO only") {
        extension = QStringLiteral("wav");
        bytes = odd::wavFile({fmt,
                              odd::infoList({{"INAM", "Info title"}, {"IART", "Info artist"}, {"IPRD", "Info album"},
                                             {"IGNR", "Jazz"}}),
                              data});
    } else if (kind == u"WAV two INFO lists") {
        extension = QStringLiteral("wav");
        bytes = odd::wavFile({fmt, odd::infoList({{"INAM", "Info title"}, {"IART", "Info artist"}}), data,
                              odd::infoList({{"IPRD", "Second album"}, {"IGNR", "Blues"}})});
    } else if (kind == u"WAV two ID3v2 chunks") {
        extension = QStringLiteral("wav");
        bytes = odd::wavFile({fmt, odd::riffChunk("id3 ", odd::id3v23Tag({t("TIT2", "ID3 title")})), data,
                              odd::riffChunk("id3 ", odd::id3v23Tag({t("TALB", "Second album"), t("TCON", "Blues")}))});
    } else if (kind == u"WAV chunk of an odd name past the end") {
        extension = QStringLiteral("wav");
        // Declares 1000 bytes, holds 5.
        const QByteArray unnamed = QByteArray("\x00\x01" "ab", 4) + QByteArray::fromHex("e8030000") + "short";
        bytes = odd::wavFile({fmt, data, unnamed});
    } else if (kind == u"Ogg Speex and another stream") {
        extension = QStringLiteral("ogg");
        bytes = odd::speex({"TITLE=Speex title", "ARTIST=Speex artist"}, true);
    } else if (kind == u"Opus data to keep after the comments") {
        // Its first byte's lowest bit set: data editors are to keep.
        extension = QStringLiteral("opus");
        bytes = odd::withOpusCommentTrailing(readAll(testsupport::fixture(QStringLiteral("tone.opus"))),
                                             QByteArray("\x01" "kept data", 10));
    } else if (kind == u"ID3v2.4 footer over a TCON frame") {
        // TagLib takes the last 10 bytes of the frames for the footer.
        bytes = odd::withId3v24Footer(mp3, {t("TIT2", "Footer title"), t("TCON", "Jazz")});
    } else if (kind == u"grouped ID3v2.3 frame") {
        // Its flags give it a group: a group byte comes before its text.
        bytes = odd::withFrames(mp3, 0, {QByteArray("TPUB") + odd::be32(7) + QByteArray("\x00\x20", 2)
                                         + QByteArray("\x07\x00" "Label", 7)});
    } else if (kind == u"TXXX dropped on alteration") {
        // Its flags ask for it to be dropped once the tag is altered.
        bytes = odd::withFrames(mp3, 0, {QByteArray("TXXX") + odd::be32(13) + QByteArray("\x80\x00", 2)
                                         + QByteArray("\x00" "Note\x00" "a note", 12) + QByteArray(1, '!')});
    } else if (kind == u"ID3v1 album other than the ID3v2 album") {
        bytes = mp3 + odd::id3v1("Tone mp3", "First Artist;Second Artist", "Another Album", "2021", 2, 255);
    } else if (kind == u"WavPack ID3v1 album other than the APEv2 album") {
        extension = QStringLiteral("wv");
        bytes = readAll(testsupport::fixture(QStringLiteral("tone.wv")))
            + odd::id3v1("Tone wv", "First Artist", "Another Album", "2021", 0, 255);
    } else if (kind == u"ID3v2.2 comments in two languages") {
        const auto comment = [](const QByteArray &language, const QByteArray &value) {
            return odd::frame22("COM", QByteArray(1, '\0') + language + QByteArray(1, '\0') + value);
        };
        bytes = odd::withId3v22(mp3, {odd::frame22("TT2", odd::text("Old title")),
                                      odd::frame22("TAL", odd::text("Old album")),
                                      comment("eng", "English comment"), comment("deu", "Deutscher Kommentar")});
    } else if (kind == u"ID3v2.2 date of TYE and TDA") {
        bytes = odd::withId3v22(mp3, {odd::frame22("TT2", odd::text("Old title")),
                                      odd::frame22("TAL", odd::text("Old album")), odd::frame22("TYE", odd::text("2010")),
                                      odd::frame22("TDA", odd::text("0304"))});
    }
    // Files python3-mutagen writes: frames the program does not show, as
    // taggers leave them.
    if (kind.startsWith(u"mutagen")) {
        const QString path = dir + QStringLiteral("/odd.mp3");
        if (!writeAll(path, mp3))
            return {};
        const QString error = kind.endsWith(u"comments in two languages") ? mutagenAddComments(path, true)
            : kind.endsWith(u"TXXX comment")                         ? mutagenAddComments(path, false)
                                                                     : mutagenAddCredits(path, kind.contains(u"ID3v2.3") ? 3 : 4);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return error.isEmpty() ? path : QString();
    }
    if (bytes.isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/odd.") + extension;
    return writeAll(path, bytes) ? path : QString();
}

// An MP3 of the tone's audio and the tag blocks layout names ("ID3v2",
// "APEv2", "ID3v1", in that order in the file), each holding the same title,
// artist, album and year as taggers write them (APEv2 items named in mixed
// case).
QString makeTaggedMp3(const QString &dir, const QString &layout)
{
    const QByteArray mp3 = readAll(testsupport::fixture(QStringLiteral("tone.mp3")));
    const auto t = [](const QByteArray &id, const QByteArray &value) { return odd::frame23(id, odd::text(value)); };
    QByteArray bytes;
    if (layout.contains(u"ID3v2"))
        bytes += odd::id3v23Tag({t("TIT2", "Latin Title"), t("TPE1", "Latin Artist"), t("TALB", "Latin Album"),
                                 t("TYER", "1999")},
                                64);
    bytes += odd::id3v23(mp3).rest;
    if (layout.contains(u"APEv2"))
        bytes += odd::apeTag({{"Title", "Latin Title"}, {"Artist", "Latin Artist"}, {"Album", "Latin Album"},
                              {"Year", "1999"}, {"Catalog", "CAT-7"}});
    if (layout.contains(u"ID3v1"))
        bytes += odd::id3v1("Latin Title", "Latin Artist", "Latin Album", "1999", 0, 255);
    const QString path = dir + QStringLiteral("/tagged.mp3");
    return writeAll(path, bytes) ? path : QString();
}

QJsonObject mutagenApe(const QString &path) { return QJsonDocument::fromJson(mutagenApeView(path)).object(); }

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
        // Every save fails its read-back: told at open as the save tells it.
        QTest::newRow("MP3, a grouped ID3v2.3 frame")
            << "grouped ID3v2.3 frame" << false << "a save would not write its tags back as they are: LABEL: written as \"";
        // What the unread bytes are, told.
        QTest::newRow("MP3, ID3v2.4 footer taken from a TCON frame")
            << "ID3v2.4 footer over a TCON frame" << false
            << "its ID3v2 tag holds a TCON frame that is not read (and would be lost): the tag announces a footer";
        QTest::newRow("Ogg Opus, data to keep after the comments")
            << "Opus data to keep after the comments" << false
            << "its Opus comment header holds 10 bytes of data after its comments that the format says to keep";
        QTest::newRow("FLAC, Vorbis comment vendor length wrong")
            << "FLAC vendor" << false << "its Vorbis comment block declares";
        QTest::newRow("FLAC, Vorbis comment count wrong") << "FLAC count" << false << "its Vorbis comment block declares";
        QTest::newRow("FLAC, the first comment's length wrong")
            << "FLAC comment length" << false
            << "comment 1 of its Vorbis comment block declares a length longer than the rest of the block";
        QTest::newRow("Ogg Vorbis, comment vendor length wrong")
            << "Ogg Vorbis" << false << "its Vorbis comment block declares";
        QTest::newRow("Ogg Opus, comment vendor length wrong") << "Ogg Opus" << false << "its Vorbis comment block declares";
        // Every tag block is kept as it is, or nothing is written: TagLib
        // reads the first ID3v2 tag, ID3v2 chunk or INFO list and its save
        // keeps only that one; it takes the pages of another Ogg stream for
        // the Speex stream's and writes the comment into them.
        QTest::newRow("MP3, two ID3v2 tags one after another")
            << "two ID3v2 tags" << false << "it begins with 2 ID3v2 tags one after another";
        QTest::newRow("WAV, two INFO lists") << "WAV two INFO lists" << false << "it holds 2 INFO lists";
        QTest::newRow("WAV, two ID3v2 chunks") << "WAV two ID3v2 chunks" << false << "it holds 2 ID3v2 chunks";
        QTest::newRow("Ogg, a Speex stream and another one")
            << "Ogg Speex and another stream" << false << "it holds 2 logical Ogg streams";
        // The name of a chunk is told with its unprintable bytes escaped.
        QTest::newRow("WAV, a chunk of an unprintable name runs past the end")
            << "WAV chunk of an odd name past the end" << true
            << "the WAV file's \"\\x00\\x01ab\" chunk runs past the end of the file";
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
        } else if (kind == u"ID3v2.4 footer over a TCON frame") {
            QCOMPARE(seen.value(QStringLiteral("TCON")).toString(), QStringLiteral("Jazz"));
        } else if (kind.startsWith(u"Opus")) {
            QCOMPARE(seen.value(QStringLiteral("title")).toArray(), QJsonArray{QStringLiteral("Tone opus")});
        } else if (kind == u"two ID3v2 tags") {
            // Each tag read on its own.
            const QJsonArray tags = QJsonDocument::fromJson(mutagenLeadingId3v2Tags(path)).array();
            QCOMPARE(tags.size(), 2);
            QCOMPARE(tags[0].toObject().value(QStringLiteral("TIT2")).toString(), QStringLiteral("First title"));
            QCOMPARE(tags[1].toObject().value(QStringLiteral("TALB")).toString(), QStringLiteral("Second album"));
            QCOMPARE(tags[1].toObject().value(QStringLiteral("TRCK")).toString(), QStringLiteral("7/11"));
            QCOMPARE(tags[1].toObject().value(QStringLiteral("TPUB")).toString(), QStringLiteral("A label"));
        } else if (kind == u"WAV two INFO lists" || kind == u"WAV two ID3v2 chunks") {
            const QJsonObject probed = ffprobeTags(path);
            QCOMPARE(probed.value(QStringLiteral("album")).toString(), QStringLiteral("Second album"));
            QCOMPARE(probed.value(QStringLiteral("genre")).toString(), QStringLiteral("Blues"));
        } else if (kind.startsWith(u"Ogg Speex")) {
            // The Speex stream's own comments, which TagLib does not find.
            QCOMPARE(seen.value(QStringLiteral("title")).toArray(), QJsonArray{QStringLiteral("Speex title")});
        }
        const QJsonObject probedBefore = ffprobeTags(path);

        QString failure;
        {
            TagWriter writer(path);
            if (kind.startsWith(u"empty"))
                QVERIFY(!testsupport::waitFor(writer.getProperties()).contains(QStringLiteral("ALBUM")));
            // Told at open, before any change, as the save tells it.
            QString atOpen;
            try {
                testsupport::waitFor(writer.checkSave());
                atOpen = QStringLiteral("Ok");
            } catch (const SaveException &e) {
                atOpen = QString::fromUtf8(e.what());
            }
            QVERIFY2(atOpen.contains(reason), qPrintable(atOpen));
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
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(mutagen(path), seen);
        QCOMPARE(ffprobeTags(path), probedBefore);
    }

    // Files of several tag blocks that a save keeps, each block with its
    // own values but for the user's change: a WAV file's INFO list keeps
    // the values its ID3v2 chunk lacks or holds otherwise, and its texts
    // whole (a date with a time); the ID3v2 chunk keeps its own.
    void keepsEachTagBlock_data()
    {
        QTest::addColumn<QString>("kind");
        // INFO values as ffprobe shows them, before the save.
        QTest::addColumn<QVariantMap>("info");
        // ID3v2 frames as python3-mutagen shows them, before the save.
        QTest::addColumn<QVariantMap>("id3");
        // The change: the title, or only the cover.
        QTest::addColumn<bool>("cover");
        QTest::newRow("WAV, an ID3v2 chunk and an INFO list of other values")
            << "WAV ID3v2 and INFO apart"
            << QVariantMap{{"album", "INFO Album"}, {"genre", "Jazz"}, {"comment", "info comment"}}
            << QVariantMap{{"TIT2", "ID3 title"}, {"TALB", "ID3 Album"}} << false;
        QTest::newRow("WAV, an INFO date with a time")
            << "WAV INFO date with a time"
            << QVariantMap{{"title", "Info title"}, {"artist", "Info artist"}, {"date", "2003-01-30 03:28:45 UTC"},
                           {"track", "3/12"}}
            << QVariantMap{} << false;
        // The new ID3v2 chunk that holds the cover is what TagLib reads
        // from then on: it takes the values the file showed.
        QTest::newRow("WAV, INFO only, a cover")
            << "WAV INFO only"
            << QVariantMap{{"title", "Info title"}, {"artist", "Info artist"}, {"album", "Info album"}, {"genre", "Jazz"}}
            << QVariantMap{} << true;
    }
    void keepsEachTagBlock()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, info);
        QFETCH(QVariantMap, id3);
        QFETCH(bool, cover);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        QCOMPARE(ffprobeTags(path).toVariantMap(), info);
        QCOMPARE(mutagen(path).toVariantMap(), id3);
        PropertyMap shown;
        {
            TagWriter writer(path);
            shown = testsupport::waitFor(writer.getProperties());
            QVERIFY(!shown.isEmpty());
            if (cover) {
                testsupport::waitFor(writer.setCover(smallCover()));
                // Shown as before while the editor is open.
                QCOMPARE(testsupport::waitFor(writer.getProperties()), shown);
            } else {
                testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Changed title")}));
            }
            try {
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        if (cover) {
            // INFO as it was; the ID3v2 chunk: the values shown and the
            // picture; TagLib shows what it showed, and the picture.
            QCOMPARE(ffprobeTags(path).toVariantMap(), info);
            const QVariantMap after = mutagen(path).toVariantMap();
            QCOMPARE(after.value(QStringLiteral("TIT2")).toString(), info.value(QStringLiteral("title")).toString());
            QCOMPARE(after.value(QStringLiteral("TPE1")).toString(), info.value(QStringLiteral("artist")).toString());
            QCOMPARE(after.value(QStringLiteral("TALB")).toString(), info.value(QStringLiteral("album")).toString());
            QCOMPARE(after.value(QStringLiteral("TCON")).toString(), info.value(QStringLiteral("genre")).toString());
            QVERIFY2(std::any_of(after.keyBegin(), after.keyEnd(), [](const QString &k) { return k.startsWith(u"APIC"); }),
                     QJsonDocument(mutagen(path)).toJson().constData());
            TagWriter reader(path);
            QCOMPARE(testsupport::waitFor(reader.getProperties()), shown);
            const auto picture = testsupport::waitFor(reader.getCover());
            QVERIFY(picture.has_value());
            QCOMPARE(picture->data, smallCover().data);
            return;
        }
        // INFO: the same values and the new title.
        info[QStringLiteral("title")] = QStringLiteral("Changed title");
        QCOMPARE(ffprobeTags(path).toVariantMap(), info);
        // The ID3v2 chunk: its own values and the new title (a file that
        // had none gets one, with what the file showed).
        const QVariantMap after = mutagen(path).toVariantMap();
        QCOMPARE(after.value(QStringLiteral("TIT2")).toString(), QStringLiteral("Changed title"));
        for (auto it = id3.cbegin(); it != id3.cend(); ++it) {
            if (it.key() != u"TIT2")
                QCOMPARE(after.value(it.key()), it.value());
        }
        // What the user sees.
        TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("TITLE")),
                 QStringList{QStringLiteral("Changed title")});
    }

    // Frames the program does not show, or shows merged, as taggers leave
    // them: a save of another property keeps each with its content (the
    // ID3v2.4 forms of ID3v2.2 and ID3v2.3 frames), as python3-mutagen reads
    // them, and the program shows what it showed but for the change.
    void keepsWhatItDoesNotShow_data()
    {
        QTest::addColumn<QString>("kind");
        // The property changed, and its frame as python3-mutagen names it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("frame");
        // Values the program shows before the save.
        QTest::addColumn<PropertyMap>("shown");
        const QString album = QStringLiteral("ALBUM");
        const QString talb = QStringLiteral("TALB");
        QTest::newRow("ID3v2.4: credits of lower-case roles, musicians, UFID, POPM, PRIV, TXXX")
            << "mutagen ID3v2.4 credits" << album << talb << PropertyMap{{"PERFORMER:PIANO", {"Pia Nist"}}};
        QTest::newRow("ID3v2.3: involved people of lower-case roles, UFID, POPM, PRIV, TXXX")
            << "mutagen ID3v2.3 credits" << album << talb << PropertyMap{};
        QTest::newRow("ID3v2.3: comments in two languages")
            << "mutagen ID3v2.3 comments in two languages" << album << talb
            << PropertyMap{{"COMMENT", {"English comment", "Deutscher Kommentar"}}};
        // TagLib's save would copy it back from the ID3v1 tag it writes
        // into a second comment.
        QTest::newRow("ID3v2.3: a comment in a TXXX frame")
            << "mutagen ID3v2.3 TXXX comment" << album << talb
            << PropertyMap{{"COMMENT", {"Comment as ffmpeg writes it"}}};
        QTest::newRow("ID3v2.2: comments in two languages")
            << "ID3v2.2 comments in two languages" << album << talb
            << PropertyMap{{"COMMENT", {"English comment", "Deutscher Kommentar"}}};
        QTest::newRow("ID3v2.2: a date of TYE and TDA")
            << "ID3v2.2 date of TYE and TDA" << album << talb << PropertyMap{{"DATE", {"2010-04-03"}}};
        // As other readers merge ID3v1 in: the value shown, and kept in both
        // tags.
        QTest::newRow("ID3v1 album the ID3v2 tag lacks")
            << "ID3v1 album" << QStringLiteral("TITLE") << QStringLiteral("TIT2")
            << PropertyMap{{"ALBUM", {"Only In Version One"}}};
    }
    void keepsWhatItDoesNotShow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, frame);
        QFETCH(PropertyMap, shown);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        QJsonObject expected = QJsonDocument::fromJson(mutagenId3v24View(path)).object();
        QVERIFY2(!expected.contains(QStringLiteral("error")) && expected.contains(frame),
                 QJsonDocument(expected).toJson().constData());
        PropertyMap before;
        {
            TagWriter writer(path);
            before = testsupport::waitFor(writer.getProperties());
            for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                QCOMPARE(before.value(it.key()), it.value());
            testsupport::waitFor(writer.checkSave());
            testsupport::waitFor(writer.setProperty(key, {QStringLiteral("Changed value")}));
            try {
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        expected[frame] = QJsonArray{QStringLiteral("Changed value")};
        QJsonObject after = QJsonDocument::fromJson(mutagenId3v24View(path)).object();
        // The ID3v1 tag a save writes beside the ID3v2 tag holds the first
        // comment, which the reader reads in under a name of its own.
        const QJsonValue id3v1Comment = after.take(QStringLiteral("COMM:ID3v1 Comment:eng"));
        if (!id3v1Comment.isUndefined())
            QCOMPARE(id3v1Comment.toArray(), QJsonArray{before.value(QStringLiteral("COMMENT")).value(0)});
        QCOMPARE(after, expected);
        TagWriter reader(path);
        before[key] = QStringList{QStringLiteral("Changed value")};
        QCOMPARE(testsupport::waitFor(reader.getProperties()), before);
        if (kind == u"ID3v1 album")
            QCOMPARE(readAll(path).right(128).mid(63, 19), QByteArray("Only In Version One"));
    }

    // Files as iTunes and other taggers leave them: the check at open lets
    // them be edited, a save of one property writes it and leaves every
    // other tag as it was, as an independent reader sees them; an ID3v1 tag
    // keeps the fields of the other properties byte for byte and takes the
    // edited one as other taggers write it (cut to its field, "?" for what
    // Latin-1 cannot hold, the genre's number in the ID3v1 list).
    void savesFilesAsTaggersLeaveThem_data()
    {
        QTest::addColumn<QString>("layout");
        // The hand-built ID3v1 tag appended, if any.
        QTest::addColumn<QByteArray>("id3v1");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The edited property as the independent reader names it.
        QTest::addColumn<QString>("entry");
        // The ID3v1 field of the key as the save is to write it; empty when
        // the file has no ID3v1 tag (and is to get none).
        QTest::addColumn<QByteArray>("field");
        const QString album = QStringLiteral("ALBUM");
        const QString typed = QStringLiteral("N\u00ebw Album \u2713");
        const QByteArray typedField("N\xebw Album ?");
        QTest::newRow("MP3, ID3v2.3 comments with a description only (iTunes), ID3v1")
            << "itunes" << QByteArray() << album << typed << "TALB" << typedField;
        QTest::newRow("MP3, ID3v2.4 comment with a description, no ID3v1")
            << "described" << QByteArray() << album << typed << "TALB" << QByteArray();
        QTest::newRow("MP3, ID3v1 by mutagen's writer of values beyond Latin-1")
            << "mutagen-v1" << QByteArray() << album << typed << "TALB" << typedField;
        QTest::newRow("MP3, ID3v1 of transliterations, a cut title, the first artist, genre Other")
            << "dvorak"
            << odd::id3v1("Symphony No. 9 - From the New World", "Antonin Dvorak", "Dvorak: Symphonies", "2021", 2, 12)
            << "ARTIST" << QStringLiteral("Dvo\u0159\u00e1k & Suk") << "TPE1" << QByteArray("Dvo?\xe1k & Suk");
        QTest::newRow("MP3, ID3v1 of question marks for Cyrillic, a genre mapped to Rock")
            << "kino" << odd::id3v1("????? ?????", "????", "Fixture Album", "2021", 2, 17) << "GENRE"
            << "Punk Rock" << "TCON" << QByteArray(1, char(121));
        QTest::newRow("MP3, ID3v2.4 TXXX with an empty description")
            << "txxx" << QByteArray() << album << typed << "TALB" << QByteArray();
        QTest::newRow("Ogg Vorbis, legacy COVERART beside METADATA_BLOCK_PICTURE")
            << "coverart" << QByteArray() << album << typed << "album" << QByteArray();
        QTest::newRow("WMA, three WM/Picture attributes")
            << "pictures" << QByteArray() << album << typed << "album" << QByteArray();
        QTest::newRow("WMA, two WM/Genre and two WM/Composer values")
            << "values" << QByteArray() << album << typed << "album" << QByteArray();
    }
    void savesFilesAsTaggersLeaveThem()
    {
        QFETCH(QString, layout);
        QFETCH(QByteArray, id3v1);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, entry);
        QFETCH(QByteArray, field);
        QTemporaryDir dir;
        const QString extension = layout == u"coverart" ? QStringLiteral("ogg")
            : layout == u"pictures" || layout == u"values" ? QStringLiteral("wma")
                                                        : QStringLiteral("mp3");
        const QString path = dir.path() + QStringLiteral("/tagged.") + extension;
        QVERIFY(writeAll(path, readAll(testsupport::fixture(QStringLiteral("tone.") + extension))));
        const QString error = mutagenTaggerLayout(path, layout, id3v1);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const bool wma = extension == u"wma";
        // What the independent readers see: ffprobe's tags and mutagen's
        // attributes of a WMA file, each value in order; mutagen's view of
        // the others.
        const auto view = [&] {
            if (!wma)
                return mutagen(path);
            QJsonObject seen = ffprobeTags(path);
            const QJsonObject attributes = QJsonDocument::fromJson(mutagenWmaAttributes(path)).object();
            // (A content description field of no text is none.)
            for (auto it = attributes.begin(); it != attributes.end(); ++it) {
                if (it.value().toArray() != QJsonArray{QString()})
                    seen[QStringLiteral("mutagen ") + it.key()] = it.value();
            }
            return seen;
        };
        QJsonObject expected = view();
        QVERIFY2(!expected.contains(QStringLiteral("error")) && expected.contains(entry),
                 QJsonDocument(expected).toJson().constData());
        if (layout == u"pictures")
            QCOMPARE(expected.value(QStringLiteral("mutagen WM/Picture")).toArray().size(), 3);
        const QByteArray tail = readAll(path).right(128);
        const bool hasId3v1 = extension == u"mp3" && tail.startsWith("TAG");
        QCOMPARE(hasId3v1, !field.isEmpty());

        PropertyMap shown;
        {
            TagWriter writer(path);
            shown = testsupport::waitFor(writer.getProperties());
            try {
                testsupport::waitFor(writer.checkSave());
                testsupport::waitFor(writer.setProperty(key, {value}));
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        // Everything as it was but the edited value (written as ID3v2.4:
        // an ID3v2.3 year comes back as TDRC).
        QJsonObject after = view();
        if (expected.contains(QStringLiteral("TYER")))
            expected[QStringLiteral("TDRC")] = expected.take(QStringLiteral("TYER"));
        expected[entry] = expected.value(entry).isArray() ? QJsonValue(QJsonArray{value}) : QJsonValue(value);
        if (wma)
            expected[QStringLiteral("mutagen WM/AlbumTitle")] = QJsonArray{value};
        QCOMPARE(after, expected);
        // The ID3v1 tag: every other field byte for byte, the edited one as
        // other taggers write it; none where there was none.
        const QByteArray savedTail = readAll(path).right(128);
        QCOMPARE(extension == u"mp3" && savedTail.startsWith("TAG"), hasId3v1);
        if (hasId3v1) {
            QByteArray expectedTail = tail;
            const qsizetype at = key == u"TITLE" ? 3 : key == u"ARTIST" ? 33 : key == u"ALBUM" ? 63 : 127;
            const qsizetype length = at == 127 ? 1 : 30;
            expectedTail.replace(at, length, field + QByteArray(length - field.size(), '\0'));
            QCOMPARE(savedTail.toHex(' '), expectedTail.toHex(' '));
        }
        // What the program shows.
        TagWriter reader(path);
        shown[key] = QStringList{value};
        QCOMPARE(testsupport::waitFor(reader.getProperties()), shown);
    }

    // Files alike that lose nothing save as ever: an empty frame before
    // the padding holds nothing; an ID3v1 tag takes the user's change and
    // keeps its other fields as they were, also one that the ID3v2 tag
    // holds otherwise.
    void savesWhatItKeeps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("MP3, empty TXXX frame before the padding") << "empty TXXX last";
        QTest::newRow("MP3, ID3v1 tag as the ID3v2 tag") << "ID3v1 as the ID3v2";
        QTest::newRow("MP3, ID3v1 album other than the ID3v2 album") << "ID3v1 album other than the ID3v2 album";
    }
    void savesWhatItKeeps()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        QJsonObject expected = mutagen(path);
        QVERIFY(expected.contains(QStringLiteral("TALB")));
        const QByteArray id3v1 = readAll(path).right(128);
        {
            TagWriter writer(path);
            testsupport::waitFor(writer.checkSave());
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
        if (kind.startsWith(u"ID3v1")) {
            QByteArray tag = id3v1;
            tag.replace(3, 30, QByteArray("Changed title") + QByteArray(17, '\0'));
            QCOMPARE(readAll(path).right(128).toHex(' '), tag.toHex(' '));
        }
    }

    // An MP3 of several tag blocks: an edited key is written into each of
    // them (a file without an ID3v2 tag gets one, of the values it
    // showed), and everything else stays: the APEv2 items of the other keys
    // byte for byte, the edited one under its own name, the other fields of
    // the ID3v1 tag byte for byte; as python3-mutagen and the raw bytes of
    // each block show.
    void writesEditsIntoEveryTag_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("key");
        // The APEv2 item, ID3v2 frame and ID3v1 field offset of the key.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("field");
        QTest::newRow("ID3v2, APEv2 and ID3v1: album")
            << "ID3v2 APEv2 ID3v1" << "ALBUM" << QByteArray("Album") << "TALB" << 63;
        QTest::newRow("ID3v2, APEv2 and ID3v1: year")
            << "ID3v2 APEv2 ID3v1" << "DATE" << QByteArray("Year") << "TDRC" << 93;
        QTest::newRow("APEv2 and ID3v1: title") << "APEv2 ID3v1" << "TITLE" << QByteArray("Title") << "TIT2" << 3;
        QTest::newRow("APEv2 and ID3v1: album") << "APEv2 ID3v1" << "ALBUM" << QByteArray("Album") << "TALB" << 63;
        QTest::newRow("APEv2 only: title") << "APEv2" << "TITLE" << QByteArray("Title") << "TIT2" << -1;
    }
    void writesEditsIntoEveryTag()
    {
        QFETCH(QString, layout);
        QFETCH(QString, key);
        QFETCH(QByteArray, item);
        QFETCH(QString, frame);
        QFETCH(int, field);
        const QString value = key == u"DATE" ? QStringLiteral("2004") : QStringLiteral("New ") + key.toLower();
        QTemporaryDir dir;
        const QString path = makeTaggedMp3(dir.path(), layout);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = readAll(path);
        const QMap<QByteArray, QByteArray> itemsBefore = odd::apeItems(bytes);
        QVERIFY(itemsBefore.contains(item));
        const QByteArray id3v1Before = layout.contains(u"ID3v1") ? bytes.right(128) : QByteArray();
        QJsonObject apeExpected = mutagenApe(path);
        QVERIFY2(apeExpected.contains(QString::fromLatin1(item)), QJsonDocument(apeExpected).toJson().constData());

        PropertyMap shown;
        {
            TagWriter writer(path);
            shown = testsupport::waitFor(writer.getProperties());
            QCOMPARE(shown.value(QStringLiteral("ALBUM")), QStringList{QStringLiteral("Latin Album")});
            try {
                const SaveCheck check = testsupport::waitFor(writer.checkSave());
                QVERIFY2(check.refused == SaveCheck::Refused::None, qPrintable(check.reason));
                testsupport::waitFor(writer.setProperty(key, {value}));
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        const QByteArray saved = readAll(path);
        // ID3v2: the new value; the values shown beside it.
        const QJsonObject id3 = mutagen(path);
        QCOMPARE(id3.value(frame).toString(), value);
        const QList<std::pair<QString, QString>> frames{{"TIT2", "TITLE"}, {"TPE1", "ARTIST"}, {"TALB", "ALBUM"}};
        for (const auto &[id, property] : frames) {
            if (property != key)
                QCOMPARE(id3.value(id).toString(), shown.value(property).value(0));
        }
        // APEv2 as the independent reader sees it: the edited item, the
        // others as they were.
        apeExpected[QString::fromLatin1(item)] = value;
        QCOMPARE(mutagenApe(path), apeExpected);
        // APEv2 bytes: each other item byte for byte, the edited one under
        // its name with the new value.
        const QMap<QByteArray, QByteArray> itemsAfter = odd::apeItems(saved);
        QCOMPARE(itemsAfter.keys(), itemsBefore.keys());
        for (auto it = itemsBefore.cbegin(); it != itemsBefore.cend(); ++it) {
            if (!it.key().isEmpty() && it.key() != item)
                QCOMPARE(itemsAfter.value(it.key()).toHex(' '), it.value().toHex(' '));
        }
        QVERIFY2(itemsAfter.value(item).endsWith(item + QByteArray(1, '\0') + value.toUtf8()),
                 itemsAfter.value(item).constData());
        // ID3v1: the edited field, every other byte as it was.
        if (field >= 0) {
            QByteArray expected = id3v1Before;
            const QByteArray text = value.toLatin1();
            const qsizetype length = field == 93 ? 4 : 30;
            expected.replace(field, length, text + QByteArray(length - text.size(), '\0'));
            QCOMPARE(saved.right(128).toHex(' '), expected.toHex(' '));
        } else {
            QVERIFY(!saved.right(128).startsWith("TAG"));
        }
        // What the program shows.
        TagWriter reader(path);
        shown[key] = QStringList{value};
        QCOMPARE(testsupport::waitFor(reader.getProperties()), shown);
    }

    // The cover of an MP3 without an ID3v2 tag: the check at open lets it
    // be changed, and a cover save puts an ID3v2 tag of the picture and the
    // values the file showed before every byte the file held (its audio,
    // APEv2 and ID3v1 tags byte for byte); the program shows what it
    // showed, and the cover.
    void takesACoverWithoutAnId3v2Tag_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("ID3v1 only") << "ID3v1";
        QTest::newRow("APEv2 and ID3v1") << "APEv2 ID3v1";
        QTest::newRow("APEv2 only") << "APEv2";
    }
    void takesACoverWithoutAnId3v2Tag()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        const QString path = makeTaggedMp3(dir.path(), layout);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = readAll(path);
        const QJsonObject apeBefore = mutagenApe(path);
        PropertyMap shown;
        {
            TagWriter writer(path);
            shown = testsupport::waitFor(writer.getProperties());
            QCOMPARE(shown.value(QStringLiteral("ALBUM")), QStringList{QStringLiteral("Latin Album")});
            try {
                const SaveCheck check = testsupport::waitFor(writer.checkSave());
                QVERIFY2(check.refused == SaveCheck::Refused::None, qPrintable(check.reason));
                testsupport::waitFor(writer.setCover(smallCover()));
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        // An ID3v2 tag, then the file as it was.
        const QByteArray saved = readAll(path);
        QVERIFY(saved.startsWith("ID3"));
        const qsizetype tagSize = 10 + odd::fromSyncsafe(saved, 6);
        QCOMPARE(QCryptographicHash::hash(saved.mid(tagSize), QCryptographicHash::Sha256).toHex(),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QCOMPARE(mutagenApe(path), apeBefore);
        // The ID3v2 tag: the picture and the values shown.
        const QJsonObject id3 = mutagen(path);
        const QStringList keys = id3.keys();
        QVERIFY2(std::any_of(keys.begin(), keys.end(), [](const QString &k) { return k.startsWith(u"APIC"); }),
                 QJsonDocument(id3).toJson().constData());
        QCOMPARE(id3.value(QStringLiteral("TIT2")).toString(), QStringLiteral("Latin Title"));
        QCOMPARE(id3.value(QStringLiteral("TPE1")).toString(), QStringLiteral("Latin Artist"));
        QCOMPARE(id3.value(QStringLiteral("TALB")).toString(), QStringLiteral("Latin Album"));
        TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()), shown);
        const auto picture = testsupport::waitFor(reader.getCover());
        QVERIFY(picture.has_value());
        QCOMPARE(picture->data, smallCover().data);
    }

    // The blocks beside an MP3's ID3v1 tag that hold the whole title,
    // artist and album (a Lyrics3v2 block, before an APEv2 tag or not, and a
    // "TAG+" block): an edit of one of them is written into them too, every
    // other byte of them stays; the ID3v1 field holds the first 30 letters.
    void writesLongValuesBesideId3v1_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("key");
        QTest::newRow("Lyrics3v2 before ID3v1: title") << "Lyrics3v2" << "TITLE";
        QTest::newRow("Lyrics3v2 before APEv2 and ID3v1: album") << "Lyrics3v2 APEv2" << "ALBUM";
        QTest::newRow("TAG+ before ID3v1: artist") << "TAG+" << "ARTIST";
    }
    void writesLongValuesBesideId3v1()
    {
        QFETCH(QString, block);
        QFETCH(QString, key);
        const QByteArray title("A Latin Title Much Longer Than Thirty Letters");
        const QByteArray artist("A Latin Artist Much Longer Than Thirty Letters");
        const QByteArray album("A Latin Album Much Longer Than Thirty Letters");
        const QByteArray value = "A New " + key.toLatin1().toLower() + " Also Longer Than Thirty Letters, Much";
        const QList<std::pair<QByteArray, QByteArray>> lyricsFields{
            {"IND", "10"}, {"LYR", "[00:01]la la"}, {"ETT", title}, {"EAR", artist}, {"EAL", album}};
        const QByteArray mp3 = readAll(testsupport::fixture(QStringLiteral("tone.mp3")));
        const auto t = [](const QByteArray &id, const QByteArray &text) { return odd::frame23(id, odd::text(text)); };
        const QByteArray id3v2 = odd::id3v23Tag({t("TIT2", title), t("TPE1", artist), t("TALB", album)}, 64);
        const QByteArray extension = block == u"TAG+" ? odd::tagPlus(title, artist, album) : odd::lyrics3v2(lyricsFields);
        const QByteArray ape = block.contains(u"APEv2")
            ? odd::apeTag({{"Title", title}, {"Artist", artist}, {"Album", album}})
            : QByteArray();
        const QByteArray id3v1 = odd::id3v1(title, artist, album, "1999", 0, 255);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/long.mp3");
        QVERIFY(writeAll(path, id3v2 + odd::id3v23(mp3).rest + extension + ape + id3v1));
        {
            TagWriter writer(path);
            try {
                const SaveCheck check = testsupport::waitFor(writer.checkSave());
                QVERIFY2(check.refused == SaveCheck::Refused::None, qPrintable(check.reason));
                testsupport::waitFor(writer.setProperty(key, {QString::fromLatin1(value)}));
                testsupport::waitFor(writer.save());
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        const QString frame = key == u"TITLE" ? QStringLiteral("TIT2") : key == u"ARTIST" ? QStringLiteral("TPE1")
                                                                                         : QStringLiteral("TALB");
        QCOMPARE(mutagen(path).value(frame).toString(), QString::fromLatin1(value));
        const QByteArray saved = readAll(path);
        // ID3v1: the first 30 letters of the new value, the rest as it was.
        const qsizetype field = key == u"TITLE" ? 3 : key == u"ARTIST" ? 33 : 63;
        QByteArray expectedId3v1 = id3v1;
        expectedId3v1.replace(field, 30, value.left(30));
        QCOMPARE(saved.right(128).toHex(' '), expectedId3v1.toHex(' '));
        // The block: the new value in the edited key's field, every other
        // byte as it was.
        QByteArray expected;
        if (block == u"TAG+") {
            expected = odd::tagPlus(key == u"TITLE" ? value : title, key == u"ARTIST" ? value : artist,
                                    key == u"ALBUM" ? value : album);
        } else {
            QList<std::pair<QByteArray, QByteArray>> fields = lyricsFields;
            const QByteArray name = key == u"TITLE" ? "ETT" : key == u"ARTIST" ? "EAR" : "EAL";
            for (auto &[id, text] : fields) {
                if (id == name)
                    text = value;
            }
            expected = odd::lyrics3v2(fields);
        }
        const qsizetype end = saved.size() - 128 - odd::apeItems(saved).value(QByteArray()).size();
        if (!ape.isEmpty()) {
            const QByteArray apeValue = odd::apeItems(saved).value(key == u"ALBUM" ? "Album" : "Title");
            QVERIFY2(apeValue.endsWith(key == u"ALBUM" ? value : title), apeValue.constData());
        }
        QCOMPARE(saved.mid(end - expected.size(), expected.size()), expected);
    }

    // A save refused for a value the user did not edit: the reason names
    // the value, what a save would make of it, and what the user can do; at
    // open as at the save. The file stays byte for byte.
    void namesTheValuesOfARefusal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("reason");
        QTest::newRow("WavPack, an ID3v1 album other than the APEv2 album")
            << "WavPack ID3v1 album other than the APEv2 album"
            << QStringList{"ALBUM \"Another Album\" (a save would write \"Fixture Album\")",
                           "ARTIST \"First Artist\" (a save would write \"First Artist;Second Artist\")",
                           "Nothing was written; set those values here"};
    }
    void namesTheValuesOfARefusal()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, reason);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);
        QString atOpen;
        QString atSave;
        {
            TagWriter writer(path);
            const SaveCheck check = testsupport::waitFor(writer.checkSave());
            QCOMPARE(check.refused, SaveCheck::Refused::Tags);
            atOpen = check.reason;
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Changed title")}));
            try {
                testsupport::waitFor(writer.save());
                atSave = QStringLiteral("saved");
            } catch (const UnreadTagsException &e) {
                atSave = QString::fromUtf8(e.what());
            }
            testsupport::waitFor(writer.dispose());
        }
        for (const QString &part : reason) {
            QVERIFY2(atOpen.contains(part), qPrintable(atOpen));
            QVERIFY2(atSave.contains(part), qPrintable(atSave));
        }
        QCOMPARE(fileHash(path), before);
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
        // TDA is merged into the date.
        QTest::newRow("ID3v2.2: RVA") << "ID3v2.2 obsolete frames" << QStringList{"RVA"}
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

    // The check of a saved copy against the file as it was opened: each
    // ID3v2 frame that does not come back with the same content is named
    // (with its language, description or owner), but for those of the
    // properties the user changed ("PICTURE": the pictures).
    void namesFramesASaveWouldLose_data()
    {
        QTest::addColumn<QString>("kind");
        // The frames the saved copy lacks: identifier, and language or
        // nothing.
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("lost");
        const QString credits = QStringLiteral("mutagen ID3v2.4 credits");
        const QString comments = QStringLiteral("mutagen ID3v2.3 comments in two languages");
        QTest::newRow("nothing gone") << credits << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("credits of lower-case roles gone")
            << credits << QStringList{"TIPL"} << QStringList{"ALBUM"} << QStringList{"TIPL"};
        // They show no property: changing one of TagLib's roles is no change
        // of them.
        QTest::newRow("credits of lower-case roles gone, a role changed")
            << credits << QStringList{"TIPL"} << QStringList{"PRODUCER"} << QStringList{"TIPL"};
        QTest::newRow("UFID and PRIV gone") << credits << QStringList{"UFID", "PRIV"} << QStringList{}
                                           << QStringList{"PRIV of Example owner", "UFID of http://musicbrainz.org"};
        QTest::newRow("German comment gone") << comments << QStringList{"COMM deu"} << QStringList{}
                                             << QStringList{"COMM [deu]"};
        QTest::newRow("comments gone, COMMENT changed")
            << comments << QStringList{"COMM eng", "COMM deu"} << QStringList{"COMMENT"} << QStringList{};
        QTest::newRow("a frame to be dropped on alteration gone")
            << "TXXX dropped on alteration" << QStringList{"TXXX Note"} << QStringList{} << QStringList{};
        QTest::newRow("picture gone") << comments << QStringList{"APIC"} << QStringList{} << QStringList{"APIC"};
        QTest::newRow("picture gone, pictures changed")
            << comments << QStringList{"APIC"} << QStringList{"PICTURE"} << QStringList{};
    }
    void namesFramesASaveWouldLose()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, lost);
        QTemporaryDir dir;
        const QString path = makeOddFile(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        TagLib::MPEG::File opened(QFile::encodeName(path).constData());
        TagLib::MPEG::File saved(QFile::encodeName(path).constData());
        QVERIFY(opened.ID3v2Tag() && saved.ID3v2Tag());
        for (const QString &which : gone) {
            const QStringList parts = which.split(u' ');
            const TagLib::ByteVector id(parts[0].toLatin1().constData());
            const std::vector<TagLib::ID3v2::Frame *> frames(saved.ID3v2Tag()->frameList(id).begin(),
                                                             saved.ID3v2Tag()->frameList(id).end());
            QVERIFY2(!frames.empty(), qPrintable(which));
            for (TagLib::ID3v2::Frame *frame : frames) {
                // Of that language (a comment) or description (a TXXX frame).
                const auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame);
                const auto *text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
                if (parts.size() < 2 || (comment && comment->language() == parts[1].toLatin1().constData())
                    || (text && text->description() == parts[1].toStdString()))
                    saved.ID3v2Tag()->removeFrame(frame);
            }
        }
        std::set<std::string> keys;
        for (const QString &key : changed)
            keys.insert(key.toStdString());
        QStringList names;
        for (const auto &name : helper::lostId3v2Frames(&opened, &saved, keys))
            names << QString::fromStdString(name);
        QCOMPARE(names, lost);
    }

    // The read-back comparison of a WAV file's INFO fields: as the list
    // writes them (Latin-1), field by field.
    void comparesInfoFields_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("differing");
        QTest::newRow("same") << "" << QStringList{};
        QTest::newRow("a date cut to its year") << "cut date" << QStringList{"INFO ICRD"};
        QTest::newRow("a field gone") << "lose genre" << QStringList{"INFO IGNR"};
        QTest::newRow("a field come") << "add comment" << QStringList{"INFO ICMT"};
        // A text INFO cannot hold reads back as written.
        QTest::newRow("a title beyond Latin-1, as written") << "wide title" << QStringList{};
    }
    void comparesInfoFields()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, differing);
        TagLib::RIFF::Info::FieldListMap expected;
        expected.insert("INAM", "Title");
        expected.insert("ICRD", "2003-01-30 03:28:45 UTC");
        expected.insert("IGNR", "Jazz");
        TagLib::RIFF::Info::FieldListMap saved = expected;
        if (change == u"cut date") {
            saved.insert("ICRD", "2003");
        } else if (change == u"lose genre") {
            saved.erase("IGNR");
        } else if (change == u"add comment") {
            saved.insert("ICMT", "comment");
        } else if (change == u"wide title") {
            const TagLib::String wide("\xe9\x9f\xb3\xe6\xa5\xbd", TagLib::String::UTF8);
            expected.insert("INAM", wide);
            // What a list written with that title reads back.
            saved.insert("INAM", TagLib::RIFF::Info::StringHandler().parse(TagLib::RIFF::Info::StringHandler().render(wide)));
        }
        QStringList names;
        for (const auto &name : helper::infoDifference(expected, saved))
            names << QString::fromStdString(name);
        QCOMPARE(names, differing);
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
