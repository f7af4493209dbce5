// The rows a scan stores, compared with rows kept as test data: a scan of the
// same small library must keep writing exactly these tracks, names, hashes
// and covers, whatever is done to make it faster.
//
// Setting SONARELL_WRITE_SCAN_ROWS=<file> writes the rows of this build to
// that file instead of comparing them.

#include "medialibrary/library/tests/tag_reading_library.h"
#include "tags/tag_writer.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <utime.h>

using namespace medialibrary;
using medialibrary::testing::TagReadingLibrary;

namespace {

// Copies a fixture into the tree, replacing whatever is at the target.
void put(const QString &fixture, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy refuses to write over an existing file, so an old target has to go first.
    QFile::remove(target);
    if (!QFile::copy(testsupport::fixture(fixture), target))
        qFatal("cannot copy %s to %s", qPrintable(fixture), qPrintable(target));
    // QFile::copy also copies the permissions, and a read-only fixture would give a copy that
    // setTags() could not save to.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void writeFile(const QString &target, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(target));
}

// Sets tag properties of a file (an empty list removes the key).
QCoro::Task<> retag(QString path, QList<QPair<QString, QStringList>> properties)
{
    tags::TagWriter writer(path);
    for (const auto &[key, values] : properties)
        co_await writer.setProperty(key, values);
    co_await writer.save();
    co_await writer.dispose();
}

void setTags(const QString &path, const QList<QPair<QString, QStringList>> &properties)
{
    // Returns only when retag() has ended: makeMusic() sets the modification times afterwards, and
    // a late save would change them again.
    auto task = retag(path, properties);
    testsupport::waitFor(task);
}

// The music tree: every fixture as generated, copies with tags that exercise
// splitting, cutting, case folding and dates, files without readable tags.
QStringList makeMusic(const QString &root)
{
    const QStringList fixtures = testsupport::audioFixtureNames();
    for (const QString &name : fixtures)
        put(name, root + QStringLiteral("/plain/") + name);

    const QString longTitle = QString(300, QLatin1Char('t'));
    // A surrogate pair at the 256th and 257th code units: the cut drops it.
    const QString splitPair = QString(255, QLatin1Char('s')) + QString::fromUtf8("\xF0\x9D\x84\x9E") + QStringLiteral(" end");
    put(QStringLiteral("tone.mp3"), root + QStringLiteral("/tagged/exempt.mp3"));
    // The one ARTIST value holds a slash inside a name, a semicolon, and a spaced slash between
    // two names that differ only in case. GENRE uses a bar and a backslash, and TRACKNUMBER
    // carries a total after its slash.
    setTags(root + QStringLiteral("/tagged/exempt.mp3"),
            {{QStringLiteral("TITLE"), {longTitle}},
             {QStringLiteral("ARTIST"), {QStringLiteral("AC/DC; Kestrel / KESTREL")}},
             {QStringLiteral("ALBUMARTIST"), {}},
             {QStringLiteral("GENRE"), {QStringLiteral("Rock|Pop\\Jazz")}},
             {QStringLiteral("DATE"), {QStringLiteral("2010-05-01")}},
             {QStringLiteral("TRACKNUMBER"), {QStringLiteral("5/10")}},
             {QStringLiteral("DISCNUMBER"), {QStringLiteral(" 2 ")}}});
    put(QStringLiteral("tone.flac"), root + QStringLiteral("/tagged/unicode.flac"));
    // The ALBUM literal is in two pieces because a hex escape takes every hex digit that follows
    // it: written as one, \x9C would swallow the b and e of "ber". Unlike exempt.mp3, where one
    // value holds the separators, this file gives several values for one key.
    setTags(root + QStringLiteral("/tagged/unicode.flac"),
            {{QStringLiteral("TITLE"), {splitPair}},
             {QStringLiteral("ALBUM"), {QString::fromUtf8("\xC3\x9C" "ber Alles \xE2\x80\x94 Live")}},
             {QStringLiteral("ARTIST"), {QStringLiteral("Earth, Wind & Fire"), QStringLiteral("Solo Act")}},
             {QStringLiteral("ALBUMARTIST"), {QStringLiteral("Earth, Wind & Fire")}},
             {QStringLiteral("DATE"), {QStringLiteral("20091231")}},
             {QStringLiteral("TRACKNUMBER"), {QStringLiteral("7")}},
             {QStringLiteral("GENRE"), {QStringLiteral("Funk"), QStringLiteral("FUNK"), QStringLiteral("Soul")}},
             {QStringLiteral("LYRICS"), {QString::fromUtf8("line one\nline two \xE2\x99\xAA")}}});
    put(QStringLiteral("tone.ogg"), root + QStringLiteral("/tagged/dates.ogg"));
    setTags(root + QStringLiteral("/tagged/dates.ogg"),
            {{QStringLiteral("TITLE"), {QStringLiteral("First"), QStringLiteral("Second")}},
             {QStringLiteral("ARTISTS"), {QStringLiteral("Tyler, The Creator"), QStringLiteral("Guest")}},
             {QStringLiteral("ARTIST"), {QStringLiteral("Ignored Artist")}},
             {QStringLiteral("DATE"), {QStringLiteral("1999"), QStringLiteral("2004/03/02")}},
             {QStringLiteral("TRACKNUMBER"), {QStringLiteral("x/12")}}});
    put(QStringLiteral("tone.m4a"), root + QStringLiteral("/tagged/bare.m4a"));
    // Each empty list removes its key, which leaves a file without any of these nine tags.
    setTags(root + QStringLiteral("/tagged/bare.m4a"),
            {{QStringLiteral("TITLE"), {}},
             {QStringLiteral("ARTIST"), {}},
             {QStringLiteral("ALBUM"), {}},
             {QStringLiteral("ALBUMARTIST"), {}},
             {QStringLiteral("GENRE"), {}},
             {QStringLiteral("DATE"), {}},
             {QStringLiteral("TRACKNUMBER"), {}},
             {QStringLiteral("DISCNUMBER"), {}},
             {QStringLiteral("LYRICS"), {}}});

    // No point in the name: its own extension.
    put(QStringLiteral("tone.mp3"), root + QStringLiteral("/odd/MP3"));
    // Not audio at all, but with supported extensions.
    writeFile(root + QStringLiteral("/odd/garbage.flac"), QByteArray(4096, '\x5a'));
    // The playlist is expected as a row of its own: the test allows for one file not taken,
    // notes.txt, so this one and garbage.flac must both be stored.
    writeFile(root + QStringLiteral("/odd/list.m3u"), "#EXTM3U\n../plain/tone.mp3\n");
    writeFile(root + QStringLiteral("/odd/notes.txt"), "not taken");
    writeFile(root + QString::fromUtf8("/odd/deeper/still/Caf\xC3\xA9 \xE2\x80\x93 song.opus"),
              QByteArray("OggS") + QByteArray(64, '\0'));

    // Fixed modification times, so that the stored time stamps are too.
    QStringList files;
    QDir::Filters filter = QDir::Files;
    // A std::function and not auto, because the lambda calls itself through the captured
    // reference. The files of a folder come before those of its subfolders, each group sorted by
    // name, so the index of a file, and with it its time, is the same on each run.
    std::function<void(const QString &)> walk = [&](const QString &folder) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(filter, QDir::Name))
            files << dir.filePath(name);
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            walk(dir.filePath(name));
    };
    // Runs after the last write to the tree, because writing or retagging a file would set its
    // modification time to now.
    walk(root);
    for (qsizetype i = 0; i < files.size(); ++i) {
        utimbuf times{};
        // One day apart plus up to six hours, so no two files share a time. File 8, for example,
        // gets 1,600,000,000 + 691,200 + 3,600 = 1,600,694,800. A file added to the tree shifts
        // the times of those after it, and the stored rows with them.
        times.actime = times.modtime = 1'600'000'000 + 86'400 * i + 3'600 * (i % 7);
        ::utime(QFile::encodeName(files.at(i)).constData(), &times);
    }
    return files;
}

// An integer 5 and the text "5" come out alike here, as do a real NULL and the text "NULL". The
// tracks query therefore also asks for typeof() of two columns.
QString columnText(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(statement, column));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    }
}

// Every row of the query as a JSON array on a line, the music root written
// as "<music>".
QStringList rows(sqlite3 *db, const char *query, const QString &root)
{
    QStringList lines;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK)
        qFatal("cannot prepare %s: %s", query, sqlite3_errmsg(db));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // JSON escapes line breaks, so lyrics with a line feed stay on one line, and the kept rows
        // can be split at line feeds when they are read back.
        QJsonArray row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            QString text = columnText(statement, c);
            // The temporary folder has another name on each run; without this replacement no
            // address could match the kept rows. Only text at the start of a value is replaced.
            if (text.startsWith(root))
                text = QStringLiteral("<music>") + text.mid(root.size());
            row.append(text);
        }
        lines << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
    }
    sqlite3_finalize(statement);
    return lines;
}

// Collects the result of a finished scan under four headings. Cover contents are not compared,
// only whether a file is there and whether it is empty.
QStringList storedRows(const QString &database, const QString &root, const QString &covers)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(database));
    QStringList lines;
    lines << QStringLiteral("# tracks");
    // Ordering by uri makes the result independent of the order in which the readers finished. The
    // addresses share one root, so its changing name does not alter the order.
    lines << rows(db, "SELECT uri, title, album, album_artist, disc_number, track_number, album_length, year, lyrics, "
                      "duration, bitrate, timestamp, hash, typeof(timestamp), typeof(hash) FROM tracks ORDER BY uri",
                  root);
    lines << QStringLiteral("# artists");
    // The rowid as second key keeps the artists of one track in row order, so that artists stored
    // in another order show up as a difference.
    lines << rows(db, "SELECT uri, artist FROM artists ORDER BY uri, rowid", root);
    lines << QStringLiteral("# genres");
    lines << rows(db, "SELECT uri, genre FROM genres ORDER BY uri, rowid", root);
    lines << QStringLiteral("# covers");
    // The cached cover of each stored track: the MD5 of its address names it.
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT uri FROM tracks ORDER BY uri", -1, &statement, nullptr);
    QStringList named;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString uri = columnText(statement, 0);
        // The hash is taken over the full address with the temporary root, so cover names differ
        // from run to run. The line added below therefore gives the address and not the file name.
        const QString name =
            QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) + ".JPG";
        const QFileInfo cover(QDir(covers).filePath(name));
        if (cover.isFile()) {
            named << name;
            lines << QStringLiteral("<music>") + uri.mid(root.size()) + QStringLiteral(" has a cover of ")
                         + QString::number(cover.size() > 0 ? 1 : 0) + QStringLiteral(" non-empty file");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // No cover file that belongs to no track.
    for (const QString &name : QDir(covers).entryList(QDir::Files, QDir::Name)) {
        if (!named.contains(name))
            lines << QStringLiteral("stray cover file ") + name;
    }
    return lines;
}

} // namespace

class TestScanRows : public QObject
{
    Q_OBJECT

private slots:
    void scanStoresTheKnownRows_data()
    {
        // Both cases are compared with the same kept rows, so four readers must give exactly what
        // one gives.
        QTest::addColumn<int>("readers");
        QTest::newRow("one reader") << 1;
        QTest::newRow("four readers") << 4;
    }

    void scanStoresTheKnownRows()
    {
        QFETCH(int, readers);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("music"));
        const QStringList files = makeMusic(root);
        // makeMusic() adds nine files of its own, so this fails unless at least two fixtures were
        // copied as well.
        QVERIFY(files.size() > 10);

        FileSystemMediaLibraryOptions options;
        options.cache = dir.filePath(QStringLiteral("config"));
        options.directories = {root};
        {
            // The block ends the library's life, after dispose(), before storedRows() opens the
            // database file.
            TagReadingLibrary library(options, readers);
            testsupport::waitFor(library.refresh());
            QVERIFY(library.waitForScan());
            // A rescan without changes writes nothing new.
            testsupport::waitFor(library.refresh());
            QVERIFY(library.waitForScan());
            QCOMPARE(library.tracks().size(), files.size() - 1); // notes.txt is not taken
            testsupport::waitFor(library.dispose());
        }

        const QStringList actual = storedRows(QDir(options.cache).filePath(QStringLiteral("MediaLibrary.DB")), root,
                                              QDir(options.cache).filePath(QStringLiteral("Covers")));
        const QString output = qEnvironmentVariable("SONARELL_WRITE_SCAN_ROWS");
        // Both data rows write to the same path and truncate it, so after a full run the file
        // holds the rows of the case with four readers.
        if (!output.isEmpty()) {
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            QSKIP("rows written, nothing compared");
        }

        QFile expectedFile(QFINDTESTDATA("data/scan_rows.txt"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        const QStringList expected = QString::fromUtf8(expectedFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Row by row, so that a difference names its row.
        for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        // Reached only when the common rows agree; it catches rows missing from the end or added
        // there.
        QCOMPARE(actual.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(TestScanRows)
#include "tst_scan_rows.moc"
