// A launch of the application reduced to its single-instance claim, for the
// tests: the running instance prints "primary <arguments>" and every handed
// over list as "received <arguments>" (JSON), blocks its event loop for 7 s on
// "busy", and ends on "quit" or the end of its input; a later launch ends at once with the claim's exit status.

#include "window/launch_arguments.h"
#include "window/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

void print(const char *what, const QStringList &arguments)
{
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    std::printf("%s %s\n", what, json.constData());
    std::fflush(stdout);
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
    if (SingleInstance *instance = SingleInstance::current()) {
        QObject::connect(instance, &SingleInstance::argumentsReceived,
                         [](const QStringList &received) { print("received", received); });
    }
    print("primary", arguments);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        const QByteArray command(buffer, int(count > 0 ? count : 0));
        if (count <= 0 || command.contains("quit")) {
            app.quit();
        } else if (command.contains("busy")) {
            // A window that does not come back to its event loop for a while.
            std::printf("busy\n");
            std::fflush(stdout);
            QThread::sleep(7);
        }
    });
    return app.exec();
}
