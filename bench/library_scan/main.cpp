// Library scan benchmark: scans generated libraries of 10,000 and 50,000
// files, each from an empty database (files per second beside a plain
// in-process TagLib loop over the same files with as many threads as tag
// readers, the main thread's load, peak resident memory, the longest stall of
// the event loop), rescans each without changes, then loads 100,000 stored
// tracks (time, longest stall, resident memory once idle) and measures
// search and look-up latency over them. Each figure is printed beside its
// target.
//
// With --window N[,N...] it first scans N files the way a user meets it: the
// program itself starts over an empty library whose music folder holds the
// files, and the benchmark reads one of its D-Bus properties every 50 ms
// during the whole scan while the program's probe reports the pauses of its
// event loop and its frames (target: every answer within 50 ms). That part
// needs a display (xvfb-run -a -s "-screen 0 1280x800x24", QT_QPA_PLATFORM=xcb)
// and a session bus of its own (dbus-run-session).
//
// "--files 0 --tracks 0" runs the window part alone.
//
// --rounds N scans each library N times from an empty database, each time
// after the plain loop (interleaved, so that both meet the same load), and
// prints the medians.
//
//   bench_library_scan [--files N[,N...]] [--rounds N] [--tracks N] [--fixtures DIR] [--work DIR] [--plain no]
//                      [--window N[,N...]] [--runs N]

#include "bench/common/program_run.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "tags/helper/pictures.h"
#include "platform/local_time.h"

#include <QCoreApplication>
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <atomic>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

using namespace medialibrary;
using medialibrary::testing::TagReadingLibrary;

namespace {

// Measures the longest gap between ticks of a 1 ms timer on the event loop,
// and how long the thread ran during that gap: a gap the thread spent
// working is the program's, one it spent waiting for a processor is the
// machine's load.
class StallMeter : public QObject
{
public:
    // allocating: each tick also allocates and frees a few hundred blocks of
    // mixed sizes, as a frame of the window does, so that the thread needs
    // its malloc arena's lock as the window's thread does.
    explicit StallMeter(bool allocating = false)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, allocating] {
            if (allocating) {
                std::vector<void *> blocks;
                blocks.reserve(300);
                for (int i = 0; i < 300; ++i)
                    blocks.push_back(std::malloc(size_t(16 + (i * 7919) % 4000)));
                for (void *block : blocks)
                    std::free(block);
            }
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 ran = threadCpuNs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestRan = ran - m_lastRan;
            }
            m_last = now;
            m_lastRan = ran;
        });
    }
    void start()
    {
        m_longest = 0;
        m_longestRan = 0;
        m_clock.start();
        m_last = 0;
        m_lastRan = threadCpuNs();
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }
    // How long the thread ran during the longest gap.
    double longestRanMs() const { return double(m_longestRan) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastRan = 0;
    qint64 m_longestRan = 0;
};

// Peak resident memory of this process (the tag helpers are not counted).
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory of this process now (the tag helpers are not counted).
double rssMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// What a helper read does, in process: open, property map, the first picture
// written to a cover file; threads share the files. Files per second.
double plainLoop(const QStringList &files, const QString &coverDir, int threads)
{
    std::atomic<qsizetype> next{0};
    std::atomic<std::size_t> properties{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < files.size(); i = next++) {
                const QByteArray path = QFile::encodeName(files.at(i));
                TagLib::FileRef ref(path.constData(), false);
                if (ref.isNull())
                    continue;
                properties += ref.file()->properties().size();
                if (const auto picture = tags::helper::firstPicture(ref.file())) {
                    const QString cover = QStringLiteral("%1/%2.JPG").arg(coverDir).arg(i);
                    tags::helper::writeFileSafely(QFile::encodeName(cover).toStdString(), picture->data);
                }
            }
        });
    }
    for (auto &worker : workers)
        worker.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (properties == 0)
        std::fprintf(stderr, "the plain loop read no properties\n");
    return files.size() / seconds;
}

// Waits in a blocking event loop, as the application's main thread does
// (processEvents() with a time limit never sleeps: it would spin the loop and
// count that as the scan's load).
void waitForScan(TagReadingLibrary &library)
{
    if (!library.scanning())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!library.scanning())
            loop.quit();
    });
    check.start(2);
    loop.exec();
}

// Hard links of the fixtures under a tree of folders: distinct files for the
// library, no disk space for the copies.
QStringList makeLibrary(const QString &fixtures, const QString &root, int count)
{
    const QStringList names{"tone.flac", "tone.mp3", "tone.m4a", "tone.ogg", "tone.opus", "tone.wav"};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = names.at(i % names.size());
        const QString folder = QStringLiteral("%1/artist %2/album %3").arg(root).arg(i / 500).arg(i / 25);
        QDir().mkpath(folder);
        const QString target = QStringLiteral("%1/%2 %3").arg(folder).arg(i, 5, 10, QLatin1Char('0')).arg(name);
        if (::link(QFile::encodeName(QDir(fixtures).filePath(name)).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(QDir(fixtures).filePath(name), target))
            qFatal("cannot create %s", qPrintable(target));
        files << target;
    }
    return files;
}

// Copies of the fixtures, each with tags of its own (12 tracks an album, 10
// albums an artist, 20 genres): a library that fills the albums grid, as a
// real one does. The files that carry a cover keep it.
QStringList makeTaggedLibrary(const QString &fixtures, const QString &root, int count)
{
    const QStringList names{"tone.flac", "tone.mp3", "tone.m4a", "tone.ogg", "tone.opus"};
    static const QStringList genres{"Rock", "Jazz", "Ambient", "Folk", "Blues", "Soul", "Funk", "Pop", "Metal", "Punk",
                                    "Dub", "House", "Techno", "Swing", "Gospel", "Opera", "Drill", "Grime", "Salsa",
                                    "Tango"};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = names.at(i % names.size());
        const int album = i / 12;
        const int artist = album / 10;
        const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(artist).arg(album);
        QDir().mkpath(folder);
        const QString target = QStringLiteral("%1/%2 %3").arg(folder).arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(name);
        if (!QFile::copy(QDir(fixtures).filePath(name), target))
            qFatal("cannot create %s", qPrintable(target));
        const QByteArray path = QFile::encodeName(target);
        TagLib::FileRef ref(path.constData(), false);
        if (ref.isNull())
            qFatal("cannot tag %s", qPrintable(target));
        TagLib::PropertyMap properties = ref.file()->properties();
        auto set = [&properties](const char *key, const QString &value) {
            properties.replace(key, TagLib::StringList(TagLib::String(value.toStdString(), TagLib::String::UTF8)));
        };
        set("TITLE", QStringLiteral("Track %1 of album %2").arg(i % 12 + 1).arg(album));
        set("ALBUM", QStringLiteral("Album %1").arg(album));
        set("ARTIST", QStringLiteral("Artist %1").arg(artist));
        set("ALBUMARTIST", QStringLiteral("Artist %1").arg(artist));
        set("GENRE", genres.at(album % genres.size()));
        set("DATE", QString::number(1960 + album % 60));
        set("TRACKNUMBER", QString::number(i % 12 + 1));
        set("DISCNUMBER", QStringLiteral("1"));
        ref.file()->setProperties(properties);
        if (!ref.save())
            qFatal("cannot save the tags of %s", qPrintable(target));
        files << target;
    }
    return files;
}

QList<Track> syntheticTracks(int count)
{
    static const QStringList words{"love", "night", "river", "dance", "blue", "fire", "golden", "road", "heart",
                                   "summer", "rain", "city", "dream", "shadow", "light", "ocean", "storm", "echo"};
    QList<Track> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i) {
        Track::Fields f;
        f.uri = QStringLiteral("/music/%1/%2/%3.flac").arg(i / 1000).arg(i / 10).arg(i);
        f.title = QStringLiteral("%1 %2 %3").arg(words.at(i % words.size()), words.at((i / 7) % words.size())).arg(i);
        f.album = QStringLiteral("%1 album %2").arg(words.at((i / 10) % words.size())).arg(i / 10);
        f.albumArtist = QStringLiteral("Artist %1").arg(i / 100);
        f.trackNumber = i % 10 + 1;
        f.year = 1960 + i % 60;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1'500'000'000 + i);
        f.artists = {QStringLiteral("Artist %1").arg(i / 100)};
        f.genres = {words.at(i % 5)};
        tracks.append(Track(std::move(f)));
    }
    return tracks;
}

// The first scan of a library of the given files in the program's window:
// the program starts over an empty database with the files' folder as its
// music folder. Prints the scan's time, the D-Bus answers and the event
// loop's pauses during it, and the program's peak and idle memory.
void windowScan(const QString &music, const QString &scratch, int files, int round)
{
    QTemporaryDir dir(scratch + QStringLiteral("/window-XXXXXX"));
    for (const char *folder : {"home", "config", "runtime"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_MUSIC_DIR"), music);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("SONARELL_CACHE_DIRECTORY"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("SONARELL_MPV_AO"), QStringLiteral("null"));
    // The scan ends, then a few quiet seconds (what the views do with the
    // last lists, the memory given back).
    const benchsupport::ProgramRun run = benchsupport::runProgram(
        benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), environment,
        [files](const benchsupport::ProgramRun &r, qint64) { return r.scanEndMs >= 0 && r.scannedTracks >= files; },
        3000, 600000);
    if (run.firstFrameMs < 0 || run.scanEndMs < 0) {
        std::printf("window scan of %d files, round %d: the program did not %s\n", files, round,
                    run.firstFrameMs < 0 ? "show its first frame" : "finish the scan in time");
        return;
    }
    const qint64 start = std::max<qint64>(run.scanStartMs, 0);
    const QList<double> during = run.pingsBetween(start, run.scanEndMs + 1000);
    const QList<double> early = run.pingsBetween(start, start + 2000);
    const QList<double> late = run.pingsBetween(start + 2000, run.scanEndMs + 1000);
    const QList<double> all = run.pingsBetween(0, std::numeric_limits<qint64>::max());
    const QList<double> afterFrame = run.pingsBetween(run.firstFrameMs, std::numeric_limits<qint64>::max());
    std::printf("window scan of %d files, round %d: first frame at %lld ms, scan from %lld to %lld ms (%.2f s, %lld "
                "tracks); peak VmRSS %.1f MiB, idle after it %.1f MiB (Pss %.1f MiB)\n",
                files, round, run.firstFrameMs, run.scanStartMs, run.scanEndMs, (run.scanEndMs - start) / 1000.0,
                run.scannedTracks, run.peakRssKiB / 1024.0, run.idleRssKiB / 1024.0, run.idlePssKiB / 1024.0);
    std::printf("  D-Bus answers during the scan: %lld, median %.1f ms, slowest %.1f ms (target within 50 ms: %s), "
                "%d over 50 ms; first 2 s of the scan slowest %.1f ms, later %.1f ms; after the first frame slowest "
                "%.1f ms; from the first answer on slowest %.1f ms\n",
                qlonglong(during.size()), benchsupport::medianOf(during), benchsupport::maxOf(during),
                verdict(!during.isEmpty() && benchsupport::maxOf(during) <= 50), benchsupport::countOver(during, 50),
                benchsupport::maxOf(early), benchsupport::maxOf(late), benchsupport::maxOf(afterFrame),
                benchsupport::maxOf(all));
    QStringList pauses;
    for (const benchsupport::Stall &stall : run.stalls)
        pauses << QStringLiteral("%1 ms (busy %2) at %3").arg(stall.ms, 0, 'f', 0).arg(stall.busyMs, 0, 'f', 0).arg(stall.endMs);
    std::printf("  event-loop pauses of 30 ms or more (how long its thread ran in it; ending at ms since the program's "
                "start): %s; longest frame %.1f ms\n",
                pauses.isEmpty() ? "none" : qPrintable(pauses.join(QStringLiteral(", "))), run.longestFrameMs);
}

int readers()
{
    const int processors = QThread::idealThreadCount();
    return processors < 1 ? 2 : std::max(1, std::clamp(processors, 1, 8) / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // The malloc arenas the program sets (SONARELL_BENCH_ARENAS=N, before any
    // thread starts), to compare settings.
    if (const int arenas = qEnvironmentVariableIntValue("SONARELL_BENCH_ARENAS"); arenas > 0)
        ::mallopt(M_ARENA_MAX, arenas);
    // As the program does.
    platform::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QList<int> fileCounts{10000, 50000};
    int trackCount = 100000;
    QString fixtures = qEnvironmentVariable("SONARELL_TEST_FIXTURES");
    QString work;
    bool plainToo = true;
    QList<int> windowCounts;
    int windowRuns = 3;
    int scanRounds = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--files")) {
            fileCounts.clear();
            // "--files 0" leaves the scans out.
            for (const QString &count : args.at(i + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (count.toInt() > 0)
                    fileCounts << count.toInt();
        }
        else if (args.at(i) == QLatin1String("--tracks"))
            trackCount = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--fixtures"))
            fixtures = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--work"))
            work = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--plain"))
            plainToo = args.at(i + 1) != QLatin1String("no");
        else if (args.at(i) == QLatin1String("--window")) {
            for (const QString &count : args.at(i + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                windowCounts << count.toInt();
        } else if (args.at(i) == QLatin1String("--runs"))
            windowRuns = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--rounds"))
            scanRounds = std::max(1, args.at(i + 1).toInt());
    }
    if (fixtures.isEmpty() || !QFile::exists(QDir(fixtures).filePath("tone.flac"))) {
        std::fprintf(stderr, "fixtures not found: pass --fixtures DIR (made by testing/make-fixtures.sh)\n");
        return 2;
    }
    QTemporaryDir scratch(work.isEmpty() ? QDir::tempPath() + "/library-scan-XXXXXX" : work + "/library-scan-XXXXXX");
    QElapsedTimer clock;
    const int poolSize = readers();
    struct Rate
    {
        int files;
        double scan;
        double plain;
    };
    QList<Rate> rates;
    std::printf("tag readers: %d (processors: %d)\n", poolSize, QThread::idealThreadCount());

    for (const int fileCount : std::as_const(windowCounts)) {
        // With --work the tagged files stay there for the next run.
        const QString music = work.isEmpty() ? scratch.filePath(QStringLiteral("window-music-%1").arg(fileCount))
                                             : QDir(work).filePath(QStringLiteral("window-music-%1").arg(fileCount));
        if (!QFile::exists(music + QStringLiteral("/done"))) {
            clock.start();
            QDir(music).removeRecursively();
            makeTaggedLibrary(fixtures, music, fileCount);
            QFile mark(music + QStringLiteral("/done"));
            mark.open(QIODevice::WriteOnly);
            std::printf("generated %d tagged files in %.1f s\n", fileCount, clock.elapsed() / 1000.0);
        }
        for (int round = 1; round <= windowRuns; ++round) {
            // Each program of SONARELL_BENCH_PROGRAMS (comma-separated) in
            // turn, to compare builds.
            const QStringList programs = qEnvironmentVariable("SONARELL_BENCH_PROGRAMS").split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (programs.isEmpty()) {
                windowScan(music, scratch.path(), fileCount, round);
                continue;
            }
            for (const QString &program : programs) {
                std::printf("program %s:\n", qPrintable(program));
                qputenv("SONARELL_BENCH_PROGRAM", program.toLocal8Bit());
                windowScan(music, scratch.path(), fileCount, round);
            }
        }
        if (work.isEmpty())
            QDir(music).removeRecursively();
    }

    for (const int fileCount : std::as_const(fileCounts)) {
        const QString music = scratch.filePath(QStringLiteral("music-%1").arg(fileCount));
        clock.start();
        const QStringList files = makeLibrary(fixtures, music, fileCount);
        std::printf("generated %d files in %.1f s\n", int(files.size()), clock.elapsed() / 1000.0);

        // 1. Scan from an empty database, --rounds times, each round the
        // plain loop first and then the scan, so that both meet the same
        // load; the medians follow the rounds. The last round's library is
        // rescanned below.
        struct Round
        {
            double plain = 0;
            double seconds = 0;
            double stall = 0;
            double peak = 0;
        };
        QList<Round> done;
        std::unique_ptr<TagReadingLibrary> library;
        for (int round = 1; round <= scanRounds; ++round) {
            Round r;
            FileSystemMediaLibraryOptions options;
            options.cache = scratch.filePath(QStringLiteral("config-%1-%2").arg(fileCount).arg(round));
            options.directories = {music};
            // The same reads in process first (this also warms the page
            // cache for both).
            if (plainToo) {
                const QString coverDir = scratch.filePath(QStringLiteral("plain-covers-%1").arg(fileCount));
                QDir().mkpath(coverDir);
                r.plain = plainLoop(files, coverDir, poolSize);
                QDir(coverDir).removeRecursively();
            }
            if (library) {
                testsupport::waitFor(library->dispose());
                library.reset();
                QDir(scratch.filePath(QStringLiteral("config-%1-%2").arg(fileCount).arg(round - 1))).removeRecursively();
            }
            ::malloc_trim(0);
            library = std::make_unique<TagReadingLibrary>(options, poolSize);
            StallMeter stall;
            const long rssBefore = peakRssKiB();
            const double cpuBefore = threadCpuSeconds();
            stall.start();
            clock.restart();
            testsupport::waitFor(library->refresh());
            waitForScan(*library);
            r.seconds = clock.elapsed() / 1000.0;
            r.stall = stall.stopMs();
            r.peak = peakRssKiB() / 1024.0;
            const double mainLoad = (threadCpuSeconds() - cpuBefore) / r.seconds;
            std::printf("scan of %d files (%d tag readers)%s: %.2f s, %.0f files/s, %d tracks stored; main thread %.0f%% "
                        "busy\n",
                        int(files.size()), poolSize,
                        scanRounds > 1 ? qPrintable(QStringLiteral(", round %1").arg(round)) : "", r.seconds,
                        files.size() / r.seconds, int(library->tracks().size()), mainLoad * 100);
            if (plainToo) {
                const double ratio = files.size() / r.seconds / r.plain;
                std::printf("  plain TagLib loop, %d thread%s: %.0f files/s; scan at %.2f of it (target at least 0.50: "
                            "%s)\n",
                            poolSize, poolSize == 1 ? "" : "s", r.plain, ratio, verdict(ratio >= 0.5));
            }
            std::printf("  peak RSS: %.1f MiB (before the scan %.1f MiB)\n", r.peak, rssBefore / 1024.0);
            std::printf("  longest event-loop stall during the scan: %.1f ms, the thread ran %.1f ms of it (target under "
                        "50 ms: %s)\n",
                        r.stall, stall.longestRanMs(), verdict(r.stall < 50));
            done.append(r);
        }
        QList<double> seconds, ratios, stalls;
        double peak = 0;
        for (const Round &r : std::as_const(done)) {
            seconds << r.seconds;
            if (plainToo)
                ratios << files.size() / r.seconds / r.plain;
            stalls << r.stall;
            peak = std::max(peak, r.peak);
        }
        const double medianSeconds = benchsupport::medianOf(seconds);
        if (scanRounds > 1) {
            std::printf("median of %d interleaved rounds, %d files: scan %.2f s (%.2f-%.2f)", scanRounds,
                        int(files.size()), medianSeconds, *std::min_element(seconds.cbegin(), seconds.cend()),
                        *std::max_element(seconds.cbegin(), seconds.cend()));
            if (plainToo)
                std::printf(", at %.2f of the plain loop (%.2f-%.2f; target at least 0.50: %s)",
                            benchsupport::medianOf(ratios), *std::min_element(ratios.cbegin(), ratios.cend()),
                            *std::max_element(ratios.cbegin(), ratios.cend()),
                            verdict(benchsupport::medianOf(ratios) >= 0.5));
            std::printf("; longest stall median %.1f ms, worst %.1f ms (target under 50 ms: %s); highest peak RSS "
                        "%.1f MiB\n",
                        benchsupport::medianOf(stalls), *std::max_element(stalls.cbegin(), stalls.cend()),
                        verdict(*std::max_element(stalls.cbegin(), stalls.cend()) < 50), peak);
        }
        QList<double> plains;
        for (const Round &r : std::as_const(done))
            plains << r.plain;
        rates.append({int(files.size()), files.size() / medianSeconds, benchsupport::medianOf(plains)});

        // 2. Rescan without changes.
        StallMeter stall;
        stall.start();
        clock.restart();
        testsupport::waitFor(library->refresh());
        waitForScan(*library);
        const double rescan = clock.elapsed() / 1000.0;
        std::printf("no-change rescan of %d files: %.3f s (target under 0.8 s at 50,000 files: %s; longest stall %.1f ms), "
                    "%d files read again\n",
                    int(files.size()), rescan, fileCount >= 50000 ? verdict(rescan < 0.8) : "-", stall.stopMs(),
                    int(library->parsed.size() - files.size()));
        testsupport::waitFor(library->dispose());
    }
    for (const Rate &rate : std::as_const(rates)) {
        std::printf("scan rate with %6d files: %.0f files/s, plain loop %.0f files/s\n", rate.files, rate.scan,
                    rate.plain);
    }

    // 3. Search and look-ups over many stored tracks ("--tracks 0" leaves
    // them out).
    if (trackCount > 0) {
        ::malloc_trim(0);
        const double rssEmpty = rssMiB();
        FileSystemMediaLibraryOptions options;
        options.cache = scratch.filePath("big");
        QDir().mkpath(options.cache);
        TagReadingLibrary library(options, 1);
        clock.restart();
        testsupport::waitFor(library.database().insertTracks(syntheticTracks(trackCount)));
        std::printf("stored %d synthetic tracks in %.1f s\n", trackCount, clock.elapsed() / 1000.0);
        // A library as at start-up: a new instance loads what is stored.
        testsupport::waitFor(library.dispose());
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // What storing them left behind is not the load's.
        ::malloc_trim(0);
        const double rssBeforeLoad = rssMiB();
        TagReadingLibrary loaded(options, 1);
        StallMeter stall;
        stall.start();
        const double cpuBeforeLoad = processCpuSeconds();
        clock.restart();
        testsupport::waitFor(loaded.populate());
        const double loadSeconds = clock.elapsed() / 1000.0;
        const double loadCpu = processCpuSeconds() - cpuBeforeLoad;
        const double loadStall = stall.stopMs();
        std::printf("load of %d stored tracks: %.3f s (target under 0.4 s: %s); longest stall %.1f ms (target under 16 ms: %s); "
                    "%d albums, %d artists, %d genres\n",
                    int(loaded.tracks().size()), loadSeconds, verdict(loadSeconds < 0.4), loadStall,
                    verdict(loadStall < 16), int(loaded.albums().size()), int(loaded.artists().size()),
                    int(loaded.genres().size()));
        std::printf("  processor time of the load, all threads: %.3f s\n", loadCpu);
        // Idle: freed memory of the load's workers settles first.
        {
            QEventLoop idle;
            QTimer::singleShot(2000, &idle, &QEventLoop::quit);
            idle.exec();
        }
        // What the library holds, as the program would: not trimmed here.
        const double rssLoaded = rssMiB();
        // A reload after a write (as at the end of a scan): the lists are
        // read and built again on workers, the old ones freed there, and the
        // freed memory given back a second later, while the event loop's
        // thread allocates as the window's does.
        {
            const QList<Track> one = syntheticTracks(1);
            testsupport::waitFor(loaded.database().insertTrack(one.first()));
            StallMeter giving(true);
            giving.start();
            const double rssBeforeReload = rssMiB();
            testsupport::waitFor(loaded.populate());
            const double afterReload = giving.stopMs();
            double peakAfter = rssMiB();
            giving.start();
            QEventLoop settle;
            QTimer sample;
            QObject::connect(&sample, &QTimer::timeout, &settle, [&peakAfter] { peakAfter = std::max(peakAfter, rssMiB()); });
            sample.start(50);
            QTimer::singleShot(3000, &settle, &QEventLoop::quit);
            settle.exec();
            const double givingBack = giving.stopMs();
            std::printf("reload of %d tracks after a write: longest stall of an allocating event loop during the reload "
                        "%.1f ms, in the 3 s after it (the freed memory given back) %.1f ms, the thread ran %.1f ms of "
                        "it (target under 50 ms: %s); resident %.1f MiB before the reload, %.1f MiB at most after, "
                        "%.1f MiB 3 s later (malloc arenas: %s)\n",
                        int(loaded.tracks().size()), afterReload, givingBack, giving.longestRanMs(),
                        verdict(givingBack < 50), rssBeforeReload, peakAfter, rssMiB(),
                        qEnvironmentVariableIsSet("SONARELL_BENCH_ARENAS")
                            ? qPrintable(qEnvironmentVariable("SONARELL_BENCH_ARENAS"))
                            : "glibc's default");
        }
        std::printf("resident memory, idle with %d tracks loaded: %.1f MiB, %.1f MiB more than before the library was made "
                    "(target under 150 MB: %s); %.1f MiB more than before the load\n",
                    int(loaded.tracks().size()), rssLoaded, rssLoaded - rssEmpty,
                    verdict((rssLoaded - rssEmpty) * 1024 * 1024 < 150e6), rssLoaded - rssBeforeLoad);
        ::malloc_trim(0);
        std::printf("  after one more trim by the benchmark: %.1f MiB (what the library left unreturned)\n", rssMiB());

        const QStringList queries{"l", "lo", "lov", "love", "night 7", "zzz", "ARTIST 9"};
        for (const std::optional<qsizetype> limit : {std::optional<qsizetype>(20), std::optional<qsizetype>()}) {
            for (const QString &query : queries) {
                std::vector<qint64> times;
                qsizetype found = 0;
                for (int run = 0; run < 21; ++run) {
                    QElapsedTimer t;
                    t.start();
                    found = loaded.search(query, limit).size();
                    times.push_back(t.nsecsElapsed());
                }
                std::sort(times.begin(), times.end());
                std::printf("search %-10s limit %-4s: median %8.3f ms, max %8.3f ms, %lld results\n",
                            qPrintable('"' + query + '"'), limit ? qPrintable(QString::number(*limit)) : "none",
                            times[times.size() / 2] / 1e6, times.back() / 1e6, static_cast<long long>(found));
            }
        }
        QElapsedTimer t;
        t.start();
        int hits = 0;
        for (int i = 0; i < trackCount; ++i)
            hits += loaded.lookupTrack(TrackLookupKey{QStringLiteral("/music/%1/%2/%3.flac").arg(i / 1000).arg(i / 10).arg(i)}) ? 1 : 0;
        std::printf("lookupTrack: %.3f us each (%d hits)\n", t.nsecsElapsed() / 1e3 / trackCount, hits);
        t.restart();
        for (int i = 0; i < 1000; ++i)
            hits += loaded.lookupArtist(ArtistLookupKey{QStringLiteral("ARTIST %1").arg(i)}) ? 1 : 0;
        std::printf("lookupArtist: %.3f us each\n", t.nsecsElapsed() / 1e3 / 1000);
        testsupport::waitFor(loaded.dispose());
    }
    return 0;
}
