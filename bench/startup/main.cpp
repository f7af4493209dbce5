// Start-up benchmark: runs the program with SONARELL_REPORT_FIRST_FRAME set,
// which prints the time from process start to the root view's first frame
// and the resident memory then, and quits. Five runs each on an empty library
// and on a library database of 100,000 generated tracks; prints every run and
// the medians. Run it on a display, e.g. under `xvfb-run -a` with
// QT_QPA_PLATFORM=xcb.
//
//   bench_startup [runs]

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Figure
{
    qint64 ms = -1;
    qint64 rssKiB = -1;
};

qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QProcessEnvironment environmentFor(const QTemporaryDir &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_MUSIC_DIR"), dir.filePath(QStringLiteral("music")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("SONARELL_CACHE_DIRECTORY"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("SONARELL_MPV_AO"), QStringLiteral("null"));
    environment.insert(QStringLiteral("SONARELL_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    return environment;
}

bool prepare(const QTemporaryDir &dir)
{
    for (const char *folder : {"home", "music", "config", "runtime"}) {
        if (!QDir().mkpath(dir.filePath(QString::fromLatin1(folder))))
            return false;
    }
    return QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

Figure runOnce(const QTemporaryDir &dir)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dir));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(SONARELL_PROGRAM), {});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    static const QRegularExpression line(QStringLiteral("first frame: (-?\\d+) ms since process start, VmRSS: (-?\\d+) kB"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLongLong(), match.captured(2).toLongLong()};
}

void scenario(const char *name, const QTemporaryDir &dir, int runs)
{
    QList<qint64> times, memory;
    // One run first so the library database and settings exist as they would
    // on every later start; not counted.
    runOnce(dir);
    for (int i = 0; i < runs; ++i) {
        const Figure figure = runOnce(dir);
        std::printf("%-28s run %d: %6lld ms, VmRSS %7lld kB\n", name, i + 1, figure.ms, figure.rssKiB);
        if (figure.ms >= 0) {
            times << figure.ms;
            memory << figure.rssKiB;
        }
    }
    std::printf("%-28s median: %6lld ms, VmRSS %7lld kB (%.1f MiB) over %lld runs\n\n", name, median(times),
                median(memory), double(median(memory)) / 1024.0, qlonglong(times.size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    QTemporaryDir empty;
    if (!empty.isValid() || !prepare(empty))
        return 1;
    scenario("empty library", empty, runs);

    QTemporaryDir large;
    if (!large.isValid() || !prepare(large))
        return 1;
    std::printf("generating 100,000 tracks...\n");
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(LIBRARY_DB_GENERATOR),
                    {QStringLiteral("100000"), QStringLiteral("10000"), large.filePath(QStringLiteral("config"))});
    if (!generator.waitForFinished(600000) || generator.exitCode() != 0) {
        std::printf("the generator failed\n");
        return 1;
    }
    scenario("100,000-track library", large, runs);
    return 0;
}
