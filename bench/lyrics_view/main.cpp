// The synchronised lyrics as a user sees them: starts the program (run it on
// a display inside its own session bus, e.g.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1024x600x24"
//     env QT_QPA_PLATFORM=xcb ./bench_lyrics_view --layout desktop
// or with "-screen 0 360x640x24" and --layout phone) over a generated album
// of FLAC tracks whose tags hold synced lyrics (a line every
// --line-seconds, 2.5 by default), in the dark theme of the Material
// design generation --material (2 or 3), opens the first track over MPRIS
// (the queue becomes the album) and then:
//   - desktop: the now-playing screen opens on play with its lyrics shown
//     (--no-lyrics: with the lyrics turned off, the figures to compare);
//   - phone: a click on the mini player grows the now-playing view; after
//     --before-seconds (60) the lyrics button of its app bar is clicked
//     (xdotool, at --mini-player X,Y and --lyrics-button X,Y, by default
//     where the phone layout puts them).
// The lyrics stay for --minutes (5) while the lines change, then Escape
// closes them and the program runs --after-seconds (60) more.
//
// Printed: the resident memory (VmRSS) every 10 s; the growth in MB a
// minute while the lyrics are shown (least squares over the samples after
// their first 30 s, and over their second half; target: flat, under 2
// MB/min), before them and after them; the longest pause of the window's event loop (the program's own
// probe) and the process's CPU seconds within the 20 s from the opening
// (target: no pause over 100 ms); the CPU the program used while they were
// shown; and the memory after closing them.
// --screenshot FILE saves the screen a minute into the lyrics (and
// FILE-before.png before them on the phone).
// SONARELL_BENCH_PROGRAM runs another build; SONARELL_BENCH_ECHO=1 prints
// what the program prints too (its frame and pause reports).

#include "app/core/configuration/configuration.h"
#include "bench/common/program_run.h"
#include "testing/wait_for.h"

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.sonarell");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Lines of several lengths, some long enough to wrap.
QString lyricLine(int track, int line)
{
    static const char *const words[] = {"night", "river", "carry", "me", "over", "the", "silver", "hills",
                                        "and", "softly", "call", "your", "name", "again", "through", "rain"};
    const int count = 2 + (line * 7 + track) % 11;
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromLatin1(words[(line * 5 + i * 3 + track) % 16]);
    out.first()[0] = out.first().at(0).toUpper();
    return out.join(QLatin1Char(' '));
}

QString lrc(int track, double seconds, double lineSeconds)
{
    QString text;
    int line = 0;
    for (double at = 0.5; at < seconds; at += lineSeconds, ++line) {
        const int cs = int(at * 100);
        text += QStringLiteral("[%1:%2.%3]%4\n")
                    .arg(cs / 6000, 2, 10, QLatin1Char('0'))
                    .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
                    .arg(cs % 100, 2, 10, QLatin1Char('0'))
                    .arg(lyricLine(track, line));
    }
    return text;
}

// An album of silent FLAC tracks with synced lyrics in their tags.
bool generate(const QString &music, int tracks, double seconds, double lineSeconds, QStringList &files)
{
    const QString folder = QDir(music).filePath(QStringLiteral("Lyric Band/Lyrics Album"));
    QDir().mkpath(folder);
    for (int i = 0; i < tracks; ++i) {
        const QString file = QDir(folder).filePath(QStringLiteral("%1 Song.flac").arg(i + 1, 2, 10, QLatin1Char('0')));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("anullsrc=r=22050:cl=mono"), QStringLiteral("-t"), QString::number(seconds),
                      QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-metadata"),
                      QStringLiteral("title=Song %1").arg(i + 1), QStringLiteral("-metadata"),
                      QStringLiteral("artist=Lyric Band"), QStringLiteral("-metadata"),
                      QStringLiteral("album=Lyrics Album"), QStringLiteral("-metadata"),
                      QStringLiteral("track=%1").arg(i + 1), QStringLiteral("-metadata"),
                      QStringLiteral("lyrics=%1").arg(lrc(i, seconds, lineSeconds)), file});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            std::printf("ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
            return false;
        }
        files << file;
    }
    return true;
}

struct Sample
{
    double seconds = 0; // since the program started
    double rssMiB = 0;
};

// MiB a minute over the samples from `from` seconds on (least squares).
double slopePerMinute(const QList<Sample> &samples, double from)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        if (s.seconds < from)
            continue;
        n += 1;
        sx += s.seconds;
        sy += s.rssMiB;
        sxx += s.seconds * s.seconds;
        sxy += s.seconds * s.rssMiB;
    }
    if (n < 2 || n * sxx - sx * sx <= 0)
        return 0;
    return (n * sxy - sx * sy) / (n * sxx - sx * sx) * 60;
}

class Run
{
public:
    QProcess process;
    QElapsedTimer clock; // started at the launch: about the program's own clock
    bool scanEnded = false;
    qint64 scannedTracks = -1;
    QList<benchsupport::Stall> stalls;

    void pump(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            process.waitForReadyRead(20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            read();
        } while (waited.elapsed() < ms && process.state() == QProcess::Running);
    }
    double rssMiB() const { return benchsupport::procFieldKiB(process.processId(), "status", "VmRSS") / 1024.0; }
    double seconds() const { return clock.elapsed() / 1000.0; }

    // Samples the memory every 10 s for `seconds`, printing each.
    void sample(QList<Sample> &into, double seconds, const char *phase)
    {
        const double end = this->seconds() + seconds;
        while (this->seconds() < end && process.state() == QProcess::Running) {
            const Sample s{this->seconds(), rssMiB()};
            into << s;
            std::printf("  %6.0f s  %-14s VmRSS %7.1f MiB\n", s.seconds, phase, s.rssMiB);
            std::fflush(stdout);
            pump(int(std::min(10.0, std::max(0.0, end - this->seconds())) * 1000));
        }
    }
    double longestStall(double fromSeconds, double toSeconds, int *count = nullptr) const
    {
        double longest = 0;
        int over = 0;
        for (const benchsupport::Stall &stall : stalls) {
            const double end = stall.endMs / 1000.0;
            if (end >= fromSeconds && end - stall.ms / 1000.0 < toSeconds) {
                longest = std::max(longest, stall.ms);
                over += stall.ms > 100 ? 1 : 0;
            }
        }
        if (count)
            *count = over;
        return longest;
    }

private:
    void read()
    {
        static const QRegularExpression scan(QStringLiteral("responsiveness: scan ended at \\d+ ms; (\\d+) tracks"));
        static const QRegularExpression stall(QStringLiteral(
            "responsiveness: stall ([\\d.]+) ms ending at (\\d+) ms(?: \\(event loop's thread busy ([\\d.]+) ms)?"));
        m_pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            if (echo)
                std::printf("program: %s\n", qPrintable(line));
            if (const auto m = scan.match(line); m.hasMatch()) {
                scanEnded = true;
                scannedTracks = m.captured(1).toLongLong();
            } else if (const auto m = stall.match(line); m.hasMatch()) {
                stalls.append({m.captured(2).toLongLong(), m.captured(1).toDouble(),
                               m.captured(3).isEmpty() ? -1.0 : m.captured(3).toDouble()});
            }
        }
    }
    QByteArray m_pending;
    const bool echo = qEnvironmentVariableIsSet("SONARELL_BENCH_ECHO");
};

// The whole screen, as a PNG file.
void screenshot(const QString &file)
{
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file))
        std::printf("the screen could not be saved to %s\n", qPrintable(file));
}

int xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("layout"), QStringLiteral("desktop or phone"), QStringLiteral("layout"), QStringLiteral("desktop")},
        {QStringLiteral("material"), QStringLiteral("2 or 3"), QStringLiteral("n"), QStringLiteral("3")},
        {QStringLiteral("minutes"), QStringLiteral("lyrics shown"), QStringLiteral("m"), QStringLiteral("5")},
        {QStringLiteral("before-seconds"), QStringLiteral("before the lyrics"), QStringLiteral("s"), QStringLiteral("60")},
        {QStringLiteral("after-seconds"), QStringLiteral("after them"), QStringLiteral("s"), QStringLiteral("60")},
        {QStringLiteral("line-seconds"), QStringLiteral("between lines"), QStringLiteral("s"), QStringLiteral("2.5")},
        {QStringLiteral("tracks"), QStringLiteral("album tracks"), QStringLiteral("n"), QStringLiteral("12")},
        {QStringLiteral("lyrics-button"), QStringLiteral("X,Y of the phone's lyrics button"), QStringLiteral("x,y")},
        {QStringLiteral("mini-player"), QStringLiteral("X,Y of the phone's mini player"), QStringLiteral("x,y")},
        {QStringLiteral("no-lyrics"), QStringLiteral("desktop: lyrics turned off")},
        {QStringLiteral("screenshot"), QStringLiteral("picture a minute in"), QStringLiteral("file")},
    });
    parser.process(app);
    const bool phone = parser.value(QStringLiteral("layout")) == QLatin1String("phone");
    const int material = parser.value(QStringLiteral("material")).toInt() == 2 ? 2 : 3;
    const double minutes = std::max(0.5, parser.value(QStringLiteral("minutes")).toDouble());
    const double beforeSeconds = std::max(0.0, parser.value(QStringLiteral("before-seconds")).toDouble());
    const double afterSeconds = std::max(0.0, parser.value(QStringLiteral("after-seconds")).toDouble());
    const double lineSeconds = std::max(0.5, parser.value(QStringLiteral("line-seconds")).toDouble());
    const int tracks = std::max(1, parser.value(QStringLiteral("tracks")).toInt());
    const bool lyricsOff = parser.isSet(QStringLiteral("no-lyrics"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::printf("no session bus: run the benchmark under dbus-run-session\n");
        return 1;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::printf("needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    QTemporaryDir dir;
    for (const char *folder : {"home", "music", "config", "runtime"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const double trackSeconds = std::max(60.0, (minutes * 60 + beforeSeconds + afterSeconds) / tracks + 30);
    QStringList files;
    std::printf("generating %d tracks of %.0f s with a line of lyrics every %.1f s...\n", tracks, trackSeconds,
                lineSeconds);
    std::fflush(stdout);
    if (!generate(dir.filePath(QStringLiteral("music")), tracks, trackSeconds, lineSeconds, files))
        return 1;

    // The user's settings, written as the program would (same folders).
    const QProcessEnvironment environment = [&] {
        QProcessEnvironment e = benchsupport::programEnvironment(dir);
        e.insert(QStringLiteral("SONARELL_REPORT_RESPONSIVENESS"), QStringLiteral("1"));
        if (phone)
            e.insert(QStringLiteral("SONARELL_LAYOUT_VARIANT"), QStringLiteral("mobile"));
        return e;
    }();
    for (const QString &name : {QStringLiteral("HOME"), QStringLiteral("XDG_MUSIC_DIR"), QStringLiteral("XDG_RUNTIME_DIR"),
                                QStringLiteral("SONARELL_CACHE_DIRECTORY")})
        qputenv(name.toUtf8().constData(), environment.value(name).toUtf8());
    testsupport::waitFor(Configuration::ensureInitialized());
    ConfigurationChanges changes;
    changes.themeMaterialStandard = material;
    changes.themeMode = ThemeMode::dark;
    changes.desktopNowPlayingLyrics = !lyricsOff;
    testsupport::waitFor(Configuration::instance().set(std::move(changes)));

    std::printf("%s layout, Material %d dark, lyrics %s\n", phone ? "phone" : "desktop", material,
                lyricsOff ? "turned off" : "shown");
    Run run;
    run.process.setProcessEnvironment(environment);
    run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (const QString log = qEnvironmentVariable("SONARELL_BENCH_STDERR"); !log.isEmpty())
        run.process.setStandardErrorFile(log, QIODevice::Append);
    run.clock.start();
    run.process.start(benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), {});
    if (!run.process.waitForStarted(20000)) {
        std::printf("the program did not start\n");
        return 1;
    }
    const qint64 pid = run.process.processId();
    while (!(run.scanEnded && run.scannedTracks >= tracks) && run.seconds() < 300
           && run.process.state() == QProcess::Running)
        run.pump(100);
    while (!bus.interface()->isServiceRegistered(kService) && run.seconds() < 320)
        run.pump(100);
    if (run.scannedTracks < tracks) {
        std::printf("the first scan did not end with %d tracks (%lld)\n", tracks, run.scannedTracks);
        return 1;
    }
    run.pump(3000);

    QList<Sample> before, shown, after;
    QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("OpenUri"));
    open << QUrl::fromLocalFile(files.first()).toString(QUrl::FullyEncoded);
    double openedAt = run.seconds();
    double cpuAtOpen = benchsupport::processCpuMs(pid) / 1000.0;
    bus.call(open, QDBus::Block, 30000);
    if (phone) {
        // A tap on the mini player (above the 80 high navigation bar) grows
        // the now-playing view.
        run.pump(3000);
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QStringList mini = parser.value(QStringLiteral("mini-player")).isEmpty()
            ? QStringList{QString::number(screen.width() / 2), QString::number(screen.height() - 80 - 32)}
            : parser.value(QStringLiteral("mini-player")).split(QLatin1Char(','));
        xdotool({QStringLiteral("mousemove"), mini.value(0), mini.value(1)});
        run.pump(300);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        run.sample(before, beforeSeconds, "no lyrics");
        QString button = parser.value(QStringLiteral("lyrics-button"));
        if (button.isEmpty()) {
            // The first of the four 40 wide buttons at the right of the
            // grown view's 56 high app bar (8 from the edge).
            button = QStringLiteral("%1,%2").arg(screen.width() - 8 - 4 * 40 + 20).arg(28);
        }
        if (parser.isSet(QStringLiteral("screenshot")))
            screenshot(parser.value(QStringLiteral("screenshot")) + QStringLiteral("-before.png"));
        const QStringList xy = button.split(QLatin1Char(','));
        xdotool({QStringLiteral("mousemove"), xy.value(0), xy.value(1)});
        run.pump(300);
        openedAt = run.seconds();
        cpuAtOpen = benchsupport::processCpuMs(pid) / 1000.0;
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }
    const double shownFrom = run.seconds();
    const char *phase = lyricsOff ? "screen" : "lyrics";
    run.sample(shown, 20 - (run.seconds() - openedAt), phase);
    const double cpuFirst = benchsupport::processCpuMs(pid) / 1000.0;
    run.sample(shown, std::min(40.0, minutes * 60 - 20), phase);
    if (parser.isSet(QStringLiteral("screenshot")))
        screenshot(parser.value(QStringLiteral("screenshot")));
    run.sample(shown, minutes * 60 - (run.seconds() - shownFrom), phase);
    const double shownUntil = run.seconds();
    const double cpuShown = benchsupport::processCpuMs(pid) / 1000.0;
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    run.sample(after, afterSeconds, "closed");
    const double closedRss = after.isEmpty() ? -1 : after.last().rssMiB;
    run.process.terminate();
    if (!run.process.waitForFinished(30000)) {
        run.process.kill();
        run.process.waitForFinished();
    }

    int overLimit = 0;
    const double stall = run.longestStall(openedAt, openedAt + 20, &overLimit);
    std::printf("\n%s, Material %d, %s:\n", phone ? "phone" : "desktop", material,
                lyricsOff ? "now-playing screen without lyrics" : "lyrics shown");
    if (!before.isEmpty())
        std::printf("  before the lyrics:  %+.1f MiB/min (%.1f -> %.1f MiB)\n", slopePerMinute(before, before.first().seconds),
                    before.first().rssMiB, before.last().rssMiB);
    if (!shown.isEmpty())
        std::printf("  while shown:        %+.1f MiB/min after the first 30 s (%.1f -> %.1f MiB over %.1f min; "
                    "target: flat, under 2 MiB/min)\n",
                    slopePerMinute(shown, shownFrom + 30), shown.first().rssMiB, shown.last().rssMiB,
                    (shownUntil - shownFrom) / 60);
    if (shown.size() > 6)
        std::printf("  while shown, its second half: %+.1f MiB/min (%.1f -> %.1f MiB; the memory the first minutes "
                    "take levelled off)\n",
                    slopePerMinute(shown, (shownFrom + shownUntil) / 2), shown.at(shown.size() / 2).rssMiB,
                    shown.last().rssMiB);
    if (!after.isEmpty())
        std::printf("  after closing:      %+.1f MiB/min (%.1f -> %.1f MiB)\n", slopePerMinute(after, after.first().seconds),
                    after.first().rssMiB, closedRss);
    if (shownUntil - shownFrom > 20)
        std::printf("  CPU while shown:    %.2f of a core after the first 20 s\n",
                    (cpuShown - cpuFirst) / (shownUntil - openedAt - 20));
    std::printf("  opening: longest pause of the window %.0f ms (%d over 100 ms; target: none), "
                "CPU %.1f s in the 20 s after it\n",
                stall, overLimit, cpuFirst >= 0 && cpuAtOpen >= 0 ? cpuFirst - cpuAtOpen : -1.0);
    return 0;
}
