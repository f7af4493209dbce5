#pragma once

#include <QString>

#include <functional>

// The hooks through which launch requests reach the user interface; the
// interface assigns its reactions at start-up. Each default only prints its
// line ("actions.cpp: <name>"). Called on the event loop; must not block.
namespace actions {

// A launch request was opened in the player.
extern std::function<void()> intentPlayOnMediaPlayerOpen;
// The saved queue was reopened at start-up (no launch request was pending).
extern std::function<void()> intentNotifyOnPlaybackStateRestore;

// Why a request plays nothing, for the user to read.
struct IntentFailure
{
    enum class Kind {
        NotFound,    // no such file or folder
        NoAudio,     // a folder without audio files
        NotPlayable, // neither a file, a folder nor an address that plays
        TooLong,     // longer than platform::kMaximumAddressLength
        OpenFailed,  // the player could not open it; detail says why
    };
    Kind kind = Kind::NotPlayable;
    QString request; // as given
    QString detail;
};
// A request played nothing.
extern std::function<void(const IntentFailure &)> intentPlayOnFailure;

} // namespace actions
