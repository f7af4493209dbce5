#pragma once

#include <QString>

#include <functional>

// The hooks through which the media player reaches the user interface. The
// interface installs its reactions by assigning these slots at start-up; each
// default only prints its line ("actions.cpp: <name>", with ": <argument>"
// where it takes one), and the mix hook also stores the mix setting when the
// settings are ready. A hook is called on the event loop and must not block;
// asynchronous work goes through platform::runDetached.
namespace actions {

// The default reaction after MediaPlayer::open has opened the queue.
extern std::function<void()> mediaPlayerOpenOnOpen;
// The current item's tags were read; the argument is its address.
extern std::function<void(QString)> mediaPlayerUpdateCurrentOnUpdateCurrent;
// A crossfade change rebuilt the engine player.
extern std::function<void()> mediaPlayerSetCrossfadeDurationPlayerReset;
// A crossfade duration was refused because exclusive audio is on.
extern std::function<void()> mediaPlayerSetCrossfadeDurationOnError;
// Exclusive audio was refused because a crossfade duration is set.
extern std::function<void()> mediaPlayerSetExclusiveAudioOnError;
// The mix was turned on or off; the argument is the requested value.
extern std::function<void(bool)> mediaPlayerSetMixOnMix;

// The default bodies, for code that wraps a slot and still wants the line.
void printHookLine(const char *name);
void printHookLine(const char *name, const QString &argument);

} // namespace actions
