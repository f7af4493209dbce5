#pragma once

#include <functional>

// The hooks through which launch requests reach the user interface; the
// interface assigns its reactions at start-up. Each default only prints its
// line ("actions.cpp: <name>"). Called on the event loop; must not block.
namespace actions {

// A launch request was opened in the player.
extern std::function<void()> intentPlayOnMediaPlayerOpen;
// The saved queue was reopened at start-up (no launch request was pending).
extern std::function<void()> intentNotifyOnPlaybackStateRestore;

} // namespace actions
