// Memory under a burst of media-player requests: starts the program as a
// user does (run it on a display, e.g. under `xvfb-run -a -s "-screen 0
// 1280x800x24"` with QT_QPA_PLATFORM=xcb, inside dbus-run-session) over a
// generated library of MP3 files that each carry a cover of their own
// (800 x 800 JPEG), waits for the first scan, opens the first track over
// MPRIS (the queue becomes it and a mix of the library), then sends a burst
// of requests as fast as they are answered (one at a time unless told):
// Next, Previous, PlayPause, Seek, Get, GetAll, OpenUri and Set, in a fixed
// mix. It prints the resident
// memory (VmRSS) and the private memory (USS: Private_Clean + Private_Dirty
// of smaps_rollup) before the burst, right after it and after 20 s idle, and
// what the program's own report says its decoded covers hold.
//
//   bench_mpris_memory [calls (6000)] [tracks (300)] [calls in flight (1)]
//                      [rounds (1)]
//
// With rounds above 1 the calls are sent in that many rounds, each followed
// by 5 s of quiet and the memory then: memory that levels off stays flat
// from round to round, a leak climbs with every round (e.g. 5 rounds of 100
// OpenUri alone: SONARELL_BENCH_ONLY=8 bench_mpris_memory 500 200 1 5).
//
// SONARELL_BENCH_PROGRAM runs another build; SONARELL_LAYOUT_VARIANT is
// passed on.

#include "bench/common/program_run.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.sonarell");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

QByteArray coverJpeg(int i)
{
    QImage image(800, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 800);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Copies of one short MP3, each with its own tags and cover.
bool generate(const QString &music, int tracks, QStringList &files)
{
    const QString base = QDir(music).filePath(QStringLiteral("../base.mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                            QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=20"),
                                            QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                            QStringLiteral("32k"), base});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::printf("ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return false;
    }
    for (int i = 0; i < tracks; ++i) {
        const QString folder = QDir(music).filePath(QStringLiteral("Artist %1/Album %2").arg(i % 20).arg(i));
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("%1 Track.mp3").arg(i, 4, 10, QLatin1Char('0')));
        QFile::remove(file);
        if (!QFile::copy(base, file))
            return false;
        TagLib::MPEG::File mp3(QFile::encodeName(file).constData());
        TagLib::ID3v2::Tag *tag = mp3.ID3v2Tag(true);
        tag->setTitle(TagLib::String(QStringLiteral("Track %1").arg(i).toStdString(), TagLib::String::UTF8));
        tag->setArtist(TagLib::String(QStringLiteral("Artist %1").arg(i % 20).toStdString(), TagLib::String::UTF8));
        tag->setAlbum(TagLib::String(QStringLiteral("Album %1").arg(i).toStdString(), TagLib::String::UTF8));
        tag->setTrack(1);
        auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setMimeType("image/jpeg");
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        const QByteArray jpeg = coverJpeg(i);
        picture->setPicture(TagLib::ByteVector(jpeg.constData(), unsigned(jpeg.size())));
        tag->addFrame(picture);
        if (!mp3.save())
            return false;
        files << file;
    }
    return true;
}

qint64 ussKiB(qint64 pid)
{
    const qint64 clean = benchsupport::procFieldKiB(pid, "smaps_rollup", "Private_Clean");
    const qint64 dirty = benchsupport::procFieldKiB(pid, "smaps_rollup", "Private_Dirty");
    return clean < 0 || dirty < 0 ? -1 : clean + dirty;
}

class Run
{
public:
    QProcess process;
    qint64 scannedTracks = -1;
    bool scanEnded = false;
    // What the program's last report said after its resident memory.
    QString memoryNote;

    void pump(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            process.waitForReadyRead(20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            read();
        } while (clock.elapsed() < ms && process.state() == QProcess::Running);
    }
    void read()
    {
        static const QRegularExpression scan(QStringLiteral("responsiveness: scan ended at \\d+ ms; (\\d+) tracks"));
        static const QRegularExpression report(QStringLiteral("responsiveness: \\d+ ms: .*VmRSS \\d+ kB(.*)$"));
        m_pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            if (const auto m = scan.match(line); m.hasMatch()) {
                scanEnded = true;
                scannedTracks = m.captured(1).toLongLong();
            } else if (const auto m = report.match(line); m.hasMatch()) {
                memoryNote = m.captured(1).trimmed();
            }
        }
    }
    void print(const char *when)
    {
        const qint64 pid = process.processId();
        std::printf("%-32s VmRSS %7.1f MiB, USS %7.1f MiB%s%s\n", when,
                    benchsupport::procFieldKiB(pid, "status", "VmRSS") / 1024.0, ussKiB(pid) / 1024.0,
                    memoryNote.isEmpty() ? "" : "; ", qPrintable(memoryNote));
        std::fflush(stdout);
    }

private:
    QByteArray m_pending;
};

// The i-th request of the burst: a fixed mix of what desktop shells and
// remote controls send, with an OpenUri of one of the library's files and
// a property set every tenth call.
QDBusMessage request(int i, const QStringList &files)
{
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // SONARELL_BENCH_ONLY=K sends only the K-th kind of the mix (0 to 9).
    static const int only = qEnvironmentVariableIsEmpty("SONARELL_BENCH_ONLY")
        ? -1 : qEnvironmentVariableIntValue("SONARELL_BENCH_ONLY");
    switch (only >= 0 ? only : i % 10) {
    case 0:
    case 1:
    case 2:
        return QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("Next"));
    case 3:
        return QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("Previous"));
    case 4:
        return QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("PlayPause"));
    case 5: {
        QDBusMessage seek = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("Seek"));
        seek << qlonglong(1000000);
        return seek;
    }
    case 6: {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, properties, QStringLiteral("Get"));
        get << kPlayer << QStringLiteral("Metadata");
        return get;
    }
    case 7: {
        QDBusMessage all = QDBusMessage::createMethodCall(kService, kPath, properties, QStringLiteral("GetAll"));
        all << kPlayer;
        return all;
    }
    case 8: {
        QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("OpenUri"));
        open << QUrl::fromLocalFile(files.at((i / 10 * 7) % files.size())).toString(QUrl::FullyEncoded);
        return open;
    }
    default: {
        QDBusMessage set = QDBusMessage::createMethodCall(kService, kPath, properties, QStringLiteral("Set"));
        const int which = (i / 10) % 4;
        if (which == 0)
            set << kPlayer << QStringLiteral("Shuffle") << QVariant::fromValue(QDBusVariant((i / 40) % 2 == 0));
        else if (which == 1)
            set << kPlayer << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(0.5 + (i % 7) / 20.0));
        else if (which == 2)
            set << kPlayer << QStringLiteral("Rate") << QVariant::fromValue(QDBusVariant(1.0 + (i % 3) / 10.0));
        else
            set << kPlayer << QStringLiteral("LoopStatus") << QVariant::fromValue(QDBusVariant(QStringLiteral("None")));
        return set;
    }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int calls = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 6000;
    const int tracks = arguments.size() > 2 ? std::max(2, arguments.at(2).toInt()) : 300;
    const int inFlight = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 1;
    const int rounds = arguments.size() > 4 ? std::clamp(arguments.at(4).toInt(), 1, calls) : 1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::printf("no session bus: run the benchmark under dbus-run-session\n");
        return 1;
    }
    QTemporaryDir dir;
    for (const char *folder : {"home", "music", "config", "runtime"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList files;
    std::printf("generating %d MP3 files with an 800 x 800 cover each...\n", tracks);
    std::fflush(stdout);
    if (!generate(dir.filePath(QStringLiteral("music")), tracks, files))
        return 1;

    QProcessEnvironment environment = benchsupport::programEnvironment(dir);
    environment.insert(QStringLiteral("SONARELL_REPORT_FIRST_FRAME"), QStringLiteral("keep-running"));
    environment.insert(QStringLiteral("SONARELL_REPORT_RESPONSIVENESS"), QStringLiteral("1"));

    Run run;
    run.process.setProcessEnvironment(environment);
    run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.process.start(benchsupport::programPath(QStringLiteral(SONARELL_PROGRAM)), {});
    if (!run.process.waitForStarted(20000)) {
        std::printf("the program did not start\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    while (!(run.scanEnded && run.scannedTracks >= tracks) && clock.elapsed() < 300000
           && run.process.state() == QProcess::Running)
        run.pump(100);
    if (run.scannedTracks < tracks) {
        std::printf("the first scan did not end with %d tracks (%lld)\n", tracks, run.scannedTracks);
        return 1;
    }
    while (!bus.interface()->isServiceRegistered(kService) && clock.elapsed() < 320000)
        run.pump(100);
    std::printf("library scanned: %lld tracks\n", run.scannedTracks);
    run.pump(3000);
    run.print("after the scan:");

    QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("OpenUri"));
    open << QUrl::fromLocalFile(files.first()).toString(QUrl::FullyEncoded);
    bus.call(open, QDBus::Block, 30000);
    run.pump(5000);
    run.print("playing, before the calls:");
    if (!qEnvironmentVariableIsEmpty("SONARELL_BENCH_SCREENSHOT"))
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     qEnvironmentVariable("SONARELL_BENCH_SCREENSHOT")});

    int sent = 0;
    int answered = 0;
    int failed = 0;
    int roundEnd = calls;
    QList<qint64> roundRssKiB;
    QElapsedTimer burst;
    burst.start();
    std::function<void()> sendOne = [&] {
        if (sent >= roundEnd)
            return;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(request(sent++, files), 30000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [&, watcher] {
            ++answered;
            if (watcher->isError()) {
                if (failed++ < 3)
                    std::printf("error: %s %s\n", qPrintable(watcher->error().name()), qPrintable(watcher->error().message()));
            }
            watcher->deleteLater();
            sendOne();
        });
    };
    for (int round = 1; round <= rounds; ++round) {
        roundEnd = int(qint64(calls) * round / rounds);
        for (int i = 0; i < inFlight; ++i)
            sendOne();
        while (answered < roundEnd && burst.elapsed() < 600000 && run.process.state() == QProcess::Running)
            run.pump(50);
        if (rounds > 1) {
            run.pump(5000);
            roundRssKiB << benchsupport::procFieldKiB(run.process.processId(), "status", "VmRSS");
            const QByteArray when = QStringLiteral("round %1 of %2 (%3 calls), 5 s on:").arg(round).arg(rounds).arg(roundEnd).toLatin1();
            run.print(when.constData());
        }
    }
    if (rounds > 2) {
        // From the second round on (the first one sets up what every open
        // reuses): what each further round added.
        std::printf("growth per round after the first: %.1f MiB (round 2: %.1f MiB, round %d: %.1f MiB)\n",
                    (roundRssKiB.last() - roundRssKiB.at(1)) / 1024.0 / (rounds - 2), roundRssKiB.at(1) / 1024.0,
                    rounds, roundRssKiB.last() / 1024.0);
    }
    std::printf("%d calls answered in %.1f s (%d errors)\n", answered, burst.elapsed() / 1000.0, failed);
    run.print("right after the calls:");
    for (int i = 1; i <= 4; ++i) {
        run.pump(5000);
        const QByteArray when = QStringLiteral("%1 s after the calls:").arg(i * 5).toLatin1();
        run.print(when.constData());
    }
    // SONARELL_BENCH_MALLOC_STATS=1 (needs gdb and ptrace rights).
    if (!qEnvironmentVariableIsEmpty("SONARELL_BENCH_MALLOC_STATS")) {
        // The allocator's own figures (in use against held), on the
        // program's standard error; then what it gives back when asked.
        QProcess::execute(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(run.process.processId()),
                                                  QStringLiteral("-batch"), QStringLiteral("-ex"),
                                                  QStringLiteral("call (void)malloc_stats()"), QStringLiteral("-ex"),
                                                  QStringLiteral("call (int)malloc_trim(0)")});
        run.pump(2000);
        run.print("after malloc_trim(0) (from gdb):");
    }
    run.process.terminate();
    if (!run.process.waitForFinished(30000)) {
        run.process.kill();
        run.process.waitForFinished();
    }
    return 0;
}
