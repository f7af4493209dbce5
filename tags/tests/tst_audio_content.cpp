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

bool same(const QString &a, const QString &b, Container container)
{
    const Fd fa(a), fb(b);
    const auto ra = audioRanges(fa.get(), container);
    const auto rb = audioRanges(fb.get(), container);
    return ra && rb && sameAudioBytes(fa.get(), *ra, fb.get(), *rb);
}

} // namespace

class AudioContentTest : public QObject
{
    Q_OBJECT

private slots:
    void comparesTheAudio_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("container");
        QTest::newRow("FLAC") << "tone.flac" << int(Container::Flac);
        QTest::newRow("MP3") << "tone.mp3" << int(Container::Mpeg);
        QTest::newRow("MP4") << "tone.m4a" << int(Container::Mp4);
        QTest::newRow("WAV") << "tone.wav" << int(Container::Wav);
        QTest::newRow("Vorbis") << "tone.ogg" << int(Container::Ogg);
        QTest::newRow("Opus") << "tone.opus" << int(Container::Ogg);
        QTest::newRow("AIFF") << "tone.aiff" << int(Container::Aiff);
        QTest::newRow("ASF") << "tone.wma" << int(Container::Asf);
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
            tags::TagWriter writer(retagged);
            testsupport::waitFor(writer.setProperty(QStringLiteral("COMMENT"), {QString(9000, u'c')}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        QVERIFY(QFileInfo(retagged).size() > QFileInfo(original).size());
        QVERIFY(same(original, retagged, kind));

        // One byte of the audio changed, in the middle of its ranges.
        QByteArray bytes = tagtest::readAll(original);
        const Fd fd(original);
        const auto ranges = audioRanges(fd.get(), kind);
        QVERIFY(ranges && !ranges->empty());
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
        QVERIFY(offset > 0);
        const QString changed = dir.filePath(QStringLiteral("changed.") + QFileInfo(name).suffix());
        QByteArray damaged = bytes;
        damaged[offset] = char(damaged[offset] ^ 0x5a);
        {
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
            file.write(bytes.left(qMax<qsizetype>(bytes.size() - 4096, bytes.size() / 2)));
        }
        QVERIFY(!same(original, cut, kind));
    }
};

QTEST_GUILESS_MAIN(AudioContentTest)
#include "tst_audio_content.moc"
