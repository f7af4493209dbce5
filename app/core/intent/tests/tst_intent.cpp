// Launch requests against a real coordinator (libmpv on the null output):
// files, folders and addresses, the faults of awkward texts, a newer request
// stopping a folder, and the one-time restore a launch request replaces.

#include "app/core/intent/intent.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "platform/address.h"
#include "platform/async.h"
#include "window/launch_arguments.h"

#include <QCoroTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mediaplayertest;
using namespace std::chrono;

// A static QML plugin is linked in and registered just when something refers to it, and this macro
// is that reference. Without it the "import Sonarell.Intent" in qmlPlay would have no module to
// resolve.
Q_IMPORT_QML_PLUGIN(Sonarell_IntentPlugin)

Q_DECLARE_METATYPE(actions::IntentFailure::Kind)

namespace {

// Gives the titles in queue order, so that a test can compare them with an expected list position
// by position. A title that is empty still takes a place in the result, which play() relies on.
QStringList titleList(const QList<Playable> &playables)
{
    QStringList list;
    for (const Playable &playable : playables)
        list.append(playable.title);
    return list;
}

// A target that is already there counts as success and keeps its content, so calling this again
// for the same name is harmless, whereas QFile::copy alone refuses to overwrite and returns false.
// To change a fixture under the same name, the old file has to be removed first.
bool copy(const QString &from, const QString &to)
{
    return QFile::exists(to) || QFile::copy(from, to);
}

// Replaces whatever the file held, since WriteOnly alone truncates. The bytes go out unchanged,
// with no text translation, so CRLF endings and bytes that are not valid UTF-8 reach the disk as
// written in the test. A short write makes it return false.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An Intent over a coordinator of its own. Coordinators are disposed, never
// deleted: detached work may still refer to them.
struct Fixture
{
    // Has to stay declared before intent: members are initialised in declaration order, and
    // intent's initialiser dereferences this pointer.
    MediaPlayer *player = new MediaPlayer(nullptr);
    Intent intent{*player};

    // Every fixture starts at 200 ms; newerRequestStopsAFolder sets a longer delay after
    // construction and before its first request.
    Fixture() { intent.setFolderSettleDelay(milliseconds(200)); }
    // The body of a destructor runs before the members are destroyed, so the coordinator is
    // disposed while the Intent that refers to it still exists.
    ~Fixture() { player->dispose(); }

    // The restore with nothing saved, after which requests play at once.
    void restoreNothing() { testsupport::waitFor(intent.notify(PlaybackState{})); }
};

} // namespace

// Tests run in one process and share more than the members. initTestCase builds the file trees
// once, and the _data functions, which run after it, name those files. Most tests make a Fixture,
// finish its restore and then wait for the queue to reach the expected addresses. The hooks in
// actions:: and the Configuration are global, so a test that changes them puts them back at its
// end. qmlPlay uses the process-wide Intent and needs it not to have been restored by an earlier
// test.
class TestIntent : public QObject
{
    Q_OBJECT

    Environment m_env;
    // QTemporaryDir removes the whole tree when the test object goes. Tests add to it as they run
    // (text.mp3, long, empty.flac), so a new name has to differ from those used elsewhere in the
    // class.
    QTemporaryDir m_dir;
    // Holds song.mp3, x.flac, notes.txt and sub/deep.wav. A launch of it queues the first two: the
    // text is no audio, and the subfolder is not entered.
    QString m_mixedFolder;
    // The back-slash is part of the file name itself, which Unix file systems allow. It is the
    // counterpart of names in which a back-slash stands for a separator.
    QString m_backslashFile;
    // FLAC audio under a name without an extension. It shows that an existing file is taken for a
    // file whatever its name, while a missing path without a dot is taken for a folder.
    QString m_dotlessFile;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Runs once before the other tests, and a failed check here stops them all. Each block makes
    // one folder for one theme, and the rows of play_data spell out the queue each list must give,
    // so a change to a list or a file name here needs the same change there.
    void initTestCase()
    {
        m_env.setUp();
        // A single request opens just itself, without a mix of the library.
        ConfigurationChanges changes;
        // The exact queue comparisons of the other tests depend on this being off: with it on, a
        // single file that plays ends up followed by the tracks of the library.
        // mixOnlyAfterSomethingPlayed turns it on and back off.
        changes.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));

        m_mixedFolder = path(QStringLiteral("mixed"));
        // mkpath also creates the missing parents, so this one call makes both mixed and
        // mixed/sub.
        QVERIFY(QDir().mkpath(m_mixedFolder + QStringLiteral("/sub")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), m_mixedFolder + QStringLiteral("/song.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), m_mixedFolder + QStringLiteral("/x.flac")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.wav")), m_mixedFolder + QStringLiteral("/sub/deep.wav")));
        QFile text(m_mixedFolder + QStringLiteral("/notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not audio\n");
        text.close();

        // A playlist file: an absolute entry, a relative one, one that is
        // not there and a playlist within it, among comments.
        const QString lists = path(QStringLiteral("lists"));
        QVERIFY(QDir().mkpath(lists + QStringLiteral("/more")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), lists + QStringLiteral("/one.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.wav")), lists + QStringLiteral("/more/three.wav")));
        // The entry is relative to the list that holds it, so three.wav has to be found in
        // lists/more although the outer list lies in lists. Resolved against the outer folder it
        // would be missing.
        QFile inner(lists + QStringLiteral("/more/inner.m3u"));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.write("three.wav\n");
        inner.close();
        QFile playlist(lists + QStringLiteral("/mixed.m3u"));
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        // The comment lines and the blank line yield no entry. Of the four entries the two lines
        // write, one.mp3, gone.mp3, x.flac and more/inner.m3u, the second is reported as missing
        // and the last is replaced by its content, which leaves one.mp3, x.flac, three.wav.
        playlist.write("#EXTM3U\r\n#EXTINF:1,One\r\none.mp3\r\n\r\n#EXTINF:1,Gone\r\ngone.mp3\r\n");
        // encodeName gives the path in the bytes the file system uses, so the absolute entry
        // matches the file on disk even if the temporary folder has a name outside ASCII.
        playlist.write(QFile::encodeName(m_mixedFolder + QStringLiteral("/x.flac")) + "\r\nmore/inner.m3u\r\n");
        playlist.close();
        // Its single entry does not exist, so the list resolves to nothing and the request must
        // leave the queue empty without calling the open hook.
        QFile none(lists + QStringLiteral("/none.m3u"));
        QVERIFY(none.open(QIODevice::WriteOnly));
        none.write("#EXTM3U\nnothing.mp3\n");
        none.close();

        // Lists as users have them, with the files they name beside them.
        // Written on Windows: back-slashes, CRLF, an absolute entry of a
        // drive of that machine, and a name that holds a back-slash here.
        const QString windows = path(QStringLiteral("windows"));
        QVERIFY(QDir().mkpath(windows + QStringLiteral("/Album One")));
        QVERIFY(QDir().mkpath(windows + QStringLiteral("/Album Two/Disc 1")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), windows + QStringLiteral("/Album One/01 - Track.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), windows + QStringLiteral("/Album One/02 - Track.flac")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.wav")), windows + QStringLiteral("/Album Two/Disc 1/03.wav")));
        // One file whose name contains the back-slash; there is no folder AC beside it. The entry
        // AC\DC.mp3 can therefore be found just by its literal name, while the entries for the
        // albums need their back-slashes read as separators.
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), windows + QStringLiteral("/AC\\DC.mp3")));
        // Each doubled back-slash is one byte in the file. Of the five entries four resolve, and
        // the last, with its drive letter, has to be reported with its text unchanged.
        QVERIFY(writeBytes(windows + QStringLiteral("/list.m3u"),
                           "#EXTM3U\r\n#EXTINF:1,One\r\nAlbum One\\01 - Track.mp3\r\n#EXTINF:1,Two\r\n"
                           "Album One\\02 - Track.flac\r\n.\\Album Two\\Disc 1\\03.wav\r\nAC\\DC.mp3\r\n"
                           "C:\\Music\\Gone\\04.mp3\r\n"));
        // In the legacy 8-bit encoding (Latin-1, Windows-1252), beside files
        // named in UTF-8; the same bytes in a .m3u8 are UTF-8, and a valid
        // UTF-8 .m3u is UTF-8.
        const QString legacy = path(QStringLiteral("legacy"));
        QVERIFY(QDir().mkpath(legacy));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), legacy + QStringLiteral("/Caf\u00e9.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), legacy + QStringLiteral("/Plain.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), legacy + QStringLiteral("/Don\u2019t \u20ac.flac")));
        // Byte E9 is the same letter in both 8-bit encodings, but 92 and 80 are control codes in
        // Latin-1 and the curly apostrophe and the euro sign in Windows-1252, so the third entry
        // needs the latter. A hex escape swallows every hex digit that follows it, so the
        // character after each one must not be such a digit.
        QVERIFY(writeBytes(legacy + QStringLiteral("/latin.m3u"),
                           "#EXTM3U\r\nCaf\xe9.mp3\r\nPlain.mp3\r\nDon\x92t \x80.flac\r\n"));
        // A lone E9 is not valid UTF-8 and decodes to the replacement character U+FFFD. No file
        // has that name, so the entry is reported missing and Plain.mp3 alone is queued.
        QVERIFY(writeBytes(legacy + QStringLiteral("/latin.m3u8"), "#EXTM3U\r\nCaf\xe9.mp3\r\nPlain.mp3\r\n"));
        // The same two names as multi-byte UTF-8, in the opposite order to latin.m3u, so the
        // expected queue also shows that the order comes from the list.
        QVERIFY(writeBytes(legacy + QStringLiteral("/utf8.m3u"), "Don\xe2\x80\x99t \xe2\x82\xac.flac\nCaf\xc3\xa9.mp3\n"));
        // Naming folders: one of audio files (and what a folder launch
        // skips), one without any.
        const QString folders = path(QStringLiteral("folders"));
        QVERIFY(QDir().mkpath(folders + QStringLiteral("/F20/sub")));
        QVERIFY(QDir().mkpath(folders + QStringLiteral("/silent")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), folders + QStringLiteral("/one.mp3")));
        // Compared character by character without case, "b 10" would come before "B 2"; by the
        // value of the number it comes after. The two names thus tell natural order from plain
        // order.
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), folders + QStringLiteral("/F20/b 10.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), folders + QStringLiteral("/F20/B 2.flac")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.wav")), folders + QStringLiteral("/F20/sub/deep.wav")));
        QVERIFY(writeBytes(folders + QStringLiteral("/F20/notes.txt"), "not audio\n"));
        QVERIFY(writeBytes(folders + QStringLiteral("/only.m3u"), "F20\n"));
        // Mixes a relative file, a folder without audio, an absolute folder with a trailing slash
        // and the first file again. The repeated file has to stay: the result is one.mp3, B
        // 2.flac, b 10.mp3, one.mp3.
        QVERIFY(writeBytes(folders + QStringLiteral("/mixed.m3u"),
                           "one.mp3\r\nsilent\r\n" + QFile::encodeName(folders) + "/F20/\r\none.mp3\r\n"));
        QVERIFY(writeBytes(folders + QStringLiteral("/silent.m3u"), "silent\n"));
        // Naming itself (and its folder's other list naming it) by other
        // spellings of its path.
        const QString self = path(QStringLiteral("self"));
        QVERIFY(QDir().mkpath(self));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), self + QStringLiteral("/a.mp3")));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), self + QStringLiteral("/b.flac")));
        // Between a.mp3 and b.flac the list names itself as a dotted path, an absolute path, a
        // file address, a way through the parent folder and a path with a doubled slash, then
        // names other.m3u, which points back here. None of these may add an item, repeat the list
        // or end the reading, so the queue is a.mp3, b.flac.
        QVERIFY(writeBytes(self + QStringLiteral("/list.m3u"),
                           "a.mp3\n./list.m3u\n" + QFile::encodeName(self) + "/list.m3u\n"
                               + QUrl::fromLocalFile(self + QStringLiteral("/list.m3u")).toEncoded() + "\n../self/list.m3u\n"
                               + QFile::encodeName(self) + "//./list.m3u\nother.m3u\nb.flac\n"));
        // Closes the loop through a second list, once with a back-slash, so recognising a list
        // already being read has to work across lists and after the separators are converted.
        QVERIFY(writeBytes(self + QStringLiteral("/other.m3u"), ".\\list.m3u\n" + QFile::encodeName(self) + "/./list.m3u\n"));

        m_backslashFile = path(QStringLiteral("AC\\DC.mp3"));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.mp3")), m_backslashFile));
        m_dotlessFile = path(QStringLiteral("dotless"));
        QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), m_dotlessFile));
    }

    // The rows depend on what is on disk as well as on the text: where the path exists, that
    // decides between File and Folder, and otherwise a dot in the name does.
    void classify_data()
    {
        using Kind = Intent::Request::Kind;
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("target");
        const QString file = m_env.files.value(QLatin1Char('B'));
        QTest::newRow("existing file") << file << Kind::File << file;
        // Both the blanks around the text and the pair of quotes within them are taken off before
        // the path is looked up.
        QTest::newRow("quoted and padded") << QStringLiteral("  \"%1\" ").arg(file) << Kind::File << file;
        QTest::newRow("existing folder") << m_mixedFolder << Kind::Folder << m_mixedFolder;
        QTest::newRow("folder with a dot") << path(QStringLiteral("mixed/sub")) << Kind::Folder
                                           << path(QStringLiteral("mixed/sub"));
        QTest::newRow("back-slash in an existing name") << m_backslashFile << Kind::File << m_backslashFile;
        // No file has this literal name, so the back-slash is read as a separator and the path
        // becomes /no/such/x.mp3. The row before it keeps its back-slash because that very file
        // exists.
        QTest::newRow("back-slash, nothing there") << QStringLiteral("/no/such\\x.mp3") << Kind::File
                                                   << QStringLiteral("/no/such/x.mp3");
        QTest::newRow("existing file without a dot") << m_dotlessFile << Kind::File << m_dotlessFile;
        // With nothing on disk to look at, the missing dot makes it a folder. Later it is reported
        // as not found, like a missing file.
        QTest::newRow("missing path without a dot") << QStringLiteral("/no/such/thing") << Kind::Folder
                                                    << QStringLiteral("/no/such/thing");
        QTest::newRow("file address") << QUrl::fromLocalFile(file).toString() << Kind::File << file;
        // The scheme is recognised whatever its case. The target column is left empty because
        // classify() compares the path for files and folders alone.
        QTest::newRow("network address") << QStringLiteral("HTTPS://example.org/a.mp3") << Kind::Network << QString();
        // classify() does not resolve a relative path against any folder. Launch arguments are
        // made absolute earlier, as relativeArgumentIsMadeAbsolute shows.
        QTest::newRow("relative path") << QStringLiteral("music/a.mp3") << Kind::Refused << QString();
        QTest::newRow("fd") << QStringLiteral("fd://0") << Kind::Refused << QString();
        QTest::newRow("av") << QStringLiteral("av://lavfi:sine") << Kind::Refused << QString();
        QTest::newRow("memory") << QStringLiteral("memory://abc") << Kind::Refused << QString();
        QTest::newRow("file on another host") << QStringLiteral("file://elsewhere/a.mp3") << Kind::Refused << QString();
        QTest::newRow("empty") << QString() << Kind::Refused << QString();
    }

    void classify()
    {
        QFETCH(QString, text);
        QFETCH(Intent::Request::Kind, kind);
        QFETCH(QString, target);
        const Intent::Request request = Intent::classify(text);
        QCOMPARE(request.kind, kind);
        // The other kinds are checked without their path, so the empty targets in their rows say
        // nothing about what the request holds.
        if (kind == Intent::Request::Kind::File || kind == Intent::Request::Kind::Folder)
            QCOMPARE(request.path, target);
        if (kind == Intent::Request::Kind::Refused)
            QVERIFY(!request.reason.isEmpty());
    }

    // A folder's audio files in the natural order of their names (numbers by
    // value, case aside), whatever order the file system lists them in.
    void folderFilesInNaturalOrder()
    {
        // A folder of its own keeps the exact listing below independent of what other tests leave
        // in the shared one.
        QTemporaryDir folder;
        // The names are deliberately out of order. Files created here are empty, so being listed
        // depends on the name and not on the content: "mp3" without a dot is taken, while "noext",
        // c.txt and cover.jpg are not.
        const QStringList names{QStringLiteral("05.mp3"), QStringLiteral("b.MP3"), QStringLiteral("01.mp3"),
                                QStringLiteral("track 10.flac"), QStringLiteral("09.mp3"), QStringLiteral("c.txt"),
                                QStringLiteral("10.mp3"), QStringLiteral("Track 3.flac"), QStringLiteral("mp3"),
                                QStringLiteral("cover.jpg"), QStringLiteral("03.mp3"), QStringLiteral("track 2.flac"),
                                QStringLiteral(".hidden.ogg"), QStringLiteral("noext"), QStringLiteral("a.opus")};
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A folder whose name ends like an audio file must be left out of the listing.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("folder.mp3"))));
        // A link to an existing file is listed under its own name, while the link below, whose
        // target does not exist, is left out.
        QVERIFY(QFile::link(m_env.files.value(QLatin1Char('A')), folder.filePath(QStringLiteral("link.flac"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone.mp3")), folder.filePath(QStringLiteral("dangling.mp3"))));

        // With numbers by value and case aside, "Track 3.flac" falls between "track 2.flac" and
        // "track 10.flac"; plain order would put it before both, as a capital T sorts before a
        // small one. Hidden files and the suffix MP3 in capitals are included.
        QStringList expected;
        for (const char *name : {".hidden.ogg", "01.mp3", "03.mp3", "05.mp3", "09.mp3", "10.mp3", "a.opus", "b.MP3",
                                    "link.flac", "mp3", "track 2.flac", "Track 3.flac", "track 10.flac"})
            expected.append(folder.filePath(QString::fromLatin1(name)));
        QCOMPARE(Intent::folderFiles(folder.path()), expected);
        // A folder that does not exist gives an empty list, the same as one without audio.
        QCOMPARE(Intent::folderFiles(QStringLiteral("/no/such/folder")), QStringList());
    }

    void naturalCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("2 before 10") << "t2.mp3" << "t10.mp3" << -1;
        // Both runs of digits have the value 7, so the tie is settled by the characters, where "0"
        // comes before "7". This keeps different names from comparing as equal.
        QTest::newRow("leading zeros") << "007" << "7" << -1; // equal value: plain order decides
        QTest::newRow("case aside") << "b.mp3" << "A.mp3" << 1;
        QTest::newRow("prefix first") << "a" << "a1" << -1;
        QTest::newRow("same") << "x 1.mp3" << "x 1.mp3" << 0;
        // Twenty digits against twenty-one: both values exceed a 64-bit integer, so the comparison
        // cannot convert the digits to a number and has to work on the digits themselves.
        QTest::newRow("long numbers") << "99999999999999999999" << "100000000000000000000" << -1;
    }

    void naturalCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // The result has to be exactly -1, 0 or 1, not merely a negative or positive number. The
        // swapped call must give the opposite sign, since a sort depends on that.
        QCOMPARE(Intent::naturalCompare(a, b), order);
        QCOMPARE(Intent::naturalCompare(b, a), -order);
    }

    // An empty queue column means that the request must queue nothing. The printed column is a
    // regular expression for a warning that has to appear, and an empty one means that no warning
    // is demanded.
    void play_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("printed");

        const QStringList folderQueue{m_mixedFolder + QStringLiteral("/song.mp3"),
                                      m_mixedFolder + QStringLiteral("/x.flac")};
        QStringList folderTitles;
        for (const QString &uri : folderQueue)
            folderTitles.append(QFileInfo(uri).fileName());
        const QString file = m_env.files.value(QLatin1Char('C'));

        QTest::newRow("folder: audio in name order, text skipped") << m_mixedFolder << folderQueue << folderTitles
                                                                       << QString();
        QTest::newRow("file") << file << QStringList{file} << QStringList{"c.m4a"} << QString();
        QTest::newRow("file address") << QUrl::fromLocalFile(file).toString() << QStringList{file}
                                      << QStringList{"c.m4a"} << QString();
        QTest::newRow("existing file without a dot") << m_dotlessFile << QStringList{m_dotlessFile}
                                                     << QStringList{"dotless"} << QString();
        QTest::newRow("back-slash in the name") << m_backslashFile << QStringList{m_backslashFile}
                                                << QStringList{"AC\\DC.mp3"} << QString();
        QTest::newRow("missing path without a dot") << path(QStringLiteral("nothing")) << QStringList()
                                                    << QStringList() << QString();
        // The title is the part after the last slash, here an empty text. The expected list holds
        // that one empty string and is therefore not itself empty, which lets play() tell it from
        // a queue that was not found.
        QTest::newRow("address ending in a slash")
            << QStringLiteral("http://127.0.0.1:9/radio/") << QStringList{"http://127.0.0.1:9/radio/"}
            << QStringList{""} << QString();
        QTest::newRow("address") << QStringLiteral("http://127.0.0.1:9/radio/stream.mp3")
                                 << QStringList{"http://127.0.0.1:9/radio/stream.mp3"} << QStringList{"stream.mp3"}
                                 << QString();
        // (Before, the queue was the playlist file, which libmpv expanded
        // into entries the queue did not know.)
        const QString lists = path(QStringLiteral("lists"));
        QTest::newRow("playlist file: its entries, a missing one left out")
            << lists + QStringLiteral("/mixed.m3u")
            << QStringList{lists + QStringLiteral("/one.mp3"), m_mixedFolder + QStringLiteral("/x.flac"),
                           lists + QStringLiteral("/more/three.wav")}
            << QStringList{"one.mp3", "x.flac", "three.wav"}
            << QStringLiteral("Intent: play: .*/mixed.m3u: no such entry: gone.mp3");
        QTest::newRow("playlist file with no entry there")
            << lists + QStringLiteral("/none.m3u") << QStringList() << QStringList()
            << QStringLiteral("Intent: play: .*/none.m3u: no such entry: nothing.mp3");
        // Written on Windows: back-slashes are separators unless a file has
        // that very name; a drive's absolute path is not on this machine.
        const QString windows = path(QStringLiteral("windows"));
        // Four back-slashes in the source are two in the regular expression, which match a single
        // one in the message. The dollar sign ties the missing entry to the end of the line.
        QTest::newRow("playlist file written on Windows")
            << windows + QStringLiteral("/list.m3u")
            << QStringList{windows + QStringLiteral("/Album One/01 - Track.mp3"),
                           windows + QStringLiteral("/Album One/02 - Track.flac"),
                           windows + QStringLiteral("/Album Two/Disc 1/03.wav"), windows + QStringLiteral("/AC\\DC.mp3")}
            << QStringList{"01 - Track.mp3", "02 - Track.flac", "03.wav", "AC\\DC.mp3"}
            << QStringLiteral("Intent: play: .*/list.m3u: no such entry: C:\\\\Music\\\\Gone\\\\04.mp3$");
        const QString legacy = path(QStringLiteral("legacy"));
        // In the order of latin.m3u; the two rows after it pick their items by position, so
        // reordering this list changes what they expect.
        const QStringList legacyQueue{legacy + QStringLiteral("/Caf\u00e9.mp3"), legacy + QStringLiteral("/Plain.mp3"),
                                      legacy + QStringLiteral("/Don\u2019t \u20ac.flac")};
        QTest::newRow("playlist file in Latin-1 (Windows-1252)")
            << legacy + QStringLiteral("/latin.m3u") << legacyQueue
            << QStringList{QStringLiteral("Caf\u00e9.mp3"), "Plain.mp3", QStringLiteral("Don\u2019t \u20ac.flac")}
            << QString();
        QTest::newRow("playlist file in UTF-8")
            << legacy + QStringLiteral("/utf8.m3u") << QStringList{legacyQueue.at(2), legacyQueue.at(0)}
            << QStringList{QStringLiteral("Don\u2019t \u20ac.flac"), QStringLiteral("Caf\u00e9.mp3")} << QString();
        QTest::newRow("M3U8 file: UTF-8 always")
            << legacy + QStringLiteral("/latin.m3u8") << QStringList{legacyQueue.at(1)} << QStringList{"Plain.mp3"}
            << QStringLiteral("Intent: play: .*/latin.m3u8: no such entry: Caf\ufffd.mp3");
        // A folder entry: the folder's files as its launch queues them.
        const QString folders = path(QStringLiteral("folders"));
        const QStringList f20{folders + QStringLiteral("/F20/B 2.flac"), folders + QStringLiteral("/F20/b 10.mp3")};
        QTest::newRow("playlist file of a folder")
            << folders + QStringLiteral("/only.m3u") << f20 << QStringList{"B 2.flac", "b 10.mp3"} << QString();
        QTest::newRow("playlist file of files and folders")
            << folders + QStringLiteral("/mixed.m3u")
            << QStringList{folders + QStringLiteral("/one.mp3"), f20.at(0), f20.at(1), folders + QStringLiteral("/one.mp3")}
            << QStringList{"one.mp3", "B 2.flac", "b 10.mp3", "one.mp3"}
            << QStringLiteral("Intent: play: .*/mixed.m3u: no audio files in the folder: silent");
        const QString self = path(QStringLiteral("self"));
        QTest::newRow("playlist file naming itself")
            << self + QStringLiteral("/list.m3u") << QStringList{self + QStringLiteral("/a.mp3"), self + QStringLiteral("/b.flac")}
            << QStringList{"a.mp3", "b.flac"} << QString();
        // Here the request itself is spelled unusually, as a file address with a "." in its path,
        // and the list must still recognise its own entries as itself.
        QTest::newRow("playlist file named by another spelling")
            << QUrl::fromLocalFile(self + QStringLiteral("/./list.m3u")).toString()
            << QStringList{self + QStringLiteral("/a.mp3"), self + QStringLiteral("/b.flac")}
            << QStringList{"a.mp3", "b.flac"} << QString();
        QTest::newRow("relative path") << QStringLiteral("b.mp3") << QStringList() << QStringList()
                                       << QStringLiteral("Intent: play: Refused: b.mp3: .*");
        QTest::newRow("libmpv's own scheme") << QStringLiteral("av://lavfi:sine") << QStringList() << QStringList()
                                             << QStringLiteral("Intent: play: Refused: av://lavfi:sine: .*");
        QTest::newRow("fd") << QStringLiteral("fd://0") << QStringList() << QStringList()
                            << QStringLiteral("Intent: play: Refused: fd://0: .*");
    }

    // Runs each row on a fresh coordinator with a hook that counts openings. Success is looked for
    // among all queues published so far, not in the current one, because the address rows soon
    // fail and their queue is withdrawn again.
    void play()
    {
        QFETCH(QString, request);
        QFETCH(QStringList, queue);
        QFETCH(QStringList, titles);
        QFETCH(QString, printed);
        HookCounter hooks;
        int opened = 0;
        actions::intentPlayOnMediaPlayerOpen = [&opened] { ++opened; };
        Fixture fixture;
        // Without this the request would merely wait as the pending one, as
        // handOverBeforeNotifyWins shows, and nothing would be queued.
        fixture.restoreNothing();
        // This is also a check: QTest fails the test if an announced message does not arrive. It
        // has to be set before the request runs.
        if (!printed.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(printed));

        // Every queue published: an address that does not answer is put back
        // to the queue before it once it fails.
        QList<QList<Playable>> published;
        // Declared after published and the fixture, so it is destroyed before them. That ends the
        // connection before the list it fills is gone and before the fixture disposes the
        // coordinator.
        QObject context;
        connect(fixture.player, &MediaPlayer::playablesChanged, &context,
                [&] { published << fixture.player->state().playables; });
        // Returns the titles of the first published queue whose addresses match, or an empty list
        // while there is none, so it can be polled until it holds something.
        auto queued = [&] {
            for (const QList<Playable> &playables : std::as_const(published)) {
                if (uris(playables) == queue)
                    return titleList(playables);
            }
            return QStringList();
        };
        testsupport::waitFor(fixture.intent.play(request));
        // Nothing can be waited for when nothing should happen, so the test lets 300 ms of events
        // pass before it checks that the queue stayed empty and the hook was not called.
        if (queue.isEmpty()) {
            QTest::qWait(300);
            QCOMPARE(fixture.player->state().playables.size(), 0);
            QCOMPARE(opened, 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!queued().isEmpty(), kTimeout);
            QCOMPARE(queued(), titles);
            QCOMPARE(opened, 1);
            QCOMPARE(hooks.open, 0); // the request's own hook, not the default
        }
        // The hook refers to a local counter of this test, so it is replaced before the counter
        // goes out of scope.
        actions::intentPlayOnMediaPlayerOpen = [] {};
    }

    void newerRequestStopsAFolder()
    {
        HookCounter hooks;
        // A folder long enough to be still queuing when the next request comes.
        const QString folder = path(QStringLiteral("long"));
        QVERIFY(QDir().mkpath(folder));
        // Two digits padded with zeros, 00.flac to 29.flac: thirty items, the number that the
        // largest queue seen must stay below.
        for (int i = 0; i < 30; ++i)
            QVERIFY(copy(testsupport::fixture(QStringLiteral("tone.flac")), folder + QStringLiteral("/%1.flac").arg(i, 2, 10, QLatin1Char('0'))));
        Fixture fixture;
        fixture.intent.setFolderSettleDelay(milliseconds(500));
        fixture.restoreNothing();
        // Keeps the greatest length the queue had at any state change. The final queue alone would
        // not show whether the folder had been queued completely before the newer request replaced
        // it.
        qsizetype largest = 0;
        connect(fixture.player, &MediaPlayer::stateChanged, this,
                [&] { largest = std::max(largest, fixture.player->state().playables.size()); });

        // A QCoro task runs at once up to its first suspension, so the folder is under way without
        // being awaited. The task is kept because its end is waited for further down.
        QCoro::Task<> folderTask = fixture.intent.play(folder);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.player->state().playables.size(), 1, kTimeout);
        const QString file = m_env.files.value(QLatin1Char('D'));
        testsupport::waitFor(fixture.intent.play(file));
        // The overtaken task must also end by itself and not hang. Waiting for it before comparing
        // the queue means it can no longer add items afterwards.
        testsupport::waitFor(folderTask);
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QVERIFY2(largest < 30, qPrintable(QStringLiteral("%1 items were queued").arg(largest)));

        // The coordinator follows the player's playlist again.
        testsupport::waitFor(fixture.player->add({m_env.playable(QLatin1Char('E'))}));
        // An item added after the interruption has to appear behind the file, so the queue in the
        // state is D, E, with nothing left over from the folder.
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables),
                                  (QStringList{file, m_env.files.value(QLatin1Char('E'))}), kTimeout);
    }

    // A request that plays nothing says why, once, and opens nothing in
    // its place.
    void failuresAreReported_data()
    {
        using Kind = actions::IntentFailure::Kind;
        // Some rows name things that do not exist yet: the empty folder and text.mp3 are made by
        // the test function before it sends the request.
        QTest::addColumn<QString>("request");
        QTest::addColumn<Kind>("kind");
        // A name with a dot is taken for a file and the next row's path for a folder, so NotFound
        // is checked on both ways through the request.
        QTest::newRow("missing file") << path(QStringLiteral("gone.mp3")) << Kind::NotFound;
        QTest::newRow("missing folder") << QStringLiteral("/no/such/thing") << Kind::NotFound;
        QTest::newRow("folder without audio") << path(QStringLiteral("mixed/sub/empty")) << Kind::NoAudio;
        // The path exists but is neither a regular file nor a folder, which gives NotPlayable and
        // not NotFound.
        QTest::newRow("a device") << QStringLiteral("/dev/zero") << Kind::NotPlayable;
        QTest::newRow("relative path") << QStringLiteral("b.mp3") << Kind::NotPlayable;
        QTest::newRow("100,000 characters") << QStringLiteral("/") + QString(100000, u'a') << Kind::TooLong;
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:9/radio/stream.mp3") << Kind::OpenFailed;
        QTest::newRow("not audio") << path(QStringLiteral("text.mp3")) << Kind::OpenFailed;
        QTest::newRow("playlist file of a folder without audio") << path(QStringLiteral("folders/silent.m3u"))
                                                                 << Kind::NoAudio;
    }

    void failuresAreReported()
    {
        QFETCH(QString, request);
        QFETCH(actions::IntentFailure::Kind, kind);
        QVERIFY(QDir().mkpath(path(QStringLiteral("mixed/sub/empty"))));
        QFile text(path(QStringLiteral("text.mp3")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // 21 bytes repeated 200 times make 4200 bytes of text under an audio name, so the request
        // passes the checks on its name and fails when the engine opens it.
        text.write(QByteArray("plain text, no audio\n").repeated(200));
        text.close();

        HookCounter hooks;
        QList<actions::IntentFailure> failures;
        actions::intentPlayOnFailure = [&failures](const actions::IntentFailure &failure) { failures << failure; };
        Fixture fixture;
        fixture.restoreNothing();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Intent: play: (Refused|Failed): ")));
        testsupport::waitFor(fixture.intent.play(request));
        // The report may come after play() has finished, as with an address whose opening fails
        // later, so it is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kTimeout);
        QCOMPARE(failures.first().kind, kind);
        QVERIFY(!failures.first().detail.isEmpty());
        // An overlong request is shortened in the report to fewer than 300 characters; the others
        // are passed on exactly as they were given.
        if (kind == actions::IntentFailure::Kind::TooLong)
            QVERIFY(failures.first().request.size() < 300);
        else
            QCOMPARE(failures.first().request, request);
        // Leaves time for a second report of the same failure, which must not come.
        QTest::qWait(500);
        QCOMPARE(failures.size(), 1);
        // Nothing was queued before it, and nothing is now. (A text file
        // that the engine takes for audio of another kind plays on, in
        // silence, after its errors are reported.)
        if (!request.endsWith(QLatin1String("text.mp3")))
            QTRY_COMPARE_WITH_TIMEOUT(fixture.player->state().playables.size(), 0, kTimeout);
        actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
    }

    // A file or a folder whose name is not UTF-8, as a launch hands it over,
    // plays: the folder's files (whose paths are not UTF-8 either, whatever
    // their own names) in the order of their names.
    void nameInAnotherEncodingPlays_data()
    {
        QTest::addColumn<QByteArray>("requested"); // below the temporary folder
        QTest::addColumn<QList<QByteArray>>("queue");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("file") << QByteArray("caf\xe9.flac") << QList<QByteArray>{"caf\xe9.flac"}
                              << QStringList{QStringLiteral("caf\ufffd.flac")};
        // The folder name holds two bytes that are not valid UTF-8. Inside it one file name is
        // invalid as well and the other is proper UTF-8, so the titles show U+FFFD for the first
        // and the real letter for the second.
        QTest::newRow("folder") << QByteArray("\xc9t\xe9")
                                << QList<QByteArray>{"\xc9t\xe9/1 \xe9.flac", "\xc9t\xe9/2 \xc3\xa9.mp3"}
                                << QStringList{QStringLiteral("1 \ufffd.flac"), QStringLiteral("2 \u00e9.mp3")};
    }

    void nameInAnotherEncodingPlays()
    {
        QFETCH(QByteArray, requested);
        QFETCH(QList<QByteArray>, queue);
        QFETCH(QStringList, titles);
        HookCounter hooks;
        QList<actions::IntentFailure> failures;
        actions::intentPlayOnFailure = [&failures](const actions::IntentFailure &failure) { failures << failure; };
        // All paths are put together as bytes from here on, since a QString cannot carry a byte
        // that is not valid UTF-8 to the file system unchanged.
        const QByteArray base = QFile::encodeName(m_dir.path()) + '/';
        // QDir cannot list these names: they are removed by their bytes.
        const auto removeNames = qScopeGuard([&] {
            // The files go before the folder, as rmdir removes just an empty one. In the row of a
            // single file the rmdir finds nothing and has no effect. As a scope guard this also
            // runs when a check returns early.
            for (const QByteArray &name : std::as_const(queue))
                ::unlink((base + name).constData());
            ::rmdir((base + requested).constData());
        });
        // Reads the fixture through Qt but writes through the system calls, which take the name as
        // raw bytes. It returns false if the source cannot be read, the target cannot be opened or
        // fewer bytes are written than were read.
        auto write = [](const QByteArray &name, const QString &fixture) {
            QFile source(testsupport::fixture(fixture));
            if (!source.open(QIODevice::ReadOnly))
                return false;
            const QByteArray audio = source.readAll();
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, audio.constData(), size_t(audio.size())) == ssize_t(audio.size());
            ::close(fd);
            return written;
        };
        // The number of files tells the rows apart: more than one means that the request is the
        // folder, which has to exist before its files are written. A folder row with a single file
        // would be treated as a file, here and in the check of the kind.
        if (queue.size() > 1)
            QVERIFY(::mkdir((base + requested).constData(), 0700) == 0);
        for (const QByteArray &name : std::as_const(queue))
            QVERIFY(write(base + name, name.endsWith(".mp3") ? QStringLiteral("tone.mp3") : QStringLiteral("tone.flac")));
        // As the first launch takes it, and as it crosses to the running one.
        const QString request = launchArgumentsFromBytes({base + requested}, "/").value(0);
        QVERIFY2(request.startsWith(QLatin1String("file://")), qPrintable(request));
        QCOMPARE(Intent::classify(request).kind,
                 queue.size() > 1 ? Intent::Request::Kind::Folder : Intent::Request::Kind::File);

        // The queue holds such files by the address made from their bytes, not by a path as in
        // play().
        QStringList expected;
        for (const QByteArray &name : std::as_const(queue))
            expected.append(platform::fileAddressOfBytes(base + name));
        Fixture fixture;
        fixture.restoreNothing();
        testsupport::waitFor(fixture.intent.play(request));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), expected, kTimeout);
        QCOMPARE(titleList(fixture.player->state().playables), titles);
        // The right address in the queue does not prove that the engine found the file. A position
        // past zero does, since it needs audio that was opened and is running.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().position > microseconds(0), kTimeout);
        QCOMPARE(failures.size(), 0);
        actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
    }

    // A request that fails while the queue before an earlier failed request
    // is still being brought back (the earlier failure reported, the queue
    // in the state again, its item not yet set playing or paused): once it
    // has failed too, the queue is back as it was before both, at its item,
    // playing when it played and paused when it was paused.
    void failedRequestWhileAQueueComesBack_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing before") << true;
        QTest::newRow("paused before") << false;
    }

    void failedRequestWhileAQueueComesBack()
    {
        QFETCH(bool, playing);
        const QString empty = path(QStringLiteral("comes-back-empty.flac"));
        {
            // Opening for writing creates the file, and the end of the block closes it with no
            // bytes in it, so it exists and is accepted as a request but cannot be played.
            QFile file(empty);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString closedPort = QStringLiteral("http://127.0.0.1:9/comes-back/stream.mp3");
        QStringList failed;
        actions::intentPlayOnFailure = [&failed](const actions::IntentFailure &failure) { failed << failure.request; };
        // A guard and not a last statement, because the test macros return from the function on
        // failure and the hook refers to a local list.
        auto resetHook = qScopeGuard([] { actions::intentPlayOnFailure = [](const actions::IntentFailure &) {}; });

        Fixture fixture;
        fixture.restoreNothing();
        MediaPlayer &player = *fixture.player;
        // C (3 s) then E (5 s), at E past its first second.
        MediaPlayer::OpenOptions options;
        // Index 1 is E, which is not the default start, so a queue that comes back at its first
        // item is noticed. E lasts 5 s, so from 1.2 s there is time left to check it before it
        // ends.
        options.index = 1;
        options.mix = false;
        testsupport::waitFor(player.open(m_env.playables(QStringLiteral("CE")), options));
        // Waits for 1200 ms while the later checks ask for 1000 ms: the item has to return to its
        // place and not to its beginning, with 200 ms of tolerance.
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().position >= milliseconds(1200), kTimeout);
        if (!playing) {
            testsupport::waitFor(player.pause());
            QTRY_VERIFY_WITH_TIMEOUT(!player.state().playing, kTimeout);
        }
        const QStringList before = uris(player.state().playables);

        // The second request starts as soon as the queue is in the state again.
        bool secondSent = false;
        QObject context;
        connect(&player, &MediaPlayer::stateChanged, &context, [&] {
            // All three conditions mark one moment: the second request is not sent yet, exactly
            // the first failure has been reported, and the addresses in the state are the old ones
            // again.
            if (secondSent || failed != QStringList{empty} || uris(player.state().playables) != before)
                return;
            // Set before the request is started, since that may change the state at once and call
            // this handler again, which would send the request a second time.
            secondSent = true;
            // A signal handler cannot wait for a coroutine, so the request runs detached and its
            // failure is seen through the hook.
            platform::runDetached(fixture.intent.play(closedPort), QStringLiteral("test"));
        });
        testsupport::waitFor(fixture.intent.play(empty));
        QTRY_VERIFY_WITH_TIMEOUT(secondSent, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(failed, (QStringList{empty, closedPort}), kTimeout);

        QTRY_VERIFY2_WITH_TIMEOUT(uris(player.state().playables) == before && player.state().playing == playing,
                                  qPrintable(uris(player.state().playables).join(QLatin1Char(' '))
                                             + QStringLiteral(" playing: %1").arg(player.state().playing)),
                                  kTimeout);
        QCOMPARE(player.state().index, 1);
        // Back at its place (a paused item where it was paused) once its
        // item has loaded again, however long a busy machine takes, and it
        // stays so.
        QTRY_VERIFY2_WITH_TIMEOUT(player.state().position >= milliseconds(1000),
                                  qPrintable(QString::number(player.state().position.count())), kTimeout);
        // A late step of either failed request could still change the queue, the item or the
        // playing state, so everything is checked again after half a second.
        QTest::qWait(500);
        QCOMPARE(uris(player.state().playables), before);
        QCOMPARE(player.state().playing, playing);
        QCOMPARE(player.state().index, 1);
        QVERIFY2(player.state().position >= milliseconds(1000),
                 qPrintable(QString::number(player.state().position.count())));
        QCOMPARE(failed, (QStringList{empty, closedPort}));
    }

    // With the mix on, a request that fails to open (while a queue plays, or
    // with none) reports its failure and leaves the queue, its current item
    // and its playing as they were: no library track becomes current, and a
    // queue that was empty stays empty. The mix after a request that plays
    // is appended only once it has played. (Several tries: the order of the
    // error and the engine's other reports differs from try to try.)
    void mixOnlyAfterSomethingPlayed_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("content"); // written to the requested file first
        QTest::addColumn<bool>("playingBefore"); // else nothing is queued before it
        QTest::addColumn<int>("tries");
        const QString port = QStringLiteral("http://127.0.0.1:9/radio/stream.mp3");
        QTest::newRow("closed port, while playing") << port << QByteArray() << true << 2;
        QTest::newRow("closed port, nothing queued") << port << QByteArray() << false << 2;
        // An empty byte array is not a null one: this row writes a file of zero bytes, while the
        // rows with a default QByteArray write nothing.
        QTest::newRow("an empty file, while playing") << path(QStringLiteral("empty.flac")) << QByteArray("") << true << 4;
        QTest::newRow("an empty file, nothing queued") << path(QStringLiteral("empty.flac")) << QByteArray("") << false
                                                       << 4;
        // A fixed pattern, the same in every run: the values stay within 0 to 250 and begin 13,
        // 151, 38. It fills 65536 bytes with data that is no valid file of the type its name
        // claims.
        QByteArray binary;
        for (int i = 0; i < 65536; ++i)
            binary.append(char((i * 7919 + 13) % 251));
        QTest::newRow("a binary file, while playing") << path(QStringLiteral("binary.ogg")) << binary << true << 4;
        QTest::newRow("text named .ogg, while playing")
            << path(QStringLiteral("text.ogg")) << QByteArray("no audio here\n").repeated(300) << true << 2;
        // The empty request marks the one row that must succeed; the test function puts the
        // address of the file A in its place.
        QTest::newRow("a file that plays, while playing") << QString() << QByteArray() << true << 1;
    }

    void mixOnlyAfterSomethingPlayed()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, content);
        QFETCH(bool, playingBefore);
        QFETCH(int, tries);
        const bool plays = request.isEmpty();
        if (plays)
            request = m_env.files.value(QLatin1Char('A')); // 1 s
        if (!content.isNull()) {
            QFile file(request);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        HookCounter hooks;
        QList<actions::IntentFailure> failures;
        actions::intentPlayOnFailure = [&failures](const actions::IntentFailure &failure) { failures << failure; };
        ConfigurationChanges mixOn;
        mixOn.nowPlayingStartMixAfterEnding = true;
        testsupport::waitFor(Configuration::instance().set(std::move(mixOn)));
        // Counted before the requests, since the queue after a successful one has to be that one
        // item followed by the whole library.
        const int library = int(ApplicationMediaLibrary::instance().tracks().size());
        // Each try has a coordinator of its own, made and disposed within the loop, so nothing
        // carries over but the list of failures, which is cleared first.
        for (int attempt = 0; attempt < tries; ++attempt) {
            const QString at = QStringLiteral("try %1").arg(attempt + 1);
            failures.clear();
            Fixture fixture;
            fixture.restoreNothing();
            MediaPlayer &player = *fixture.player;
            QStringList before;
            if (playingBefore) {
                // C (3 s) then E (5 s), playing E, past its first second.
                MediaPlayer::OpenOptions options;
                options.index = 1;
                options.mix = false;
                testsupport::waitFor(player.open(m_env.playables(QStringLiteral("CE")), options));
                QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().index == 1
                                             && player.state().position >= milliseconds(1200),
                                         kTimeout);
                before = uris(player.state().playables);
            }
            // Every current item, and the position when the queue first grew
            // past the request.
            QStringList currents;
            // Set once, at the first state in which the request leads a queue of more than one
            // item. Asking for the request in first place keeps the older queue of C and E, which
            // also has two items, from being taken for the mix.
            std::optional<microseconds> positionAtMix;
            QObject context;
            connect(&player, &MediaPlayer::stateChanged, &context, [&] {
                const MediaPlayerState &state = player.state();
                // Between queues the index may lie outside the list, so it is checked before use.
                // An item is noted when it differs from the last one noted, which gives the
                // sequence of current items without repeats.
                if (state.index >= 0 && state.index < state.playables.size()) {
                    const QString uri = state.playables.at(state.index).uri;
                    if (currents.isEmpty() || currents.last() != uri)
                        currents << uri;
                }
                if (!positionAtMix && state.playables.size() > 1 && state.playables.first().uri == request)
                    positionAtMix = state.position;
            });
            testsupport::waitFor(fixture.intent.play(request));
            if (plays) {
                QTRY_COMPARE_WITH_TIMEOUT(player.state().playables.size(), 1 + library, kTimeout);
                // The mix begins right after the requested item, at index 1.
                QCOMPARE(player.state().mixOffset, std::optional<qint64>(1));
                // A lasts 1 s. A mix added on opening would show a position near zero, so at least
                // 400 ms shows that it waited for real playing. The message prints -1 if the queue
                // was not seen to grow.
                QVERIFY2(positionAtMix && *positionAtMix >= milliseconds(400),
                         qPrintable(QStringLiteral("the mix came at %1 µs")
                                        .arg(positionAtMix ? positionAtMix->count() : -1)));
                // Nothing asks for the next item, so reaching index 1 shows that playing runs on
                // into the mix by itself.
                QTRY_VERIFY_WITH_TIMEOUT(player.state().index >= 1 && player.state().playing, kTimeout);
                QCOMPARE(failures.size(), 0);
                continue;
            }
            QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kTimeout);
            QCOMPARE(failures.first().kind, actions::IntentFailure::Kind::OpenFailed);
            QCOMPARE(failures.first().request, request);
            // The queue before it, playing its item again.
            QTRY_VERIFY2_WITH_TIMEOUT(uris(player.state().playables) == before
                                          && player.state().playing == playingBefore,
                                      qPrintable(at + QStringLiteral(": ")
                                                 + uris(player.state().playables).join(QLatin1Char(' '))),
                                      kTimeout);
            if (playingBefore) {
                QCOMPARE(player.state().index, 1);
                QTRY_VERIFY_WITH_TIMEOUT(player.state().position >= milliseconds(1000), kTimeout);
            }
            // The queue that was restored had been opened with the mix off, or there was none, so
            // no mix may be marked in it.
            QVERIFY(!player.state().mixOffset);
            // It stays so.
            QTest::qWait(1000);
            QCOMPARE(uris(player.state().playables), before);
            QCOMPARE(player.state().playing, playingBefore);
            QCOMPARE(failures.size(), 1);
            // Looks back over everything that was current during the try. A library track that was
            // current for a moment and then withdrawn would not show in the final state.
            for (const QString &uri : std::as_const(currents))
                QVERIFY2(uri == request || before.contains(uri),
                         qPrintable(at + QStringLiteral(": a library track became current: ") + uri));
        }
        // Later tests expect a file to be queued alone, so the setting has to be off again before
        // they run.
        ConfigurationChanges mixOff;
        mixOff.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(mixOff)));
        actions::intentPlayOnFailure = [](const actions::IntentFailure &) {};
    }

    void notifyWithoutRequestRestoresPaused()
    {
        HookCounter hooks;
        int restoredHook = 0;
        actions::intentNotifyOnPlaybackStateRestore = [&restoredHook] { ++restoredHook; };
        Fixture fixture;
        // With an empty argument list no request is pending, and notify() takes the way that
        // restores the saved queue.
        fixture.intent.takeArguments({});
        QVERIFY(!fixture.intent.pendingRequest());
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = 1;
        saved.volume = 55;

        // All three lines have to be printed, word for word, including the full stop at the end of
        // the third.
        QTest::ignoreMessage(QtInfoMsg, "Intent: play: Current: null");
        QTest::ignoreMessage(QtInfoMsg, "Intent: play: Resource: null");
        QTest::ignoreMessage(QtInfoMsg, "Intent: play: Play: null.");
        testsupport::waitFor(fixture.intent.notify(saved));
        QVERIFY(fixture.intent.restored());
        QTRY_COMPARE_WITH_TIMEOUT(titles(fixture.player->state().playables), QStringLiteral("ABC"), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.player->state().index, 1, kTimeout);
        QCOMPARE(fixture.player->state().volume, 55.0);
        QTRY_COMPARE_WITH_TIMEOUT(restoredHook, 1, kTimeout);
        // A start of playback could come late, after the queue and its index are in place, so the
        // paused state is checked after a pause of 300 ms.
        QTest::qWait(300);
        QVERIFY(!fixture.player->state().playing);
        actions::intentNotifyOnPlaybackStateRestore = [] {};
    }

    void notifyWithRequestAppliesSettingsAndPlaysIt()
    {
        HookCounter hooks;
        int restoredHook = 0;
        actions::intentNotifyOnPlaybackStateRestore = [&restoredHook] { ++restoredHook; };
        Fixture fixture;
        const QString file = m_env.files.value(QLatin1Char('D'));
        // The first argument becomes the request; the second is dropped and must not show up in
        // the queue.
        fixture.intent.takeArguments({file, QStringLiteral("/ignored.mp3")});
        QCOMPARE(fixture.intent.pendingRequest(), std::optional<QString>(file));
        PlaybackState saved;
        // With a request pending the two halves of the saved state part ways: the volume of 45 is
        // applied, but A, B and C are not queued and the restore hook is not called.
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = 2;
        saved.volume = 45;

        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Intent: play: Play: %1.").arg(file)));
        testsupport::waitFor(fixture.intent.notify(saved));
        QCOMPARE(fixture.intent.currentRequest(), std::optional<QString>(file));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
        QCOMPARE(fixture.player->state().volume, 45.0);
        QCOMPARE(restoredHook, 0);

        // A second notify for the same request does nothing.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Intent: play: Skip: %1.").arg(file)));
        // The request is remembered as the current one, so a repeated notify() prints Skip and
        // neither restarts it nor brings back the saved queue.
        testsupport::waitFor(fixture.intent.notify(saved));
        QCOMPARE(uris(fixture.player->state().playables), QStringList{file});
        actions::intentNotifyOnPlaybackStateRestore = [] {};
    }

    void handOverBeforeNotifyWins()
    {
        HookCounter hooks;
        int restoredHook = 0;
        actions::intentNotifyOnPlaybackStateRestore = [&restoredHook] { ++restoredHook; };
        Fixture fixture;
        fixture.intent.takeArguments({});
        const QString file = m_env.files.value(QLatin1Char('E'));
        // A later launch's request arrives while the root view is not up yet.
        testsupport::waitFor(fixture.intent.play(file));
        QCOMPARE(fixture.intent.pendingRequest(), std::optional<QString>(file));
        QCOMPARE(fixture.player->state().playables.size(), 0);

        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.volume = 65;
        testsupport::waitFor(fixture.intent.notify(saved));
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
        QCOMPARE(fixture.player->state().volume, 65.0);
        QCOMPARE(restoredHook, 0);
        actions::intentNotifyOnPlaybackStateRestore = [] {};
    }

    // A request handed over while the saved queue is being restored still
    // wins over it.
    void handOverDuringTheRestoreWins()
    {
        HookCounter hooks;
        Fixture fixture;
        fixture.intent.takeArguments({});
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = 2;
        // The task is started but not awaited. It runs up to its first suspension, and restored()
        // is already true there, so it tells that the restore has begun, not that it has ended.
        // This is what makes the next request play at once and not wait.
        QCoro::Task<> notifying = fixture.intent.notify(saved);
        QVERIFY(fixture.intent.restored()); // the restore has begun
        const QString file = m_env.files.value(QLatin1Char('B'));
        testsupport::waitFor(fixture.intent.play(file));
        testsupport::waitFor(notifying);
        QTRY_COMPARE_WITH_TIMEOUT(uris(fixture.player->state().playables), QStringList{file}, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.player->state().playing, kTimeout);
        // The restore has finished by now, but effects of it could still arrive and put the saved
        // queue back, so the queue is compared once more after 300 ms.
        QTest::qWait(300);
        QCOMPARE(uris(fixture.player->state().playables), QStringList{file});
    }

    // QML calls Intent.play; nothing is thrown into QML. Before the restore
    // of the process's instance the request waits as the pending one.
    void qmlPlay()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The parameter of the QML function has no type, so it is seen from C++ as a QVariant, and
        // the call below has to pass one.
        component.setData("import QtQml\nimport Sonarell.Intent\n"
                          "QtObject { function open(text) { Intent.play(text) } }\n",
                          QUrl());
        // Declared after the engine and so destroyed before it, as an object created from QML
        // should not outlive its engine.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        const QString file = m_env.files.value(QLatin1Char('A'));
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Intent: play: Pending: %1.").arg(file)));
        QMetaObject::invokeMethod(object.get(), "open", Q_ARG(QVariant, file));
        QCOMPARE(Intent::instance().pendingRequest(), std::optional<QString>(file));
        // Holds as long as no test before this one calls notify() on the process-wide instance;
        // the others use the Intent of their own Fixture.
        QVERIFY(!Intent::instance().restored());
    }

    void relativeArgumentIsMadeAbsolute()
    {
        Fixture fixture;
        const QString before = QDir::currentPath();
        // The argument is resolved against the current folder at the time of takeArguments(). The
        // old folder is set again before the comparison, so the pending request must already be
        // the full path and the tests after this one see no change.
        QVERIFY(QDir::setCurrent(m_env.music));
        fixture.intent.takeArguments({QStringLiteral("b.mp3")});
        QDir::setCurrent(before);
        QCOMPARE(fixture.intent.pendingRequest(), std::optional<QString>(m_env.files.value(QLatin1Char('B'))));
    }
};

// Runs the class under a QCoreApplication, so no display is needed, while the waits above still
// have an event loop.
QTEST_GUILESS_MAIN(TestIntent)
#include "tst_intent.moc"
