// Tag editor figures (build Release):
// - the safe save of a ~50 MB FLAC whose new tag outgrows its padding (copy,
//   save, read back, flush, rename; through the tag helper) against TagLib's
//   plain in-place save of the same change in this process, interleaved
//   (target: at most 4 times as long);
// - the longest stall of the event loop while a safe save runs (target:
//   at most 16 ms);
// - opening the editor on a tagged file, until its texts and cover are
//   there (target: at most 200 ms).
//
//   bench_tag_editor [--rounds N] [--seconds S]   (195 s of noise: about 50 MB)

#include "app/ui/tag_editor/tag_editor_notifier.h"
#include "tags/tag_writer.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const QString kLyrics(64 * 1024, u'x');

double inPlaceSave(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    {
        TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
        TagLib::PropertyMap properties = ref.file()->properties();
        properties.replace("LYRICS", TagLib::String(kLyrics.toStdString(), TagLib::String::UTF8));
        ref.file()->setProperties(properties);
        ref.file()->save();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

struct SafeRun
{
    double ms = 0;
    double longestStallMs = 0;
};

SafeRun safeSave(const QString &path)
{
    tags::TagWriter writer(path);
    testsupport::waitFor(writer.getProperties());
    testsupport::waitFor(writer.setProperty(QStringLiteral("LYRICS"), {kLyrics}));
    // The event loop's longest gap between two turns while the save runs.
    QElapsedTimer loop;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = loop.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QElapsedTimer timer;
    timer.start();
    loop.start();
    tick.start();
    testsupport::waitFor(writer.save());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tick.stop();
    testsupport::waitFor(writer.dispose());
    return {ms, double(longest) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int rounds = 5;
    int seconds = 195; // about 50 MB of stereo noise
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.flac"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:s=1").arg(seconds), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("anoisesrc=d=%1:c=white:r=44100:s=2").arg(seconds),
                  QStringLiteral("-filter_complex"), QStringLiteral("amerge=inputs=2"), QStringLiteral("-c:a"),
                  QStringLiteral("flac"), QStringLiteral("-metadata"), QStringLiteral("title=Bench"), source});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the file\n");
        return 1;
    }
    std::printf("file: %.1f MB FLAC, a 64 KiB LYRICS value that outgrows its padding\n",
                double(QFileInfo(source).size()) / 1e6);

    std::vector<double> inPlace, safe, ratios, stalls;
    for (int round = 1; round <= rounds; ++round) {
        const QString a = dir.filePath(QStringLiteral("a.flac"));
        const QString b = dir.filePath(QStringLiteral("b.flac"));
        QFile::remove(a);
        QFile::remove(b);
        QFile::copy(source, a);
        QFile::copy(source, b);
        // Interleaved: in place, then safe, on equal copies.
        const double plain = inPlaceSave(a);
        const SafeRun run = safeSave(b);
        inPlace.push_back(plain);
        safe.push_back(run.ms);
        ratios.push_back(run.ms / plain);
        stalls.push_back(run.longestStallMs);
        std::printf("round %d: in place %.0f ms, safe %.0f ms (%.2fx), longest event-loop stall %.1f ms\n", round,
                    plain, run.ms, run.ms / plain, run.longestStallMs);
    }
    std::printf("safe save: median %.0f ms against %.0f ms in place, median ratio %.2fx (target <= 4x)\n",
                median(safe), median(inPlace), median(ratios));
    std::printf("longest event-loop stall during a safe save: %.1f ms (target <= 16 ms)\n",
                *std::max_element(stalls.begin(), stalls.end()));

    // Opening the editor on a copy of a tagged file with a cover.
    const QString tagged = dir.filePath(QStringLiteral("tagged.flac"));
    QFile::copy(source, tagged);
    {
        tags::TagWriter writer(tagged);
        for (const char *key : {"ARTIST", "ALBUM", "ALBUMARTIST", "DATE", "GENRE", "TRACKNUMBER", "COMMENT"})
            testsupport::waitFor(writer.setProperty(QString::fromLatin1(key), {QStringLiteral("Value")}));
        tags::CoverData cover;
        cover.data = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(500 * 1024, 'c');
        testsupport::waitFor(writer.setCover(cover));
        testsupport::waitFor(writer.save());
    }
    std::vector<double> opens;
    for (int round = 0; round < std::max(rounds, 5); ++round) {
        QElapsedTimer timer;
        timer.start();
        TagEditorNotifier editor;
        editor.setResource(tagged);
        testsupport::waitFor(editor.opened());
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (editor.loading()) {
            std::fprintf(stderr, "the editor did not open the file\n");
            return 1;
        }
    }
    std::printf("editor open (texts and a 500 KB cover): median %.0f ms, worst %.0f ms (target <= 200 ms)\n",
                median(opens), *std::max_element(opens.begin(), opens.end()));
    return 0;
}
