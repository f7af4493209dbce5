/*
 * Checks how typed text is sorted into a local file, a local folder, a network address or
 * something else, and what path or URL comes with it. The table-driven tests hand text to the
 * classifier and compare the kind, the path and the URL. The test for names that are not UTF-8
 * instead makes real entries in a temporary folder, turns their bytes into an address and expects
 * the same bytes back. It also compares the kind read from the text with the one found on disk.
 * The last test checks that an unchanged path shares the memory of the given text.
 */
#include "platform/address.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::AddressKind;

// Lets the enum be a column type: Qt Test stores each cell by its meta-type, and QFETCH must ask
// for the same type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(platform::AddressKind)

class AddressTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, and calls the slot of the same name with "_data"
    // first to fill its rows. Renaming one of a pair without the other breaks the link.
    void classify_data();
    void classify();
    void networkSchemes_data();
    void networkSchemes();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void plainPathIsTheGivenText();
};

// Each row holds the typed text and the expected result. File and Folder rows fill only the path,
// Network rows only the URL, and Other rows neither.
void AddressTest::classify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AddressKind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");

    const auto file = AddressKind::File;
    const auto folder = AddressKind::Folder;
    const auto network = AddressKind::Network;
    const auto other = AddressKind::Other;

    // Absolute paths: a dot in the base name makes a file.
    QTest::newRow("file") << "/music/a.mp3" << file << "/music/a.mp3" << "";
    QTest::newRow("folder") << "/music/Album" << folder << "/music/Album" << "";
    // The text alone cannot tell that this is a folder, so the dot in the last name decides for
    // File.
    QTest::newRow("dotted folder name is a file") << "/music/Vol.2" << file << "/music/Vol.2" << "";
    // Only the last name counts: "Disc" has no dot, although its parent has one.
    QTest::newRow("dot only in a parent") << "/music/Vol.2/Disc" << folder << "/music/Vol.2/Disc" << "";
    // A trailing slash outweighs the dot: "Vol.2" was a file above and is a folder here, and the
    // slash stays in the path.
    QTest::newRow("trailing slash") << "/music/Vol.2/" << folder << "/music/Vol.2/" << "";
    // A leading dot counts like any other dot.
    QTest::newRow("hidden name") << "/home/u/.config" << file << "/home/u/.config" << "";
    QTest::newRow("root") << "/" << folder << "/" << "";
    QTest::newRow("blanks trimmed") << " \t/music/a.flac \n" << file << "/music/a.flac" << "";
    QTest::newRow("inner blanks kept") << "/music/My Album/01 a.mp3" << file << "/music/My Album/01 a.mp3" << "";

    // Quotes: one surrounding pair of the same kind is dropped.
    QTest::newRow("double quotes") << "\"/music/a b.mp3\"" << file << "/music/a b.mp3" << "";
    QTest::newRow("single quotes") << "'/music/Album'" << folder << "/music/Album" << "";
    // The outer blanks have to go first; otherwise the text would begin with a blank and the
    // quotes would not be at its ends.
    QTest::newRow("quotes then trimmed text") << "  \"/music/x.ogg\"  " << file << "/music/x.ogg" << "";
    // With one pair dropped the text still begins with a quote, so it is no absolute path.
    QTest::newRow("two pairs: one stays") << "\"\"/music/a.mp3\"\"" << other << "" << "";
    QTest::newRow("mismatched quotes") << "\"/music/a.mp3'" << other << "" << "";
    QTest::newRow("quote inside kept") << "/music/it's.mp3" << file << "/music/it's.mp3" << "";
    // A single character is both the first and the last one, and must not be taken for a pair.
    QTest::newRow("lone quote") << "\"" << other << "" << "";

    // Back-slashes become slashes.
    QTest::newRow("back-slashes") << "\\music\\Album\\song.ogg" << file << "/music/Album/song.ogg" << "";
    QTest::newRow("back-slash folder") << "\\music\\Album" << folder << "/music/Album" << "";
    // With its slashes turned this reads C:/Music/a.mp3, which does not begin with a slash and has
    // no network scheme.
    QTest::newRow("drive letter") << "C:\\Music\\a.mp3" << other << "" << "";

    // file: addresses name the local path they encode.
    QTest::newRow("file url") << "file:///music/a.mp3" << file << "/music/a.mp3" << "";
    // The escape %23 has to become a '#' in the name, not the start of a URL fragment.
    QTest::newRow("file url escapes") << "file:///music/My%20Album/a%23b.mp3" << file << "/music/My Album/a#b.mp3" << "";
    // The bytes E2 99 AB and C3 A9 are the UTF-8 forms of U+266B and U+00E9. The decoded name has
    // no dot, hence Folder.
    QTest::newRow("file url utf-8 escapes") << "file:///music/%E2%99%AB%C3%A9" << folder << QString::fromUtf8("/music/\u266B\u00E9") << "";
    QTest::newRow("file url folder") << "file:///music/Album/" << folder << "/music/Album/" << "";
    QTest::newRow("file url upper case") << "FILE:///music/a.wav" << file << "/music/a.wav" << "";
    QTest::newRow("file url localhost") << "file://localhost/music/a.wav" << file << "/music/a.wav" << "";
    QTest::newRow("file url short form") << "file:/music/a.opus" << file << "/music/a.opus" << "";
    QTest::newRow("file url quoted") << "'file:///music/a%20b.m4a'" << file << "/music/a b.m4a" << "";
    // Only an empty host or localhost means this machine; another host gives no local path.
    QTest::newRow("file url other host") << "file://nas/music/a.wav" << other << "" << "";
    QTest::newRow("file url relative") << "file:music/a.wav" << other << "" << "";

    // Network schemes, any case; the address keeps its parsed form.
    QTest::newRow("http") << "http://example.com/a.mp3" << network << "" << "http://example.com/a.mp3";
    // The scheme and the host are lower-cased, while the path keeps its capital: "/Stream".
    QTest::newRow("HTTPS mixed") << "HTTPS://Example.COM/Stream" << network << "" << "https://example.com/Stream";
    QTest::newRow("quoted url, blank escaped") << " 'https://example.com/a b.mp3' " << network << "" << "https://example.com/a%20b.mp3";
    QTest::newRow("query kept") << "http://radio.example/listen?id=3&q=a" << network << "" << "http://radio.example/listen?id=3&q=a";
    // The text is smb:\\nas\music\a.flac once the C++ escapes are read, so the slashes must be
    // turned before it is parsed as a URL.
    QTest::newRow("back-slashed url") << "smb:\\\\nas\\music\\a.flac" << network << "" << "smb://nas/music/a.flac";
    // A network scheme is not enough: a blank cannot stand in a host name, so the address is
    // invalid.
    QTest::newRow("broken host") << "http://exa mple.com/" << other << "" << "";

    // Everything else.
    QTest::newRow("relative path") << "music/a.mp3" << other << "" << "";
    QTest::newRow("dot relative") << "./a.mp3" << other << "" << "";
    QTest::newRow("bare name") << "a.mp3" << other << "" << "";
    QTest::newRow("home tilde") << "~/Music" << other << "" << "";
    QTest::newRow("empty") << "" << other << "" << "";
    QTest::newRow("blank") << "   " << other << "" << "";
    QTest::newRow("other scheme") << "mailto:someone@example.com" << other << "" << "";
    QTest::newRow("websocket") << "ws://example.com/x" << other << "" << "";
}

void AddressTest::classify()
{
    QFETCH(QString, text);
    QFETCH(AddressKind, kind);
    QFETCH(QString, path);
    QFETCH(QString, url);

    const auto result = platform::classifyAddress(text);
    // Compared as ints, so a failure shows the two numbers.
    QCOMPARE(int(result.kind), int(kind));
    QCOMPARE(result.path, path);
    // The encoded form keeps "%20" visible, which the default form would show as a blank. An empty
    // URL gives an empty text, as the rows that are not Network expect.
    QCOMPARE(result.url.toString(QUrl::FullyEncoded), url);
    QCOMPARE(result.isLocal(), kind == AddressKind::File || kind == AddressKind::Folder);
}

// Each scheme is typed in mixed case and expected in lower case, with the rest of the address,
// such as a port or a user name, unchanged.
void AddressTest::networkSchemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("ftp") << "Ftp://host/a.mp3" << "ftp://host/a.mp3";
    QTest::newRow("http") << "hTTp://host/a.mp3" << "http://host/a.mp3";
    QTest::newRow("https") << "HttpS://host/a.mp3" << "https://host/a.mp3";
    QTest::newRow("nfs") << "NFS://server/share/a.flac" << "nfs://server/share/a.flac";
    QTest::newRow("rtmp") << "rTmP://host/live" << "rtmp://host/live";
    QTest::newRow("rtsp") << "RTSP://host:554/stream" << "rtsp://host:554/stream";
    QTest::newRow("sftp") << "SFtp://user@host/x.ogg" << "sftp://user@host/x.ogg";
    QTest::newRow("smb") << "SMB://nas/music/a.mp3" << "smb://nas/music/a.mp3";
}

void AddressTest::networkSchemes()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);

    const auto result = platform::classifyAddress(text);
    QCOMPARE(int(result.kind), int(AddressKind::Network));
    QCOMPARE(result.url.toString(), canonical);
    QVERIFY(result.path.isEmpty());
    const QString scheme = text.left(text.indexOf(u':'));
    QVERIFY(platform::isNetworkScheme(scheme));
    QVERIFY(platform::isNetworkScheme(scheme.toUpper()));
    // The whole word has to match: "https" is accepted but "httpsx" is not, which a test of the
    // beginning alone would let through.
    QVERIFY(!platform::isNetworkScheme(scheme + u'x'));
}

// A folder and a file whose names are not UTF-8 (Latin-1, as older systems
// wrote them) are named by a "file:" address of their bytes, and the
// file system is asked by those bytes: a file and a folder alike.
void AddressTest::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("relative"); // below the temporary folder
    QTest::addColumn<AddressKind>("kind");
    // The byte E9 would need continuation bytes after it in UTF-8; here the name ends, so it is
    // not valid.
    QTest::newRow("folder") << QByteArray("caf\xe9") << AddressKind::Folder;
    // The dot suggests a file, but the entry on disk is a folder. FF occurs nowhere in valid
    // UTF-8.
    QTest::newRow("folder with a dot") << QByteArray("Vol.\xff") << AddressKind::Folder;
    QTest::newRow("file in it") << QByteArray("caf\xe9/song \xe9.flac") << AddressKind::File;
    // The opposite case: no dot suggests a folder, but the entry is a file.
    QTest::newRow("file without a dot") << QByteArray("caf\xe9/\xe9t\xe9") << AddressKind::File;
    // The file's own name is valid UTF-8, but its parent's is not, so the path as a whole is not
    // either.
    QTest::newRow("UTF-8 file in it") << QByteArray("caf\xe9/\xc3\xa9.mp3") << AddressKind::File;
}

void AddressTest::namesThatAreNotUtf8()
{
    QFETCH(QByteArray, relative);
    QFETCH(AddressKind, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    // QDir cannot list names that are not UTF-8: they go by their bytes.
    const auto removeNames = qScopeGuard([base] {
        // The files go before their folder, since rmdir removes only empty ones. The guard is
        // declared after dir and so runs before dir's own clean-up, also when a failed check
        // returns early.
        for (const char *name : {"/song \xe9.flac", "/\xe9t\xe9", "/\xc3\xa9.mp3"})
            ::unlink((base + "/caf\xe9" + name).constData());
        ::rmdir((base + "/caf\xe9").constData());
        ::rmdir((base + "/Vol.\xff").constData());
    });
    // Made with POSIX calls, which take the bytes as they are. A file system that refuses such
    // names fails the test here.
    QVERIFY(::mkdir((base + "/caf\xe9").constData(), 0700) == 0);
    QVERIFY(::mkdir((base + "/Vol.\xff").constData(), 0700) == 0);
    for (const char *name : {"/song \xe9.flac", "/\xe9t\xe9", "/\xc3\xa9.mp3"}) {
        const int fd = ::open((base + "/caf\xe9" + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QByteArray path = base + '/' + relative;
    const QString address = platform::fileAddressOfBytes(path);
    QCOMPARE(platform::isRawFileAddress(address), !platform::isUtf8(path));
    // The round trip must give back the very same bytes, with nothing replaced on the way through
    // QString.
    QCOMPARE(platform::rawFileAddressPath(address), path);
    QCOMPARE(platform::exactLocalText(path), platform::isUtf8(path) ? QString::fromUtf8(path) : address);

    // Classified as the address reads, then as the file system says.
    const platform::ClassifiedAddress classified = platform::classifyAddress(address);
    // The kind is left unchecked here, because the text can mislead: the dotted folder and the
    // file without a dot are settled only by the disk, below.
    QVERIFY(classified.isLocal());
    QCOMPARE(classified.localPath, path);
    // The added quotes show that an address of raw bytes is unwrapped like any typed text.
    const platform::ClassifiedAddress located = platform::locateAddress(QLatin1Char('"') + address + QLatin1Char('"'));
    QCOMPARE(int(located.kind), int(kind));
    QCOMPARE(located.localPath, path);
    QCOMPARE(located.isRaw(), !platform::isUtf8(path));
    QCOMPARE(located.exactText(), platform::exactLocalText(path));
    QCOMPARE(platform::localEntry(located.localPath),
             kind == AddressKind::Folder ? platform::LocalEntry::Folder : platform::LocalEntry::File);

    // Gone: the kind the text suggests, still by its bytes.
    const QByteArray missing = path + "-gone";
    const platform::ClassifiedAddress gone = platform::locateAddress(platform::fileAddressOfBytes(missing));
    QCOMPARE(gone.localPath, missing);
    QCOMPARE(platform::localEntry(missing), platform::LocalEntry::Missing);
}

// A path that needs no change comes back as the given text itself, not as
// a copy (a long queue's addresses share their texts).
void AddressTest::plainPathIsTheGivenText()
{
    const QString path = QStringLiteral("/music/Artist/Album/01 - Track.flac");
    const auto result = platform::classifyAddress(path);
    QCOMPARE(result.path, path);
    // Equal pointers mean that both strings share one buffer. constData() never detaches, so the
    // check itself makes no copy.
    QCOMPARE(result.path.constData(), path.constData());
    // One that is trimmed or has back-slashes is a text of its own.
    QCOMPARE(platform::classifyAddress(QStringLiteral(" ") + path).path, path);
}

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AddressTest)
#include "tst_address.moc"
