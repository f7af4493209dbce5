/*
 * Gives the global hooks callable defaults; a reaction assigned during another file's static
 * initialisation could be overwritten by these.
 */
#include "app/core/intent/intent_actions.h"

#include "app/core/media_player/actions.h"

namespace actions {

std::function<void()> intentPlayOnMediaPlayerOpen = [] { printHookLine("intentPlayOnMediaPlayerOpen"); };

std::function<void()> intentNotifyOnPlaybackStateRestore = [] { printHookLine("intentNotifyOnPlaybackStateRestore"); };

std::function<void(const IntentFailure &)> intentPlayOnFailure = [](const IntentFailure &failure) {
    // Prints the request only; kind and detail are left out.
    printHookLine("intentPlayOnFailure", failure.request);
};

} // namespace actions
