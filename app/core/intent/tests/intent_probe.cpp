// The launch path of the application reduced to its requests: claims the
// single instance, and as the running instance plays its own request and
// every request a later launch hands over through a real coordinator (libmpv
// on the null output). Prints "ready" once the start-up restore is done and
// "queue <uris>" (JSON) whenever the queue changes; ends on "quit".

#include "app/core/intent/intent.h"
#include "app/core/media_player/media_player.h"
#include "platform/async.h"
#include "player/vivaplay.h"
#include "window/launch_arguments.h"
#include "window/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QCoro::Task<> start(Intent &intent)
{
    co_await intent.notify(PlaybackState{});
    printLine("ready");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = absoluteLaunchArguments(app.arguments().mid(1), QDir::currentPath());
    switch (SingleInstance::claim(arguments)) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Failed:
        return 1;
    case SingleInstance::Outcome::Primary:
        break;
    }

    qputenv("SONARELL_MPV_AO", "null");
    player::Vivaplay::ensureInitialized();
    MediaPlayer &player = MediaPlayer::instance();
    Intent &intent = Intent::instance();
    intent.takeArguments(arguments);

    QStringList shown;
    QObject::connect(&player, &MediaPlayer::stateChanged, [&] {
        QStringList uris;
        for (const Playable &playable : player.state().playables)
            uris.append(playable.uri);
        if (uris == shown)
            return;
        shown = uris;
        printLine("queue " + QJsonDocument(QJsonArray::fromStringList(uris)).toJson(QJsonDocument::Compact));
    });
    if (SingleInstance *instance = SingleInstance::current()) {
        QObject::connect(instance, &SingleInstance::argumentsReceived, [&intent](const QStringList &received) {
            if (!received.isEmpty())
                platform::runDetached(intent.play(received.first()), QStringLiteral("probe: play"));
        });
    }
    platform::runDetached(start(intent), QStringLiteral("probe: start"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0 || QByteArray(buffer, int(count)).contains("quit")) {
            player.dispose();
            app.quit();
        }
    });
    return app.exec();
}
