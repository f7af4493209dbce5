// The save's audio comparison on real files of every format: a copy whose
// tags were rewritten (bigger, so the audio moved) holds the same audio; a
// copy with one audio byte changed, or cut short, does not.
#include "tags/helper/audio_content.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tags::helper;

namespace {

// Owns one read-only descriptor: the constructor opens it and the destructor closes it, so an
// early return from a failed QVERIFY leaks nothing. It is used as a local and not copied, since a
// copy would close the same number a second time. A failed open leaves -1, which get() passes on.
class Fd
{
public:
    explicit Fd(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// True needs audio ranges found in both files and equal bytes in them. False therefore also covers
// a file in which no ranges were found, which is why the tests first compare the original with
// itself.
bool same(const QString &a, const QString &b, Container container)
{
    const Fd fa(a), fb(b);
    const auto ra = audioRanges(fa.get(), container);
    const auto rb = audioRanges(fb.get(), container);
    return ra && rb && sameAudioBytes(fa.get(), *ra, fb.get(), *rb);
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, so the two must be
// renamed together.
class AudioContentTest : public QObject
{
    Q_OBJECT

private slots:
    void comparesTheAudio_data()
    {
        QTest::addColumn<QString>("name");
        // The enum travels as an int and is cast back to Container in the test.
        QTest::addColumn<int>("container");
        QTest::newRow("FLAC") << "tone.flac" << int(Container::Flac);
        QTest::newRow("MP3") << "tone.mp3" << int(Container::Mpeg);
        QTest::newRow("MP4") << "tone.m4a" << int(Container::Mp4);
        QTest::newRow("WAV") << "tone.wav" << int(Container::Wav);
        QTest::newRow("Vorbis") << "tone.ogg" << int(Container::Ogg);
        QTest::newRow("Opus") << "tone.opus" << int(Container::Ogg);
        QTest::newRow("AIFF") << "tone.aiff" << int(Container::Aiff);
        QTest::newRow("ASF") << "tone.wma" << int(Container::Asf);
        // WavPack is read as Container::Mpeg, just as Vorbis, Opus and FLAC in Ogg share
        // Container::Ogg.
        QTest::newRow("WavPack") << "tone.wv" << int(Container::Mpeg);
        QTest::newRow("FLAC in Ogg") << "tone.oga" << int(Container::Ogg);
    }
    void comparesTheAudio()
    {
        QFETCH(QString, name);
        QFETCH(int, container);
        const auto kind = Container(container);
        QTemporaryDir dir;
        const QString original = testsupport::copyFixtures(dir.path(), {name}).value(0);
        QVERIFY(!original.isEmpty());
        QVERIFY(same(original, original, kind));

        // Retagged (through the tag writer): a long comment moves the audio.
        const QString retagged = dir.filePath(QStringLiteral("retagged.") + QFileInfo(name).suffix());
        QVERIFY(QFile::copy(original, retagged));
        {
            // The writer is saved, disposed and destroyed in this scope, before the file's size
            // and audio are read.
            tags::TagWriter writer(retagged);
            testsupport::waitFor(writer.setProperty(QStringLiteral("COMMENT"), {QString(9000, u'c')}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        // Without growth the comment might have fitted into existing padding, and the comparison
        // below would say little about moved audio.
        QVERIFY(QFileInfo(retagged).size() > QFileInfo(original).size());
        QVERIFY(same(original, retagged, kind));

        // One byte of the audio changed, in the middle of its ranges.
        QByteArray bytes = tagtest::readAll(original);
        const Fd fd(original);
        const auto ranges = audioRanges(fd.get(), kind);
        QVERIFY(ranges && !ranges->empty());
        // Each range is an offset and a length. With ranges (100, 10) and (200, 30) the total is
        // 40 and the middle 20; the first range takes off 10, and the remaining 10 falls inside
        // the second, giving offset 210.
        std::uint64_t total = 0;
        for (const auto &range : *ranges)
            total += range.second;
        std::uint64_t middle = total / 2;
        qint64 offset = -1;
        for (const auto &range : *ranges) {
            if (middle < range.second) {
                offset = qint64(range.first + middle);
                break;
            }
            middle -= range.second;
        }
        // The offset stays -1 if the ranges hold no bytes at all.
        QVERIFY(offset > 0);
        const QString changed = dir.filePath(QStringLiteral("changed.") + QFileInfo(name).suffix());
        QByteArray damaged = bytes;
        // XOR with a nonzero value is certain to change the byte, whatever it was.
        damaged[offset] = char(damaged[offset] ^ 0x5a);
        {
            // The scope ends before the comparison, so the file is flushed and closed when it is
            // read back.
            QFile file(changed);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        QVERIFY(!same(original, changed, kind));

        // Cut short by 4 KiB.
        const QString cut = dir.filePath(QStringLiteral("cut.") + QFileInfo(name).suffix());
        {
            QFile file(cut);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Small files keep half their bytes instead: 10000 bytes are cut to 5904, but 6000 to
            // 3000, as 1904 is less than half. This also keeps the length from going negative.
            file.write(bytes.left(qMax<qsizetype>(bytes.size() - 4096, bytes.size() / 2)));
        }
        QVERIFY(!same(original, cut, kind));
    }

    // A WAV or AIFF file whose chunk of samples has no recorded end (size 0
    // or 0xFFFFFFFF, as a stream written to a pipe leaves it, or running
    // past the end): its audio is the rest of the file, as readers take it.
    // A byte changed there, or a chunk put after it, is other audio.
    void comparesAudioOfUnknownLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("size");
        for (const char *name : {"tone.wav", "tone.aiff"}) {
            QTest::addRow("%s, size 0", name) << QString::fromLatin1(name) << 0u;
            QTest::addRow("%s, size 0xFFFFFFFF", name) << QString::fromLatin1(name) << 0xFFFFFFFFu;
            QTest::addRow("%s, past the end", name) << QString::fromLatin1(name) << 0x7FFFFFFFu;
        }
    }
    void comparesAudioOfUnknownLength()
    {
        QFETCH(QString, name);
        QFETCH(quint32, size);
        const Container kind = name.endsWith(u".wav") ? Container::Wav : Container::Aiff;
        QTemporaryDir dir;
        const QByteArray bytes = tagtest::odd::withSamplesSize(tagtest::readAll(testsupport::fixture(name)), size);
        const qsizetype chunk = tagtest::odd::samplesChunk(bytes);
        QVERIFY(chunk > 0);
        const QString original = dir.filePath(QStringLiteral("original.") + QFileInfo(name).suffix());
        QVERIFY(tagtest::writeAll(original, bytes));
        QVERIFY(same(original, original, kind));
        {
            const Fd fd(original);
            const auto ranges = audioRanges(fd.get(), kind);
            QVERIFY(ranges && !ranges->empty());
            // The last range starts at the chunk's header, not at its first sample, and must reach
            // the end of the file.
            QCOMPARE(qint64(ranges->back().first), qint64(chunk));
            QCOMPARE(qint64(ranges->back().first + ranges->back().second), qint64(bytes.size()));
        }

        QByteArray damaged = bytes;
        // Skips the 8 bytes of chunk id and size, so that a sample changes and not the header. For
        // a chunk at 36 in a file of 1044 bytes this is 44 + 500 = 544.
        const qsizetype middle = chunk + 8 + (bytes.size() - chunk - 8) / 2;
        damaged[middle] = char(damaged[middle] ^ 0x5a);
        const QString changed = dir.filePath(QStringLiteral("changed.") + QFileInfo(name).suffix());
        QVERIFY(tagtest::writeAll(changed, damaged));
        QVERIFY(!same(original, changed, kind));

        const bool big = kind == Container::Aiff;
        // AIFF stores chunk sizes big-endian and WAV little-endian, so the same size 4 is written
        // both ways. The explicit length 12 is needed because the literals contain zero bytes, at
        // which QByteArray would otherwise stop.
        const QByteArray chunkAfter = big ? QByteArray("NAME\0\0\0\x04Tone", 12) : QByteArray("LIST\x04\0\0\0INFO", 12);
        const QString appended = dir.filePath(QStringLiteral("appended.") + QFileInfo(name).suffix());
        QVERIFY(tagtest::writeAll(appended, bytes + chunkAfter));
        QVERIFY(!same(original, appended, kind));
    }
};

QTEST_GUILESS_MAIN(AudioContentTest)
#include "tst_audio_content.moc"
