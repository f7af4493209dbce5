#pragma once

#include "testing/test_support.h"

#include "testing/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace tagtest {

// Every fixture the tag code is tested on: the shared audio fixtures and
// the extra containers.
inline QStringList allFormats()
{
    return testsupport::audioFixtureNames()
        + QStringList{QStringLiteral("tone.aiff"), QStringLiteral("tone.wma"), QStringLiteral("tone.wv"),
                      QStringLiteral("tone.oga")};
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Process ids of this process' running tag helpers, from /proc.
inline QList<pid_t> helperPids()
{
    QList<pid_t> pids;
    const auto self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // pid (comm) state ppid ...; comm holds at most 15 characters.
        const auto close = stat.lastIndexOf(')');
        if (close < 0 || !stat.contains("(sonarell-tag-h"))
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1] == self.toUtf8())
            pids.append(pid_t(pid));
    }
    return pids;
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Odd files as other programs write them, made byte by byte from the
// fixtures.
namespace odd {

inline QByteArray syncsafe(quint32 n)
{
    const char b[4] = {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
    return QByteArray(b, 4);
}
inline quint32 fromSyncsafe(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b[at]) & 0x7f) << 21 | quint32(quint8(b[at + 1]) & 0x7f) << 14
        | quint32(quint8(b[at + 2]) & 0x7f) << 7 | quint32(quint8(b[at + 3]) & 0x7f);
}
inline QByteArray be32(quint32 n)
{
    QByteArray b(4, '\0');
    qToBigEndian(n, b.data());
    return b;
}

// An ID3v2.3 frame (size as a plain integer, no flags); an ID3v2.2 frame
// (three-letter name, three-byte size).
inline QByteArray frame23(const QByteArray &id, const QByteArray &body)
{
    return id + be32(quint32(body.size())) + QByteArray(2, '\0') + body;
}
inline QByteArray frame22(const QByteArray &id, const QByteArray &body)
{
    return id + be32(quint32(body.size())).mid(1) + body;
}
// A text frame's body: Latin-1 text.
inline QByteArray text(const QByteArray &value) { return QByteArray(1, '\0') + value; }

// The ID3v2.3 tag at the start of an MP3 as its frames (whole, headers
// included), its padding length and the bytes after it.
struct Id3v23 {
    QList<QByteArray> frames;
    qsizetype padding = 0;
    QByteArray rest;

    QByteArray frameId(qsizetype i) const { return frames[i].left(4); }
    // The tag put together again, its padding kept.
    QByteArray file() const
    {
        QByteArray body;
        for (const QByteArray &f : frames)
            body += f;
        body += QByteArray(padding, '\0');
        return QByteArray("ID3\x03\x00\x00", 6) + syncsafe(quint32(body.size())) + body + rest;
    }
};
inline Id3v23 id3v23(const QByteArray &mp3)
{
    Id3v23 tag;
    if (!mp3.startsWith("ID3\x03"))
        return tag;
    const qsizetype size = fromSyncsafe(mp3, 6);
    const QByteArray body = mp3.mid(10, size);
    tag.rest = mp3.mid(10 + size);
    qsizetype at = 0;
    while (at + 10 <= body.size() && body[at] != 0) {
        const qsizetype length = qFromBigEndian<quint32>(body.constData() + at + 4);
        tag.frames.append(body.mid(at, 10 + length));
        at += 10 + length;
    }
    tag.padding = body.size() - at;
    return tag;
}

// The frames taken out of an MP3's ID3v2.3 tag, the tag keeping its size.
inline QByteArray withoutFrame(const QByteArray &mp3, const QByteArray &id)
{
    Id3v23 tag = id3v23(mp3);
    for (qsizetype i = tag.frames.size() - 1; i >= 0; --i) {
        if (tag.frameId(i) == id) {
            tag.padding += tag.frames[i].size();
            tag.frames.removeAt(i);
        }
    }
    return tag.file();
}

// Frames put into an MP3's ID3v2.3 tag at index at (the tag grows).
inline QByteArray withFrames(const QByteArray &mp3, qsizetype at, const QList<QByteArray> &frames)
{
    Id3v23 tag = id3v23(mp3);
    for (qsizetype i = 0; i < frames.size(); ++i)
        tag.frames.insert(qMin(at + i, tag.frames.size()), frames[i]);
    return tag.file();
}

// The MP3's audio under an ID3v2.2 tag of those frames and some padding.
inline QByteArray withId3v22(const QByteArray &mp3, const QList<QByteArray> &frames)
{
    QByteArray body;
    for (const QByteArray &f : frames)
        body += f;
    body += QByteArray(64, '\0');
    return QByteArray("ID3\x02\x00\x00", 6) + syncsafe(quint32(body.size())) + body + id3v23(mp3).rest;
}

// A 128-byte ID3v1.1 tag.
inline QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album,
                        const QByteArray &year, int track, int genre)
{
    const auto field = [](const QByteArray &value, int length) {
        return value.left(length) + QByteArray(length - qMin(length, int(value.size())), '\0');
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + QByteArray(28, '\0')
        + QByteArray(1, '\0') + QByteArray(1, char(track)) + QByteArray(1, char(genre));
}

// An APEv2 tag (header, items, footer) of UTF-8 text items, in that order,
// their names as given.
inline QByteArray apeTag(const QList<std::pair<QByteArray, QByteArray>> &items)
{
    const auto le32 = [](quint32 n) {
        QByteArray b(4, '\0');
        qToLittleEndian(n, b.data());
        return b;
    };
    QByteArray body;
    for (const auto &[key, value] : items)
        body += le32(quint32(value.size())) + le32(0) + key + QByteArray(1, '\0') + value;
    const auto frame = [&](quint32 flags) {
        return QByteArray("APETAGEX") + le32(2000) + le32(quint32(body.size() + 32)) + le32(quint32(items.size()))
            + le32(flags) + QByteArray(8, '\0');
    };
    return frame(0xA0000000u) + body + frame(0x80000000u);
}

// A Lyrics3v2 block of those fields (a three-letter name and its text).
inline QByteArray lyrics3v2(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArray body("LYRICSBEGIN");
    for (const auto &[name, text] : fields)
        body += name + QByteArray::number(text.size()).rightJustified(5, '0') + text;
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

// An extended "TAG+" block (227 bytes, before an ID3v1 tag) holding the
// letters of the title, artist and album after the ID3v1 field's 30.
inline QByteArray tagPlus(const QByteArray &title, const QByteArray &artist, const QByteArray &album)
{
    const auto field = [](const QByteArray &value) {
        const QByteArray rest = value.mid(30, 60);
        return rest + QByteArray(60 - rest.size(), '\0');
    };
    return "TAG+" + field(title) + field(artist) + field(album) + QByteArray(1, '\0') + QByteArray("Chillout")
        + QByteArray(22, '\0') + QByteArray("000:10") + QByteArray("003:20");
}

// The APEv2 tag of an MP3 (before its ID3v1 tag, if any), read by hand:
// each item's bytes (size, flags, name, value) by its name; the tag's own
// bytes, header to footer, under "". Empty when there is none.
inline QMap<QByteArray, QByteArray> apeItems(const QByteArray &file)
{
    QMap<QByteArray, QByteArray> items;
    const qsizetype end = file.right(128).startsWith("TAG") ? file.size() - 128 : file.size();
    if (end < 32 || file.mid(end - 32, 8) != "APETAGEX")
        return items;
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + end - 20);
    const quint32 count = qFromLittleEndian<quint32>(file.constData() + end - 16);
    const bool header = (qFromLittleEndian<quint32>(file.constData() + end - 12) & 0x80000000u) != 0;
    if (size < 32 || qsizetype(size) > end)
        return items;
    qsizetype at = end - qsizetype(size);
    items.insert(QByteArray(), file.mid(at - (header ? 32 : 0), qsizetype(size) + (header ? 32 : 0)));
    for (quint32 i = 0; i < count && at + 8 < end - 32; ++i) {
        const quint32 length = qFromLittleEndian<quint32>(file.constData() + at);
        const qsizetype name = at + 8;
        const qsizetype zero = file.indexOf('\0', name);
        if (zero < 0 || zero + 1 + qsizetype(length) > end - 32)
            break;
        items.insert(file.mid(name, zero - name), file.mid(at, zero + 1 + qsizetype(length) - at));
        at = zero + 1 + qsizetype(length);
    }
    return items;
}

// The declared size of a WAV ("data") or AIFF ("SSND") file's chunk of
// samples replaced: 0, 0xFFFFFFFF, or larger than the file holds.
inline QByteArray withSamplesSize(const QByteArray &file, quint32 size)
{
    const bool aiff = file.startsWith("FORM");
    const QByteArray name = aiff ? "SSND" : "data";
    QByteArray out = file;
    qsizetype at = 12;
    while (at + 8 <= out.size()) {
        const quint32 length = aiff ? qFromBigEndian<quint32>(out.constData() + at + 4)
                                    : qFromLittleEndian<quint32>(out.constData() + at + 4);
        if (out.mid(at, 4) == name) {
            if (aiff)
                qToBigEndian(size, out.data() + at + 4);
            else
                qToLittleEndian(size, out.data() + at + 4);
            return out;
        }
        at += 8 + length + (length & 1);
    }
    return {};
}
// Where that chunk's header lies, -1 when there is none.
inline qsizetype samplesChunk(const QByteArray &file)
{
    const bool aiff = file.startsWith("FORM");
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const quint32 length = aiff ? qFromBigEndian<quint32>(file.constData() + at + 4)
                                    : qFromLittleEndian<quint32>(file.constData() + at + 4);
        if (file.mid(at, 4) == (aiff ? "SSND" : "data"))
            return at;
        at += 8 + length + (length & 1);
    }
    return -1;
}

// A FLAC file's Vorbis comment block with one of its own lengths changed
// by delta: "vendor" (the vendor text's length), "count" (the number of
// comments) or "comment" (the first comment's length). The block's own
// length stays.
inline QByteArray withVorbisCommentLength(const QByteArray &flac, const QByteArray &which, qint32 delta)
{
    QByteArray out = flac;
    qsizetype at = 4;
    while (at + 4 <= out.size()) {
        const int type = quint8(out[at]) & 0x7f;
        const qsizetype length = qFromBigEndian<quint32>(out.constData() + at) & 0xffffff;
        if (type == 4) {
            qsizetype field = at + 4;
            if (which == "count" || which == "comment")
                field += 4 + qFromLittleEndian<quint32>(out.constData() + field);
            if (which == "comment")
                field += 4;
            qToLittleEndian(quint32(qint64(qFromLittleEndian<quint32>(out.constData() + field)) + delta),
                            out.data() + field);
            return out;
        }
        if (quint8(out[at]) & 0x80)
            break;
        at += 4 + length;
    }
    return {};
}

// An Ogg Vorbis or Opus file whose comment header declares a vendor text
// longer by delta; the page's checksum made right again.
inline QByteArray withOggVendorLength(const QByteArray &ogg, qint32 delta)
{
    qsizetype header = ogg.indexOf(QByteArray("\x03vorbis", 7));
    qsizetype skip = 7;
    if (header < 0) {
        header = ogg.indexOf("OpusTags");
        skip = 8;
    }
    const qsizetype page = ogg.lastIndexOf("OggS", header);
    if (header < 0 || page < 0)
        return {};
    QByteArray out = ogg;
    const qsizetype field = header + skip;
    qToLittleEndian(quint32(qint64(qFromLittleEndian<quint32>(out.constData() + field)) + delta), out.data() + field);
    const int segments = quint8(out[page + 26]);
    qsizetype length = 27 + segments;
    for (int i = 0; i < segments; ++i)
        length += quint8(out[page + 27 + i]);
    qToLittleEndian(quint32(0), out.data() + page + 22);
    quint32 crc = 0;
    for (qsizetype i = page; i < page + length; ++i) {
        crc ^= quint32(quint8(out[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    qToLittleEndian(crc, out.data() + page + 22);
    return out;
}

// A whole ID3v2.3 tag of those frames and that much padding.
inline QByteArray id3v23Tag(const QList<QByteArray> &frames, qsizetype padding = 0)
{
    QByteArray body;
    for (const QByteArray &f : frames)
        body += f;
    body += QByteArray(padding, '\0');
    return QByteArray("ID3\x03\x00\x00", 6) + syncsafe(quint32(body.size())) + body;
}

// A RIFF chunk (little-endian size, padded to an even length).
inline QByteArray riffChunk(const QByteArray &name, const QByteArray &body)
{
    QByteArray size(4, '\0');
    qToLittleEndian(quint32(body.size()), size.data());
    return name + size + body + QByteArray(body.size() & 1, '\0');
}
// A LIST chunk of type INFO holding those fields (identifier, text) in order.
inline QByteArray infoList(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArray body = "INFO";
    for (const auto &[id, text] : fields)
        body += riffChunk(id, text + QByteArray(1, '\0'));
    return riffChunk("LIST", body);
}
// The WAV file's chunk of that name ("fmt ", "data"), header included.
inline QByteArray wavChunk(const QByteArray &wav, const QByteArray &name)
{
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const quint32 length = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        if (wav.mid(at, 4) == name)
            return wav.mid(at, 8 + length + (length & 1));
        at += 8 + length + (length & 1);
    }
    return {};
}
// A WAV file of those chunks in order.
inline QByteArray wavFile(const QList<QByteArray> &chunks)
{
    QByteArray body = "WAVE";
    for (const QByteArray &chunk : chunks)
        body += chunk;
    return riffChunk("RIFF", body);
}

// An Ogg page of one logical stream (flags: 2 first page, 4 last page)
// holding whole packets, its checksum made.
inline QByteArray oggPage(quint32 serial, quint32 sequence, int flags, qint64 granule, const QList<QByteArray> &packets)
{
    QByteArray lacing;
    QByteArray body;
    for (const QByteArray &packet : packets) {
        lacing += QByteArray(packet.size() / 255, char(255)) + QByteArray(1, char(packet.size() % 255));
        body += packet;
    }
    QByteArray page = QByteArray("OggS\x00", 5) + QByteArray(1, char(flags)) + QByteArray(20, '\0')
        + QByteArray(1, char(lacing.size())) + lacing + body;
    qToLittleEndian(granule, page.data() + 6);
    qToLittleEndian(serial, page.data() + 14);
    qToLittleEndian(sequence, page.data() + 18);
    quint32 crc = 0;
    for (const char c : std::as_const(page)) {
        crc ^= quint32(quint8(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    qToLittleEndian(crc, page.data() + 22);
    return page;
}
// An Ogg Speex stream (8 kHz mono, ten packets of made-up frames) whose
// comment header holds those comments; with a second logical stream (one
// page, one short text packet, its own serial number) between its header
// and its comment header, as a multiplexing program may put it.
inline QByteArray speex(const QList<QByteArray> &comments, bool secondStream)
{
    QByteArray header = "Speex   " + QByteArray("1.2.0") + QByteArray(15, '\0');
    const qint32 fields[] = {1, 80, 8000, 0, 4, 1, -1, 160, 0, 1, 0, 0, 0};
    for (const qint32 field : fields) {
        QByteArray b(4, '\0');
        qToLittleEndian(field, b.data());
        header += b;
    }
    const auto le = [](qsizetype n) {
        QByteArray b(4, '\0');
        qToLittleEndian(quint32(n), b.data());
        return b;
    };
    QByteArray comment = le(11) + "test vendor" + le(comments.size());
    for (const QByteArray &entry : comments)
        comment += le(entry.size()) + entry;
    QList<QByteArray> audio;
    for (int i = 0; i < 10; ++i) {
        QByteArray frame(20, '\0');
        for (int j = 0; j < frame.size(); ++j)
            frame[j] = char(i * 7 + j);
        audio.append(frame);
    }
    constexpr quint32 speexSerial = 0x1111;
    return oggPage(speexSerial, 0, 2, 0, {header})
        + (secondStream ? oggPage(0x2222, 0, 2 | 4, 0, {"a short text packet"}) : QByteArray())
        + oggPage(speexSerial, 1, 0, 0, {comment}) + oggPage(speexSerial, 2, 4, 1600, audio);
}

// An Ogg Opus file whose comment header holds trailing after its comments
// (in place of any padding it had), its page rewritten with its checksum;
// the header's page must hold that packet alone.
inline QByteArray withOpusCommentTrailing(const QByteArray &ogg, const QByteArray &trailing)
{
    const qsizetype header = ogg.indexOf("OpusTags");
    const qsizetype page = ogg.lastIndexOf("OggS", header);
    if (header < 0 || page < 0)
        return {};
    const int segments = quint8(ogg[page + 26]);
    qsizetype length = 0;
    for (int i = 0; i < segments; ++i)
        length += quint8(ogg[page + 27 + i]);
    if (page + 27 + segments != header)
        return {};
    const QByteArray packet = ogg.mid(header, length);
    const auto le = [&packet](qsizetype at) { return qsizetype(qFromLittleEndian<quint32>(packet.constData() + at)); };
    qsizetype at = 8 + 4 + le(8);
    const qsizetype count = le(at);
    at += 4;
    for (qsizetype i = 0; i < count; ++i)
        at += 4 + le(at);
    const QByteArray rewritten = oggPage(qFromLittleEndian<quint32>(ogg.constData() + page + 14),
                                         qFromLittleEndian<quint32>(ogg.constData() + page + 18), quint8(ogg[page + 5]),
                                         qFromLittleEndian<qint64>(ogg.constData() + page + 6),
                                         {packet.left(at) + trailing});
    return ogg.left(page) + rewritten + ogg.mid(header + length);
}

// An MP3's audio under an ID3v2.4 tag of those frames that announces a
// footer, the footer after them.
inline QByteArray withId3v24Footer(const QByteArray &mp3, const QList<QByteArray> &frames)
{
    QByteArray body;
    for (const QByteArray &f : frames)
        body += f;
    return QByteArray("ID3\x04\x00\x10", 6) + syncsafe(quint32(body.size())) + body
        + QByteArray("3DI\x04\x00\x10", 6) + syncsafe(quint32(body.size())) + id3v23(mp3).rest;
}

} // namespace odd

// Runs the python3-mutagen script with the arguments; its error output, empty
// when it ran through.
inline QString runMutagen(const char *script, const QStringList &arguments)
{
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError()) + QStringLiteral(" (python3 failed)");
    return {};
}

// Frames the program does not show, as taggers write them, added to the
// MP3 at path by python3-mutagen, which writes the tag as ID3v2.3 or
// ID3v2.4 (version): credits of lower-case roles, musicians' credits, UFID,
// POPM, PRIV and TXXX frames. Its error output, empty when it ran through.
inline QString mutagenAddCredits(const QString &path, int version)
{
    static const char script[] = R"(
import sys, mutagen.id3 as id3
path, version = sys.argv[1], int(sys.argv[2])
tags = id3.ID3(path)
tags.add(id3.TIPL(encoding=1, people=[["producer", "Pro Ducer"], ["engineer", "En Gineer"], ["mix", "Mix Er"]]))
tags.add(id3.TMCL(encoding=1, people=[["piano", "Pia Nist"]]))
tags.add(id3.UFID(owner="http://musicbrainz.org", data=b"0a1b2c3d"))
tags.add(id3.POPM(email="rater@example.org", rating=196, count=3))
tags.add(id3.PRIV(owner="Example owner", data=b"\x01\x02\x03"))
tags.add(id3.TXXX(encoding=1, desc="MusicBrainz Album Id", text=["0a1b"]))
tags.save(path, v2_version=version)
)";
    return runMutagen(script, {path, QString::number(version)});
}

// Comments added to the MP3 at path by python3-mutagen (written as
// ID3v2.3): two without a description in different languages, or
// (!languages) one in a TXXX frame described "comment", as ffmpeg writes it.
inline QString mutagenAddComments(const QString &path, bool languages)
{
    static const char script[] = R"(
import sys, mutagen.id3 as id3
path = sys.argv[1]
tags = id3.ID3(path)
if sys.argv[2] == "languages":
    tags.add(id3.COMM(encoding=1, lang="eng", desc="", text=["English comment"]))
    tags.add(id3.COMM(encoding=1, lang="deu", desc="", text=["Deutscher Kommentar"]))
else:
    tags.add(id3.TXXX(encoding=1, desc="comment", text=["Comment as ffmpeg writes it"]))
tags.save(path, v2_version=3)
)";
    return runMutagen(script, {path, languages ? QStringLiteral("languages") : QStringLiteral("TXXX")});
}

// Tags as other taggers leave them, written by python3-mutagen into the
// file at path (a copy of a fixture of its type), the ID3v1 tag of an MP3
// hand-built (id3v1, 128 bytes, appended) or none when id3v1 is empty:
// - "itunes": ID3v2.3 comments that carry a description only (iTunNORM,
//   iTunSMPB), and an ID3v1 tag mutagen writes;
// - "described": ID3v2.4, one comment with a description, no ID3v1 tag;
// - "mutagen-v1": ID3v2.4 values beyond Latin-1 and two artists, and the
//   ID3v1 tag mutagen's own writer makes of them;
// - "dvorak", "kino": ID3v2.3 and ID3v2.4 values beyond Latin-1, two
//   artists, genres outside the ID3v1 list (for the hand-built ID3v1 tag);
// - "txxx": ID3v2.4 TXXX with an empty description;
// - "coverart": Ogg Vorbis with a legacy COVERART and COVERARTMIME beside a
//   METADATA_BLOCK_PICTURE;
// - "pictures": WMA with three WM/Picture attributes;
// - "values": WMA with two WM/Genre and two WM/Composer values.
// Its error output, empty when it ran through.
inline QString mutagenTaggerLayout(const QString &path, const QString &layout, const QByteArray &id3v1)
{
    static const char script[] = R"(
import base64, struct, sys
path, layout = sys.argv[1], sys.argv[2]
def jpeg(n):
    # A small JPEG-looking blob, different for each n.
    return b"\xff\xd8\xff\xe0" + bytes([n]) * 40 + b"\xff\xd9"
if layout == "coverart":
    import mutagen.oggvorbis, mutagen.flac
    f = mutagen.oggvorbis.OggVorbis(path)
    p = mutagen.flac.Picture()
    p.type, p.mime, p.desc, p.data = 3, "image/jpeg", "Front", jpeg(1)
    f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode("ascii")]
    f["COVERART"] = [base64.b64encode(jpeg(2)).decode("ascii")]
    f["COVERARTMIME"] = ["image/jpeg"]
    f.save()
elif layout == "values":
    import mutagen.asf as asf
    f = asf.ASF(path)
    f.tags["WM/Genre"] = [asf.ASFUnicodeAttribute("Jazz"), asf.ASFUnicodeAttribute("Blues")]
    f.tags["WM/Composer"] = [asf.ASFUnicodeAttribute("First Composer"), asf.ASFUnicodeAttribute("Second Composer")]
    f.save()
elif layout == "pictures":
    import mutagen.asf as asf
    f = asf.ASF(path)
    def picture(n, kind, desc):
        utf16 = lambda t: t.encode("utf-16-le") + b"\0\0"
        data = jpeg(n)
        return asf.ASFByteArrayAttribute(bytes([kind]) + struct.pack("<I", len(data)) + utf16("image/jpeg") + utf16(desc) + data)
    f.tags["WM/Picture"] = [picture(1, 3, "Front"), picture(2, 4, "Back"), picture(3, 6, "Media")]
    f.save()
else:
    import mutagen.id3 as id3
    tags = id3.ID3(path)
    version, v1 = 4, 0
    if layout == "itunes":
        version, v1 = 3, 2
        tags.add(id3.COMM(encoding=0, lang="eng", desc="iTunNORM", text=[" 00000A2B 00000A2B 00003A22 00003A22 00000000"]))
        tags.add(id3.COMM(encoding=0, lang="eng", desc="iTunSMPB", text=[" 00000000 00000210 000007F0 0000000000013A10"]))
    elif layout == "described":
        tags.add(id3.COMM(encoding=3, lang="eng", desc="Note", text=["A described comment"]))
    elif layout == "mutagen-v1":
        v1 = 2
        tags.add(id3.TIT2(encoding=3, text=["Don\u2019t Stop\u2026"]))
        tags.add(id3.TPE1(encoding=3, text=["\u0414\u043c\u0438\u0442\u0440\u0438\u0439", "Second Artist"]))
        tags.add(id3.TALB(encoding=3, text=["\u97f3\u697d\u306e\u30a2\u30eb\u30d0\u30e0"]))
        tags.add(id3.TCON(encoding=3, text=["Shoegaze"]))
    elif layout == "dvorak":
        version = 3
        tags.add(id3.TIT2(encoding=1, text=["Symphony No. 9 \u2013 From the New World"]))
        tags.add(id3.TPE1(encoding=1, text=["Anton\u00edn Dvo\u0159\u00e1k", "Czech Philharmonic"]))
        tags.add(id3.TALB(encoding=1, text=["Dvo\u0159\u00e1k: Symphonies"]))
        tags.add(id3.TCON(encoding=1, text=["Synthwave"]))
    elif layout == "kino":
        tags.add(id3.TIT2(encoding=3, text=["\u0413\u0440\u0443\u043f\u043f\u0430 \u043a\u0440\u043e\u0432\u0438"]))
        tags.add(id3.TPE1(encoding=3, text=["\u041a\u0438\u043d\u043e"]))
        tags.add(id3.TCON(encoding=3, text=["Shoegaze"]))
    elif layout == "txxx":
        tags.add(id3.TXXX(encoding=3, desc="", text=["A value without a description"]))
    tags.save(path, v2_version=version, v1=v1)
    if len(sys.argv) > 3:
        with open(path, "ab") as out:
            out.write(bytes.fromhex(sys.argv[3]))
)";
    QStringList arguments{path, layout};
    if (!id3v1.isEmpty())
        arguments << QString::fromLatin1(id3v1.toHex());
    return runMutagen(script, arguments);
}

// Two WM/Genre and two WM/Composer values put into the WMA file at path by
// python3-mutagen. Its error output, empty when it ran through.
inline QString mutagenAddWmaValues(const QString &path)
{
    static const char script[] = R"(
import sys, mutagen.asf as asf
f = asf.ASF(sys.argv[1])
f.tags["WM/Genre"] = [asf.ASFUnicodeAttribute("Jazz"), asf.ASFUnicodeAttribute("Blues")]
f.tags["WM/Composer"] = [asf.ASFUnicodeAttribute("First Composer"), asf.ASFUnicodeAttribute("Second Composer")]
f.save()
)";
    return runMutagen(script, {path});
}

// The attributes of the WMA file at path as python3-mutagen reads them: a
// JSON object of each attribute's name to its values in order (texts as
// they are, other values as the SHA-1 of their bytes); or {"error": why}.
inline QByteArray mutagenWmaAttributes(const QString &path)
{
    static const char script[] = R"(
import hashlib, json, sys
try:
    import mutagen.asf
    f = mutagen.asf.ASF(sys.argv[1])
    def value(v):
        return v.value if isinstance(v.value, str) else hashlib.sha1(bytes(v.value) if isinstance(v.value, (bytes, bytearray)) else str(v.value).encode()).hexdigest()
    print(json.dumps({k: [value(v) for v in vs] for k, vs in f.tags.as_dict().items()}, sort_keys=True))
except Exception as e:
    print(json.dumps({"error": "%s: %s" % (type(e).__name__, e)}))
)";
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "{\"error\": \"python3 did not run\"}";
    return process.readAllStandardOutput().trimmed();
}

// An MP3's ID3v2 frames as python3-mutagen reads them brought up to ID3v2.4
// (ID3v2.2 and ID3v2.3 frames under their ID3v2.4 names, a date of several
// frames as one TDRC, ID3v1 values read in where the ID3v2 tag lacks them):
// a JSON object of each frame (named with its description, language or
// owner) to its content, whatever its text encoding; or {"error": why}.
inline QByteArray mutagenId3v24View(const QString &path)
{
    static const char script[] = R"(
import hashlib, json, sys
try:
    import mutagen.id3
    tags = mutagen.id3.ID3(sys.argv[1])
    def content(f):
        if hasattr(f, "people"):
            return [list(p) for p in f.people]
        if hasattr(f, "text"):
            return [str(t) for t in f.text]
        if hasattr(f, "rating"):
            return [f.email, f.rating, getattr(f, "count", 0)]
        if hasattr(f, "url"):
            return f.url
        if hasattr(f, "data"):
            return hashlib.sha1(f.data).hexdigest()
        return repr(f)
    print(json.dumps({k: content(v) for k, v in tags.items()}, sort_keys=True))
except Exception as e:
    print(json.dumps({"error": "%s: %s" % (type(e).__name__, e)}))
)";
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "{\"error\": \"python3 did not run\"}";
    return process.readAllStandardOutput().trimmed();
}

// What python3-mutagen, an independent reader, finds in the file's tags:
// a JSON object of frame or key to its text (pictures as their size), MP3
// frames as they are in the file, ID3v1 fields read in where the ID3v2 tag
// lacks them; or {"error": why}.
inline QByteArray mutagenView(const QString &path)
{
    static const char script[] = R"(
import json, sys
try:
    import mutagen, mutagen.id3
    f = mutagen.File(sys.argv[1])
    if f is not None and isinstance(f.tags, mutagen.id3.ID3) and sys.argv[1].endswith(".mp3"):
        # The frames as they are in the file, not brought up to ID3v2.4.
        f.tags = mutagen.id3.ID3(sys.argv[1], translate=False)
    view = {}
    if f is not None and f.tags is not None:
        if hasattr(f.tags, "as_dict"):
            view = {k: v for k, v in f.tags.as_dict().items()}
        else:
            for k, v in f.tags.items():
                view[k] = "%d bytes" % len(v.data) if hasattr(v, "data") and not hasattr(v, "text") else str(v)
    print(json.dumps(view, sort_keys=True))
except Exception as e:
    print(json.dumps({"error": "%s: %s" % (type(e).__name__, e)}))
)";
    // Debian's interpreter, where python3-mutagen is installed.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "{\"error\": \"python3 did not run\"}";
    return process.readAllStandardOutput().trimmed();
}

// The APEv2 tag of the file as python3-mutagen reads it: a JSON object of
// each item's name to its text (a binary item: its size); {} when it has
// none; or {"error": why}.
inline QByteArray mutagenApeView(const QString &path)
{
    static const char script[] = R"(
import json, sys
try:
    import mutagen.apev2
    try:
        tag = mutagen.apev2.APEv2(sys.argv[1])
    except mutagen.apev2.APENoHeaderError:
        tag = {}
    view = {}
    for k, v in tag.items():
        view[k] = str(v) if v.kind == mutagen.apev2.TEXT else "%d bytes" % len(v.value)
    print(json.dumps(view, sort_keys=True))
except Exception as e:
    print(json.dumps({"error": "%s: %s" % (type(e).__name__, e)}))
)";
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "{\"error\": \"python3 did not run\"}";
    return process.readAllStandardOutput().trimmed();
}

// What ffprobe, an independent reader, finds in the file's tags (the
// format's, as it merges them: a WAV file's INFO list and ID3v2 chunks, an
// MP3 file's ID3v2 tags): a JSON object of its key to its text; or
// {"error": why}.
inline QJsonObject ffprobeTags(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                                              QStringLiteral("json"), QStringLiteral("-show_format"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {{QStringLiteral("error"), QStringLiteral("ffprobe did not run")}};
    const QJsonObject format =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(QStringLiteral("format")).toObject();
    return format.value(QStringLiteral("tags")).toObject();
}

// Each ID3v2 tag at the start of the file as python3-mutagen reads it on
// its own: a JSON array of objects of frame to text; or {"error": why}.
inline QByteArray mutagenLeadingId3v2Tags(const QString &path)
{
    static const char script[] = R"(
import io, json, sys
try:
    import mutagen.id3
    data = open(sys.argv[1], "rb").read()
    at, tags = 0, []
    while data[at:at + 3] == b"ID3":
        size = 0
        for b in data[at + 6:at + 10]:
            size = size * 128 + (b & 0x7f)
        tag = mutagen.id3.ID3(io.BytesIO(data[at:at + 10 + size]), translate=False)
        tags.append({k: str(v) for k, v in tag.items()})
        at += 10 + size
    print(json.dumps(tags, sort_keys=True))
except Exception as e:
    print(json.dumps({"error": "%s: %s" % (type(e).__name__, e)}))
)";
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "{\"error\": \"python3 did not run\"}";
    return process.readAllStandardOutput().trimmed();
}

} // namespace tagtest
