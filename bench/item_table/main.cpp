// Item table benchmark (needs a display; run under xvfb-run with
// QT_QPA_PLATFORM=xcb): a table of 100,000 generated tracks with a leading
// number, five tappable-text columns and a menu column. Prints the time to
// the first frame, frame times scrolling end to end and after a jump to the
// end, the live delegates, the time of one column resize step, and the
// resident memory against the same table over 1,000 tracks.

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// The QML module is linked statically, and this macro pulls its plugin into the executable;
// without it the engine could not find the module's types when the view loads.
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {

// One compact row per track; texts are made when a cell asks.
struct TrackRow
{
    // With the usual alignment a row takes 12 bytes, so 100,000 rows cost about 1.2 MB and the
    // model itself adds little to the memory figure. Texts stored here would distort it.
    quint32 number;
    quint16 artist;
    quint16 album;
    quint8 genre;
    quint16 year;
};

class Tracks : public QAbstractListModel
{
public:
    // Custom roles start above Qt::UserRole so that they do not collide with Qt's own. Each one
    // needs a case in data() and a name in roleNames().
    enum Roles { KeyRole = Qt::UserRole + 1, NumberRole, TitleRole, ArtistRole, AlbumRole, GenreRole, YearRole };

    explicit Tracks(int count)
    {
        m_rows.reserve(count);
        // The moduli keep each value within its narrow type: artist up to 4998, album up to 9972,
        // genre up to 22 and year 1950 to 2024. For i = 99999 this gives number 100000, artist 19,
        // album 269, genre 18 and year 1974.
        for (int i = 0; i < count; ++i)
            m_rows.push_back({quint32(i + 1), quint16(i % 4999), quint16(i % 9973), quint8(i % 23), quint16(1950 + i % 75)});
    }
    // Rows have no children, so a valid parent has to report 0 rows for the model to stay a flat
    // list.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An invalid index has row -1 and yields an empty QVariant here, before the cast to size_t
        // could turn it into a huge position.
        if (index.row() < 0 || size_t(index.row()) >= m_rows.size())
            return {};
        const TrackRow &r = m_rows[size_t(index.row())];
        switch (role) {
        case KeyRole: return QStringLiteral("Track %1").arg(r.number);
        case NumberRole: return r.number;
        case TitleRole: return text(QStringLiteral("Track %1").arg(r.number), {});
        case ArtistRole: return text(QStringLiteral("Artist %1").arg(r.artist), QStringLiteral("artist"));
        case AlbumRole: return text(QStringLiteral("Album %1").arg(r.album), QStringLiteral("album"));
        case GenreRole: return text(QStringLiteral("Genre %1").arg(r.genre), QStringLiteral("genre"));
        case YearRole: return text(QString::number(r.year), {});
        default: return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        // QML looks the roles up by these names, so renaming one means changing the table's QML
        // too.
        return {{KeyRole, "key"}, {NumberRole, "number"}, {TitleRole, "title"}, {ArtistRole, "artist"},
                {AlbumRole, "album"}, {GenreRole, "genre"}, {YearRole, "year"}};
    }

private:
    // Builds the value of one text cell: a map whose "segments" list holds a single segment. With
    // a kind the segment also carries a link, for example {kind: "artist", artist: "Artist 19"};
    // title and year pass no kind and get plain text.
    static QVariantMap text(const QString &value, const QString &kind)
    {
        QVariantMap segment{{QStringLiteral("text"), value}};
        if (!kind.isEmpty())
            segment.insert(QStringLiteral("link"), QVariantMap{{QStringLiteral("kind"), kind}, {kind, value}});
        return {{QStringLiteral("segments"), QVariantList{segment}}};
    }

    std::vector<TrackRow> m_rows;
};

// Takes the VmRSS line of Linux's process status, which is in kB: "VmRSS: 102400 kB" becomes
// 100.0. Returns 0 when the file cannot be opened or has no such line.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Picks the nearest rank from a sorted copy, so the caller's samples keep their order; p runs from
// 0 to 1. With 61 samples and p = 0.95 the position is 0.95 * 60 + 0.5, cut to 57. With p = 1.0 it
// is the last sample, the maximum.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

struct Run
{
    // Times in this struct are milliseconds and memory is in MB. A run without full fills only
    // firstFrame and memory.
    double firstFrame = 0;
    std::vector<double> scrollFrames;
    std::vector<double> jumpFrames;
    int maxLive = 0;
    int live = 0;
    std::vector<double> resizeCalls;
    std::vector<double> resizeFrames;
    double memory = 0;
};

// Shows the table over count tracks; with full set, scrolls end to end,
// jumps to the end and resizes a column frame by frame.
int run(int count, bool full, Run &out)
{
    // Declared before the window so that it is destroyed after it; the view holds a bare pointer
    // to this model.
    Tracks tracks(count);
    QQuickView window;
    window.resize(1280, 800);
    window.setResizeMode(QQuickView::SizeRootObjectToView);

    // The model reaches the table as an initial property.
    window.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(&tracks)}});

    // The frame handler below is a state machine that goes through these phases in order, one step
    // per presented frame. A run without full goes from Settle straight to Done.
    enum Phase { Settle, Scroll, Jump, Resize, Done } phase = Settle;
    QElapsedTimer clock;
    double last = 0;
    int frames = 0;
    bool first = true;
    QQuickItem *root = nullptr;
    QObject *dataView = nullptr;
    double resizeWidth = 200;
    double resizeStart = 0;

    // With the window as context the handler runs in the window's thread, even if a render thread
    // emits the signal, so it may read and set QML properties. It captures locals by reference,
    // which holds because exec() returns before they go out of scope.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (first) {
            first = false;
            out.firstFrame = now;
            last = now;
        }
        const double frame = now - last;
        last = now;
        ++frames;
        switch (phase) {
        case Settle:
            // Memory is read at the eleventh frame, once start-up has calmed down and before
            // scrolling can add to it.
            if (frames > 10) {
                out.memory = residentMegabytes();
                if (!full) {
                    phase = Done;
                    QCoreApplication::quit();
                    return;
                }
                phase = Scroll;
            }
            break;
        case Scroll: {
            out.scrollFrames.push_back(frame);
            QVariant liveValue;
            QMetaObject::invokeMethod(root, "liveDelegates", Q_RETURN_ARG(QVariant, liveValue));
            out.maxLive = std::max(out.maxLive, liveValue.toInt());
            const double y = dataView->property("contentY").toDouble();
            const double maxY = root->property("maxContentY").toDouble();
            if (y >= maxY) {
                // Back to the top, then one jump to the end.
                dataView->setProperty("contentY", 0.0);
                phase = Jump;
                frames = 0;
                break;
            }
            // One step of 1200 px per frame, clamped so that the last one lands exactly on the
            // end. At 52 px a row, 100,000 rows take roughly 4,300 frames.
            dataView->setProperty("contentY", std::min(maxY, y + 1200.0));
            break;
        }
        case Jump:
            // Two frames pass at the top, the third jumps to the end, and frames 4 to 64 are
            // recorded, 61 samples in all. The first of them bears the cost of the jump.
            if (frames == 3)
                dataView->setProperty("contentY", root->property("maxContentY").toDouble());
            else if (frames > 3) {
                out.jumpFrames.push_back(frame);
                // Then a few steps upwards.
                dataView->setProperty("contentY", dataView->property("contentY").toDouble() - 300.0);
            }
            if (frames > 63) {
                phase = Resize;
                frames = 0;
            }
            break;
        case Resize:
            // The first frame of this phase has no resize step behind it, so resizeStart is not
            // set yet. Frames 2 to 61 give 60 samples, each from the end of a step's call to the
            // next swap.
            if (frames > 1)
                out.resizeFrames.push_back(now - resizeStart);
            if (frames > 60) {
                QVariant liveValue;
                QMetaObject::invokeMethod(root, "liveDelegates", Q_RETURN_ARG(QVariant, liveValue));
                out.live = liveValue.toInt();
                phase = Done;
                QCoreApplication::quit();
                return;
            }
            {
                QElapsedTimer call;
                call.start();
                // The width climbs from 200 in steps of 7 to 606, the first value past 600, and
                // then starts again at 200, so each step really changes the layout.
                resizeWidth = resizeWidth >= 600 ? 200 : resizeWidth + 7;
                QMetaObject::invokeMethod(root, "resizeStep", Q_ARG(QVariant, resizeWidth));
                out.resizeCalls.push_back(double(call.nsecsElapsed()) / 1e6);
                resizeStart = double(clock.nsecsElapsed()) / 1e6;
            }
            break;
        case Done:
            return;
        }
        // Requests the next frame. Without it an unchanged scene would stop swapping and the
        // phases would stall; Done returns earlier and so ends the chain.
        window.update();
    });

    // Started before the source is loaded, so the first frame time includes loading the QML, but
    // not filling the model.
    clock.start();
    window.setSource(QUrl::fromLocalFile(QStringLiteral(ITEM_TABLE_QML)));
    if (window.status() != QQuickView::Ready) {
        for (const auto &error : window.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    // The handler uses root and dataView from the Scroll phase on. Both are set before show(), so
    // no frame can arrive ahead of them.
    root = window.rootObject();
    dataView = root->property("dataView").value<QObject *>();
    if (!dataView) {
        std::fprintf(stderr, "the table did not take the desktop layout\n");
        return 1;
    }
    window.show();
    QCoreApplication::exec();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Child mode: prints nothing but the memory figure on standard output, because the parent
    // parses the whole output as one number.
    if (argc > 2 && QByteArray(argv[1]) == "--memory") {
        Run small;
        if (run(QByteArray(argv[2]).toInt(), false, small) != 0)
            return 1;
        std::printf("%.1f\n", small.memory);
        return 0;
    }

    Run big;
    if (run(100000, true, big) != 0)
        return 1;

    // The small table is measured in a new process, since memory that the big run has left
    // resident here would hide the difference.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QStringLiteral("1000")});
    child.waitForFinished(120000);
    const double smallMemory = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble();

    std::printf("item table benchmark: 100,000 tracks, 1280 x 800, rows 52 high, number + 5 tappable texts + menu\n");
    std::printf("  first frame             %8.1f ms (from loading the view; target < 300)\n", big.firstFrame);
    std::printf("  scroll end to end       %8zu frames of 1200 px\n", big.scrollFrames.size());
    std::printf("  frame time  median      %8.2f ms\n", percentile(big.scrollFrames, 0.5));
    std::printf("  frame time  95th pct.   %8.2f ms (target < 16)\n", percentile(big.scrollFrames, 0.95));
    std::printf("  frame time  max         %8.2f ms (target < 50)\n", percentile(big.scrollFrames, 1.0));
    std::printf("  after a jump: median    %8.2f ms, 95th pct. %.2f ms, max %.2f ms (%zu frames)\n",
                percentile(big.jumpFrames, 0.5), percentile(big.jumpFrames, 0.95), percentile(big.jumpFrames, 1.0),
                big.jumpFrames.size());
    std::printf("  live delegates          %8d at the end, at most %d while scrolling\n", big.live, big.maxLive);
    std::printf("  resize step (call)      median %.2f ms, max %.2f ms (target < 8)\n", percentile(big.resizeCalls, 0.5),
                percentile(big.resizeCalls, 1.0));
    std::printf("  resize step (to frame)  median %.2f ms, 95th pct. %.2f ms\n", percentile(big.resizeFrames, 0.5),
                percentile(big.resizeFrames, 0.95));
    std::printf("  resident memory         %8.1f MB at 100,000 rows, %.1f MB at 1,000 rows: %+.1f MB (target within 20)\n",
                big.memory, smallMemory, big.memory - smallMemory);
    return 0;
}
