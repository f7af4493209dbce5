/*
 * Runs TagWriter against real audio files of several formats and checks what ends up in them. The
 * calls return tasks, which waitFor drives to their end, passing on what they throw. Tests that
 * change a file work on a copy and follow one path: edit, save, dispose, then read with a second
 * TagWriter, so that the values come from the file and not from the first writer's pending state.
 * Others use the fixtures in place, because they never save. The rest covers refusals, unreadable
 * files, calls after dispose and the loss of the helper process.
 */
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace tags;

namespace {

// A new QImage has undefined pixels, so the fill is what gives the picture fixed content. The
// encoded bytes go through the buffer straight into the returned array.
QByteArray pngImage()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(20, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Stores that keep no description or picture type give the defaults back.
bool keepsPictureDetails(const QString &name)
{
    // Decided by file name alone: tone.m4a gives false, and coverRoundTrip then expects the
    // default description and type.
    return !name.endsWith(QLatin1String(".m4a"));
}

} // namespace

// The tests share one object and so one m_dir. Files put there need names that do not clash
// between tests, as with the .cover and .saved suffixes.
class TagWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase stops QTest from running the other slots, so a missing fixture
        // directory is reported once and not by test after test.
        QVERIFY(m_dir.isValid());
        QVERIFY(!testsupport::fixturesDir().isEmpty());
    }

    // Has no formats() beside it: it is the common table that other _data slots call to get one
    // row per format.
    void formats_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : tagtest::allFormats())
            QTest::newRow(qPrintable(name)) << name;
    }

    void readsProperties_data() { formats_data(); }
    void readsProperties()
    {
        QFETCH(QString, name);
        TagWriter writer(testsupport::fixture(name));
        const PropertyMap properties = testsupport::waitFor(writer.getProperties());
        // The fixture's title ends in its own suffix, so tone.flac must read as "Tone flac". This
        // also catches a row that opened the wrong file.
        QCOMPARE(properties.value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Tone ") + name.section(u'.', -1)});
        QCOMPARE(properties.value(QStringLiteral("ALBUM")), QStringList{QStringLiteral("Fixture Album")});
        // A key without values should be absent from the map, not present with an empty list.
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            QVERIFY(!it.key().isEmpty());
            QVERIFY(!it.value().isEmpty());
        }
        testsupport::waitFor(writer.dispose());
    }

    // Several values keep their order through a save; an empty list removes.
    void writesPropertiesBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("severalArtists");
        // WMA is the one format here expected to refuse several artists; its row takes the other
        // branch below.
        for (const QString &name : tagtest::allFormats())
            QTest::newRow(qPrintable(name)) << name << (name != u"tone.wma");
    }
    void writesPropertiesBack()
    {
        QFETCH(QString, name);
        QFETCH(bool, severalArtists);
        // value(0) gives an empty string when nothing was copied, which the next check turns into
        // a failure.
        const QString path = testsupport::copyFixtures(m_dir.path(), {name}).value(0);
        QVERIFY(!path.isEmpty());
        // Deliberately not in alphabetical order, so a store that sorts its values would be
        // noticed.
        const QStringList artists{QStringLiteral("Zed"), QStringLiteral("Alpha"), QStringLiteral("Mid Person")};
        // Read before any edit, as the expected result where the change is refused. The unnamed
        // writer lives to the end of the statement, which is long enough for the wait.
        const QStringList oldArtists = testsupport::waitFor(TagWriter(path).getProperties()).value(QStringLiteral("ARTIST"));
        {
            // The block ends the first writer's life before the file is opened again for checking.
            TagWriter writer(path);
            if (severalArtists) {
                testsupport::waitFor(writer.setProperty(QStringLiteral("ARTIST"), artists));
            } else {
                // A tag that would keep fewer values refuses the change and
                // stays as it was.
                QVERIFY_THROWS_EXCEPTION(PropertyRefusedException,
                                         testsupport::waitFor(writer.setProperty(QStringLiteral("ARTIST"), artists)));
            }
            // The note sign lies outside Latin-1, so a tag written in that encoding would lose it.
            // In the WMA row this also shows that the writer still takes edits after a refusal.
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Übertitel ♪")}));
            // Two ways of removing are tried: an empty list here and removeProperty for the album.
            // Both keys must be gone from the map afterwards.
            testsupport::waitFor(writer.setProperty(QStringLiteral("GENRE"), {}));
            testsupport::waitFor(writer.removeProperty(QStringLiteral("ALBUM")));
            // Nothing reaches the file before save.
            TagWriter other(path);
            QCOMPARE(testsupport::waitFor(other.getProperties()).value(QStringLiteral("ALBUM")),
                     QStringList{QStringLiteral("Fixture Album")});
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        TagWriter reread(path);
        const PropertyMap properties = testsupport::waitFor(reread.getProperties());
        QCOMPARE(properties.value(QStringLiteral("ARTIST")), severalArtists ? artists : oldArtists);
        QCOMPARE(properties.value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Übertitel ♪")});
        QVERIFY(!properties.contains(QStringLiteral("GENRE")));
        QVERIFY(!properties.contains(QStringLiteral("ALBUM")));
    }

    // A cover set and saved reads back with the same bytes and details.
    void coverRoundTrip_data() { formats_data(); }
    void coverRoundTrip()
    {
        QFETCH(QString, name);
        const QString path = testsupport::copyFixtures(m_dir.path(), {name}).value(0);
        // Description and type differ from the defaults, so a store that dropped them could not
        // pass by chance.
        const CoverData cover{pngImage(), QStringLiteral("image/png"), QStringLiteral("Back of the sleeve"),
                              QStringLiteral("Back Cover")};
        {
            TagWriter writer(path);
            // The FLAC, MP3 and MP4 fixtures already hold a picture, so there getCover must
            // afterwards return the new one and not the old.
            testsupport::waitFor(writer.setCover(cover));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        TagWriter reread(path);
        const std::optional<CoverData> read = testsupport::waitFor(reread.getCover());
        QVERIFY(read.has_value());
        QCOMPARE(read->data, cover.data);
        QCOMPARE(read->mimeType, cover.mimeType);
        if (keepsPictureDetails(name)) {
            QCOMPARE(read->description, cover.description);
            QCOMPARE(read->pictureType, cover.pictureType);
        } else {
            // An MP4 cover is stored as image data with a format code, so these two values are
            // filled in when reading.
            QCOMPARE(read->description, QStringLiteral("Cover (front)"));
            QCOMPARE(read->pictureType, QStringLiteral("Front Cover"));
        }
        const QString saved = m_dir.filePath(name + QStringLiteral(".cover"));
        // The saved file must hold the bare image bytes, the same ones that were handed to
        // setCover.
        QVERIFY(testsupport::waitFor(reread.saveCover(saved)));
        QCOMPARE(tagtest::readAll(saved), cover.data);

        // Removing leaves no picture, also after a save.
        testsupport::waitFor(reread.removeCover());
        // The same writer sees the removal before the save; the fresh one below shows that it also
        // reached the file.
        QCOMPARE(testsupport::waitFor(reread.getCover()), std::nullopt);
        testsupport::waitFor(reread.save());
        testsupport::waitFor(reread.dispose());
        TagWriter cleared(path);
        QCOMPARE(testsupport::waitFor(cleared.getCover()), std::nullopt);
    }

    void embeddedCoverOfFixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasCover");
        for (const QString &name : tagtest::allFormats()) {
            // These three fixtures carry a picture. Adding one to another fixture means adding its
            // name here.
            const bool hasCover = name == u"tone.flac" || name == u"tone.mp3" || name == u"tone.m4a";
            QTest::newRow(qPrintable(name)) << name << hasCover;
        }
    }
    void embeddedCoverOfFixtures()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasCover);
        TagWriter writer(testsupport::fixture(name));
        const auto cover = testsupport::waitFor(writer.getCover());
        // The suffix and the format name make the path unique to the row, so a file left by
        // another test cannot satisfy the exists check.
        const QString target = m_dir.filePath(name + QStringLiteral(".saved"));
        // Without a picture saveCover returns false and creates no file; it does not throw. Its
        // result, getCover and the file on disk must all agree.
        QCOMPARE(testsupport::waitFor(writer.saveCover(target)), hasCover);
        QCOMPARE(cover.has_value(), hasCover);
        QCOMPARE(QFile::exists(target), hasCover);
        if (hasCover) {
            // Both ways out must give the source image byte for byte, which rules out decoding and
            // encoding it again.
            const QByteArray source = tagtest::readAll(testsupport::fixture(QStringLiteral("cover-source.jpg")));
            QCOMPARE(cover->data, source);
            QCOMPARE(tagtest::readAll(target), source);
            QCOMPARE(cover->mimeType, QStringLiteral("image/jpeg"));
        }
    }

    void refusesPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("pictureType");
        // Each row breaks one thing: here the type is unknown while the image is fine, below the
        // type is valid but the MIME type is not one MP4 takes.
        QTest::newRow("unknown picture type") << "tone.flac" << "image/png" << "Cover of sorts";
        QTest::newRow("format MP4 cannot store") << "tone.m4a" << "image/webp" << "Front Cover";
    }
    void refusesPictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(QString, pictureType);
        TagWriter writer(testsupport::fixture(name));
        // The bytes are PNG in both rows. coverRoundTrip stores the same bytes in tone.m4a as
        // image/png, so the declared MIME type is what gets the second row refused.
        QVERIFY_THROWS_EXCEPTION(SetCoverException,
                                 testsupport::waitFor(writer.setCover({pngImage(), mimeType, QString(), pictureType})));
        // The file's own picture is still there.
        QVERIFY(testsupport::waitFor(writer.getCover()).has_value());
    }

    // A value the format stores in its own form is taken, not refused: it
    // reads back normalised after the save.
    void takesValuesTheFormatNormalises_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        // MP4 keeps the track as a number, so the leading zero of 05 cannot survive.
        QTest::newRow("MP4 track number") << "tone.m4a" << "TRACKNUMBER" << "05" << "5";
        // Genre 17 of the ID3v1 list is Rock; the number is taken as a reference to that list and
        // reads back as the name.
        QTest::newRow("ID3 genre number") << "tone.mp3" << "GENRE" << "17" << "Rock";
    }
    void takesValuesTheFormatNormalises()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        const QString path = testsupport::copyFixtures(m_dir.path(), {name}).value(0);
        QVERIFY(!path.isEmpty());
        {
            TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(key, {value}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        TagWriter reread(path);
        QCOMPARE(testsupport::waitFor(reread.getProperties()).value(key), QStringList{stored});
    }

    // A value the format would drop or store as another one (ID3v2 and MP4
    // keep numbers and dates in fixed forms) is refused: the file keeps the
    // value it had. A format that stores any text takes it as given.
    void refusesWhatTheFormatCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("MP3 year of letters") << "tone.mp3" << "DATE" << "abc" << false;
        QTest::newRow("MP3 track of letters") << "tone.mp3" << "TRACKNUMBER" << "x" << false;
        // ID3v2 allows a track number followed by a slash and the total, so 3/9 is kept as it is.
        QTest::newRow("MP3 track of two numbers") << "tone.mp3" << "TRACKNUMBER" << "3/9" << true;
        QTest::newRow("MP3 full date") << "tone.mp3" << "DATE" << "2020-04-05" << true;
        // AIFF files carry an ID3v2 tag and so share the limits of MP3.
        QTest::newRow("AIFF track of letters") << "tone.aiff" << "TRACKNUMBER" << "x" << false;
        QTest::newRow("MP4 track of letters") << "tone.m4a" << "TRACKNUMBER" << "x" << false;
        QTest::newRow("MP4 disc of letters") << "tone.m4a" << "DISCNUMBER" << "y" << false;
        QTest::newRow("MP4 tempo of letters") << "tone.m4a" << "BPM" << "fast" << false;
        // FLAC and Ogg use Vorbis comments, which hold free text, so the values refused above are
        // taken here.
        QTest::newRow("FLAC year of letters") << "tone.flac" << "DATE" << "abc" << true;
        QTest::newRow("Ogg track of letters") << "tone.ogg" << "TRACKNUMBER" << "x" << true;
    }
    void refusesWhatTheFormatCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        // Several rows use the same fixture. A directory of its own keeps a row from starting with
        // a file that an earlier row has saved.
        QTemporaryDir dir;
        const QString path = testsupport::copyFixtures(dir.path(), {name}).value(0);
        QVERIFY(!path.isEmpty());
        QStringList before;
        {
            TagWriter writer(path);
            // If the fixture lacks the key this is an empty list, and the later comparison then
            // demands that the key is still absent.
            before = testsupport::waitFor(writer.getProperties()).value(key);
            bool refused = false;
            // Caught by hand because some rows must not throw, and because the exception has to
            // name the refused key.
            try {
                testsupport::waitFor(writer.setProperty(key, {value}));
            } catch (const PropertyRefusedException &e) {
                refused = true;
                QCOMPARE(e.key(), key);
            }
            QCOMPARE(refused, !taken);
            // A second edit and a save follow the refusal, to show that the writer stays usable
            // and that saving does not bring the refused value along.
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Other edit")}));
            testsupport::waitFor(writer.save());
            testsupport::waitFor(writer.dispose());
        }
        TagWriter reread(path);
        const PropertyMap after = testsupport::waitFor(reread.getProperties());
        QCOMPARE(after.value(key), taken ? QStringList{value} : before);
        QCOMPARE(after.value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Other edit")});
    }

    void refusesInvalidPropertyKey()
    {
        const QString path = testsupport::copyFixtures(m_dir.path(), {QStringLiteral("tone.ogg")}).value(0);
        TagWriter writer(path);
        try {
            // A Vorbis comment is stored as key=value, so a key with an equals sign could not be
            // told from its value.
            testsupport::waitFor(writer.setProperty(QStringLiteral("BAD=KEY"), {QStringLiteral("x")}));
            // Reached only when setProperty did not throw; without it the test would pass although
            // nothing was refused.
            QFAIL("the refused key was taken as set");
        } catch (const PropertyRefusedException &e) {
            QCOMPARE(e.key(), QStringLiteral("BAD=KEY"));
        }
    }

    void textFileIsInvalid()
    {
        const QString path = m_dir.filePath(QStringLiteral("notes.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // About 5 KB of text under an .mp3 name: the suffix promises audio, so the refusal has to
        // come from the content.
        file.write(QByteArray("just some text, not audio\n").repeated(200));
        file.close();

        TagWriter writer(path);
        // Constructing the writer does not report the bad file; the calls do. Each of them must
        // fail, dispose included, and not just the first.
        QVERIFY_THROWS_EXCEPTION(InvalidFileException, testsupport::waitFor(writer.getProperties()));
        QVERIFY_THROWS_EXCEPTION(InvalidFileException, testsupport::waitFor(writer.getCover()));
        QVERIFY_THROWS_EXCEPTION(InvalidFileException, testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("x")})));
        QVERIFY_THROWS_EXCEPTION(InvalidFileException, testsupport::waitFor(writer.save()));
        QVERIFY_THROWS_EXCEPTION(InvalidFileException, testsupport::waitFor(writer.dispose()));
        // A missing file is reported with the same exception as an unreadable one.
        QVERIFY_THROWS_EXCEPTION(InvalidFileException, testsupport::waitFor(TagWriter(m_dir.filePath(QStringLiteral("missing.flac"))).getProperties()));
    }

    void everyCallAfterDisposeFails()
    {
        TagWriter writer(testsupport::fixture(QStringLiteral("tone.flac")));
        // The writer has not been used before this, so dispose must also work as the first call.
        testsupport::waitFor(writer.dispose());
        const QString target = m_dir.filePath(QStringLiteral("after-dispose.jpg"));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.getProperties()));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("x")})));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.removeProperty(QStringLiteral("TITLE"))));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.getCover()));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.setCover(CoverData{pngImage()})));
        // The fixture does hold a cover, so a call that got through would leave a file at target;
        // the last check makes sure there is none.
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.saveCover(target)));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.removeCover()));
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.save()));
        // Disposing twice is an error too, not a silent no-op.
        QVERIFY_THROWS_EXCEPTION(DisposedException, testsupport::waitFor(writer.dispose()));
        QVERIFY(!QFile::exists(target));
    }

    // A writer's helper that dies takes the open file along: later calls
    // fail instead of acting on a file reopened without the changes.
    void helperCrashFailsLaterCalls()
    {
        const QString path = testsupport::copyFixtures(m_dir.path(), {QStringLiteral("tone.opus")}).value(0);
        // Helpers of other writers may still be running. Noting them first lets the new one be
        // found by difference.
        const auto before = tagtest::helperPids();
        TagWriter writer(path);
        // Waiting for this call makes sure the helper is running before the processes are listed,
        // and leaves it with a change that is not saved.
        testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("Changed")}));
        auto pids = tagtest::helperPids();
        for (pid_t pid : before)
            pids.removeAll(pid);
        // Must come before the kill: with no new helper first() would be invalid, and with several
        // the signal might hit the wrong one.
        QCOMPARE(pids.size(), 1);
        ::kill(pids.first(), SIGKILL);
        QVERIFY_THROWS_EXCEPTION(TagWriterIoException, testsupport::waitFor(writer.save()));
        // A second call must fail as well. If the writer started a new helper here, it would show
        // the old title as though the edit had never been made.
        QVERIFY_THROWS_EXCEPTION(TagWriterIoException, testsupport::waitFor(writer.getProperties()));
        // The crash is confined to that writer: a new one opens the file and finds the original
        // title, since the change was never saved.
        TagWriter reread(path);
        QCOMPARE(testsupport::waitFor(reread.getProperties()).value(QStringLiteral("TITLE")),
                 QStringList{QStringLiteral("Tone opus")});
    }

private:
    // Holds the copies and the extracted pictures, and is deleted with the test object. Nothing
    // may create missing.flac in it, as textFileIsInvalid needs that name to be absent.
    QTemporaryDir m_dir;
};

// Starts a QCoreApplication, so no display is needed; QImage works without a GUI application. The
// moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TagWriterTest)
#include "tst_tag_writer.moc"
