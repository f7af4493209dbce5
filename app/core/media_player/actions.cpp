/*
 * Gives each hook a default that logs its own name, so a hook nobody has assigned can still be
 * called. Assigning a slot replaces the whole default, including the storing done by the mix hook,
 * unless the new reaction keeps the old function and calls it.
 */
#include "app/core/media_player/actions.h"

#include "app/core/configuration/configuration.h"
#include "platform/async.h"

#include <QDebug>

namespace actions {

void printHookLine(const char *name)
{
    qDebug().noquote() << QStringLiteral("actions.cpp: %1").arg(QLatin1String(name));
}

void printHookLine(const char *name, const QString &argument)
{
    // Both values go in through one arg call, so a "%20" inside an address is not taken for a
    // placeholder.
    qDebug().noquote() << QStringLiteral("actions.cpp: %1: %2").arg(QLatin1String(name), argument);
}

std::function<void()> mediaPlayerOpenOnOpen = [] { printHookLine("mediaPlayerOpenOnOpen"); };

std::function<void(QString)> mediaPlayerUpdateCurrentOnUpdateCurrent = [](QString uri) {
    printHookLine("mediaPlayerUpdateCurrentOnUpdateCurrent", uri);
};

std::function<void()> mediaPlayerSetCrossfadeDurationPlayerReset = [] {
    printHookLine("mediaPlayerSetCrossfadeDurationPlayerReset");
};

std::function<void()> mediaPlayerSetCrossfadeDurationOnError = [] {
    printHookLine("mediaPlayerSetCrossfadeDurationOnError");
};

std::function<void()> mediaPlayerSetExclusiveAudioOnError = [] {
    printHookLine("mediaPlayerSetExclusiveAudioOnError");
};

std::function<void(bool)> mediaPlayerSetMixOnMix = [](bool value) {
    printHookLine("mediaPlayerSetMixOnMix", value ? QStringLiteral("true") : QStringLiteral("false"));
    // Before the settings are ready the value is logged but not stored.
    if (!Configuration::isInitialized())
        return;
    ConfigurationChanges changes;
    changes.nowPlayingStartMixAfterEnding = value;
    platform::runDetached(Configuration::instance().set(std::move(changes)),
                          QStringLiteral("actions: mediaPlayerSetMixOnMix"));
};

} // namespace actions
