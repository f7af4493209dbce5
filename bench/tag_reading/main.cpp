// Tag reading speed: reads per second through PooledTagReader (TagLib in
// helper processes) with 1, 2 and 4 readers, beside a plain in-process
// TagLib loop doing the same work on the same files, on one thread and on as
// many threads as readers (the target: 4 readers reach at least 75 % of the
// loop on 4 threads).
//
//   bench_tag_reading [--files N] [--rounds R] [--plain no]
//
// The files are copies of the generated test fixtures (ten containers).

#include "tags/helper/pictures.h"
#include "tags/pooled_tag_reader.h"
#include "tags/taglib_tag_reader.h"

#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <sys/resource.h>
#include <cstdio>
#include <vector>

namespace {

using namespace tags;

// Runs the fixture script into a sources folder, then copies its tone.* files in turn until there
// are count of them. An empty list means the script or a copy failed, and main then exits with 1.
QStringList makeFiles(const QString &dir, int count)
{
    const QString sources = dir + QStringLiteral("/sources");
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("bash"), {QStringLiteral(SONARELL_FIXTURE_SCRIPT), sources});
    // False on a timeout after two minutes as well as when bash could not start, so the exit code
    // is looked at only for a script that ended.
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        std::fprintf(stderr, "the fixture script failed\n");
        return {};
    }
    QStringList audio = QDir(sources).entryList({QStringLiteral("tone.*")}, QDir::Files, QDir::Name);
    QDir(dir).mkdir(QStringLiteral("music"));
    QStringList files;
    // The containers alternate instead of coming in blocks: with ten fixtures, file 12 is a copy
    // of audio[2] and is named 00012- plus that fixture's name. The number keeps repeated copies
    // of one fixture apart.
    for (int i = 0; i < count; ++i) {
        const QString source = audio[i % audio.size()];
        const QString target = QStringLiteral("%1/music/%2-%3").arg(dir).arg(i, 5, 10, QLatin1Char('0')).arg(source);
        if (!QFile::copy(sources + u'/' + source, target))
            return {};
        files << target;
    }
    std::printf("files: %d copies of %lld generated fixtures (%s)\n", count, qlonglong(audio.size()),
                qPrintable(audio.join(QStringLiteral(", "))));
    return files;
}

// The index is the file's position in the list, so no two reads of one run write the same cover.
// Later rounds reuse the same paths.
QString coverPath(const QString &coverDir, int index)
{
    return QStringLiteral("%1/%2.JPG").arg(coverDir).arg(index);
}

// What one helper read does, in process: open, property map, cover file;
// threads share the files.
double plainLoop(const QStringList &files, const QString &coverDir, int threads = 1)
{
    QElapsedTimer timer;
    timer.start();
    // Shared by all threads. The sum also shows afterwards whether anything was read at all.
    std::atomic<std::size_t> properties{0};
    // Hands out the work: each thread takes the next unread index, so a thread that gets quick
    // files simply takes more of them. Every index goes to exactly one thread, and a thread stops
    // once its index is past the end.
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < files.size(); i = next++) {
            const QByteArray path = QFile::encodeName(files[i]);
            TagLib::FileRef ref(path.constData(), false);
            if (ref.isNull())
                continue;
            properties += ref.file()->properties().size();
            if (!coverDir.isEmpty()) {
                // The cover step of a read: the first picture, through a
                // temporary sibling file.
                if (const auto picture = tags::helper::firstPicture(ref.file()))
                    tags::helper::writeFileSafely(QFile::encodeName(coverPath(coverDir, i)).toStdString(), picture->data);
            }
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread works too: 4 threads are 3 workers and the caller,
    // and 1 thread starts none.
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (auto &worker : workers)
        worker.join();
    // Taken after the joins, so the time covers the slowest thread.
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (properties == 0)
        std::fprintf(stderr, "no properties read\n");
    return files.size() / seconds;
}

// User and system time of the calling thread alone; the helper processes and other threads do not
// count.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of the last pooled run that the main thread spent busy.
double g_mainThreadLoad = 0;

// Requests every file up front and then waits for all results, so the readers have a backlog to
// work through. Returns reads per second and leaves the main thread's load in g_mainThreadLoad.
double pooled(PooledTagReader &pool, const QStringList &files, const QString &coverDir)
{
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    std::vector<QCoro::Task<Tags>> reads;
    reads.reserve(std::size_t(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        reads.push_back(pool.parse(files[i], coverDir.isEmpty() ? std::nullopt
                                                                : std::optional<QString>(coverPath(coverDir, i))));
    }
    // Collected in request order by one coroutine, as a caller of the pool
    // would (a nested event loop per read would add its own cost).
    auto collect = [](std::vector<QCoro::Task<Tags>> &reads) -> QCoro::Task<int> {
        // Counts reads that brought back a real fixture title, so a fast rate made of failed reads
        // does not go unnoticed. It only warns; the rate is still returned.
        int titled = 0;
        for (auto &read : reads)
            titled += (co_await read).title.startsWith(QLatin1String("Tone ")) ? 1 : 0;
        co_return titled;
    };
    // Blocks until the coroutine ends, which keeps the reads vector it refers to alive for long
    // enough.
    const int titled = testsupport::waitFor(collect(reads));
    const double seconds = timer.nsecsElapsed() / 1e9;
    // CPU time over wall time: 0.5 s of CPU in a run of 2 s gives 0.25, printed as 25 %.
    g_mainThreadLoad = (threadCpuSeconds() - cpuBefore) / seconds;
    if (titled != files.size())
        std::fprintf(stderr, "only %d of %lld reads found their title\n", titled, qlonglong(files.size()));
    return files.size() / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 2000;
    int rounds = 3;
    bool plainLoopToo = true;
    const QStringList args = app.arguments();
    // Options come in pairs of name and value; a last name without a value is ignored. A count
    // that is not a number becomes 0 and is raised to 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--files")
            count = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--plain")
            plainLoopToo = args[i + 1] != u"no";
    }

    QTemporaryDir dir;
    const QStringList files = makeFiles(dir.path(), count);
    if (files.isEmpty())
        return 1;
    QDir(dir.path()).mkdir(QStringLiteral("covers"));
    platformTagReaderFactory = platformTagReaderFactoryImpl;
    std::printf("processors: %d; best of %d rounds\n\n", QThread::idealThreadCount(), rounds);

    for (const bool covers : {false, true}) {
        // An empty folder is what tells both loops to leave out the cover step.
        const QString coverDir = covers ? dir.path() + QStringLiteral("/covers") : QString();
        std::printf("%s\n", covers ? "with the cover written to a file (as the library scan reads)"
                                   : "tags only (no cover file)");
        double plain = 0;
        // Not counted: it reads every file once, so the first measured round does not pay for the
        // disk.
        plainLoop(files, coverDir); // page cache
        for (int r = 0; r < rounds && plainLoopToo; ++r)
            plain = std::max(plain, plainLoop(files, coverDir));
        std::printf("  plain TagLib loop, 1 thread: %9.0f reads/s\n", plain);
        for (const int readers : {1, 2, 4}) {
            // A fresh pool for each reader count, disposed of at the end of the turn.
            PooledTagReader pool(readers);
            // Starts the helpers.
            pooled(pool, files.mid(0, readers * 4), coverDir);
            double best = 0;
            double load = 0;
            for (int r = 0; r < rounds; ++r) {
                const double rate = pooled(pool, files, coverDir);
                if (rate > best) {
                    best = rate;
                    // Copied at once, since the next round overwrites the global; the load printed
                    // then belongs to the fastest round.
                    load = g_mainThreadLoad;
                }
            }
            double plainThreads = plain;
            // With one reader the single-thread figure from above stands. With more, round 0 drops
            // that figure, so the result is the best of the rounds on this many threads even if
            // they are slower than one.
            for (int r = 0; r < rounds && plainLoopToo && readers > 1; ++r)
                plainThreads = std::max(r ? plainThreads : 0.0, plainLoop(files, coverDir, readers));
            std::printf("  pooled reader, %d reader%s:  %9.0f reads/s  (%.2fx the plain loop; main thread %3.0f%% busy)\n",
                        readers, readers == 1 ? " " : "s", best, best / plain, load * 100);
            // The target is judged for 4 readers only: 3000 reads/s against 4000 in the threaded
            // loop is 75 % and still meets it.
            std::printf("    plain loop on %d thread%s: %9.0f reads/s; pooled at %.0f%% of it%s\n", readers,
                        readers == 1 ? " " : "s", plainThreads, 100 * best / plainThreads,
                        readers == 4 ? (best >= 0.75 * plainThreads ? " (target at least 75%: met)"
                                                                    : " (target at least 75%: MISSED)")
                                     : "");
            testsupport::waitFor(pool.dispose());
        }
        std::printf("\n");
    }
    return 0;
}
