// The now-playing bar and queue dialog over a queue of 100,000 items: the time
// to open the queue dialog (target under 300 ms) and the cost of one position
// tick in the bar (no queue-model work). Run it on an X server
// (xvfb-run -a ./bench_now_playing) or with QT_QPA_PLATFORM=offscreen.

#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_queue_model.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_NowPlayingPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int items = 100000;
    constexpr int ticks = 1000;

    ThemeBuildContext context;
    Theme theme(createM2Theme(QColor(0x65, 0x1f, 0xff), context, ThemeMode::light, AnimationDuration{}));
    Layouts::instance().setTheme(&theme);

    // The queue the views read, without an engine player behind it.
    QList<Playable> playables;
    playables.reserve(items);
    for (int i = 0; i < items; ++i)
        playables << Playable{QStringLiteral("/music/%1.flac").arg(i), QStringLiteral("Track %1").arg(i),
                              {QStringLiteral("Artist %1").arg(i % 100)}, {}};
    MediaPlayer &player = MediaPlayer::instance();
    player.queue()->setPlayables(playables);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Bench.qml")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"(
        import QtQuick
        import Sonarell.NowPlaying
        Item {
            property alias bar: bar
            function openQueue() { return DesktopNowPlayingPlaylist.show(bar) }
            NowPlayingBar { id: bar; anchors.bottom: parent.bottom; width: parent.width; height: implicitHeight }
        })");
    file.close();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    if (view.status() != QQuickView::Ready) {
        out << "the view did not load\n";
        return 1;
    }
    view.resize(1280, 720);
    view.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();

    // Opening the queue dialog: made, laid out and drawn once.
    QElapsedTimer timer;
    timer.start();
    QVariant dialog;
    QMetaObject::invokeMethod(view.rootObject(), "openQueue", Q_RETURN_ARG(QVariant, dialog));
    view.grabWindow();
    const double openMs = timer.nsecsElapsed() / 1e6;
    out << "queue dialog open with " << items << " items: " << openMs << " ms (target < 300 ms)\n";
    QObject *popup = dialog.value<QObject *>();
    if (popup)
        QMetaObject::invokeMethod(popup, "close");
    for (int i = 0; i < 20; ++i)
        app.processEvents();

    // Position ticks: the bindings they re-evaluate, without drawing.
    const int resetsBefore = player.queue()->resetCount();
    timer.restart();
    for (int i = 0; i < ticks; ++i)
        emit player.positionChanged();
    const double tickUs = timer.nsecsElapsed() / 1e3 / ticks;
    out << "one position tick in the bar: " << tickUs << " us (bindings only), queue model resets: "
        << (player.queue()->resetCount() - resetsBefore) << "\n";
    // With a frame drawn after each tick.
    timer.restart();
    for (int i = 0; i < 50; ++i) {
        emit player.positionChanged();
        view.grabWindow();
    }
    out << "one position tick with a frame: " << timer.nsecsElapsed() / 1e6 / 50 << " ms\n";
    out.flush();
    return 0;
}
