#pragma once

#include "mpris/mpris_enums.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <functional>

// The callbacks through which the requests of other programs leave the
// service. Each is optional; the service waits for a callback's task before
// it replies, and answers "org.freedesktop.DBus.Error.Failed" when the task
// fails. Without a callback the request does nothing and succeeds.
struct MPRISEventHandler
{
    using Action = std::function<QCoro::Task<>()>;

    Action next;         // method Next
    Action previous;     // method Previous
    Action pause;        // method Pause
    Action playPause;    // method PlayPause
    Action play;         // method Play
    // Method Seek: the requested offset (may be negative).
    std::function<QCoro::Task<>(std::chrono::microseconds offset)> seek;
    // Method SetPosition: the address decoded from the track id (empty when
    // it names no track) and the position.
    std::function<QCoro::Task<>(QUrl uri, std::chrono::microseconds position)> setPosition;
    // Method OpenUri: a local file or folder, or an address of an advertised
    // network scheme.
    std::function<QCoro::Task<>(QUrl uri)> openUri;
    // Property Sets.
    std::function<QCoro::Task<>(MPRISLoopStatus status)> loopStatus;
    std::function<QCoro::Task<>(double rate)> rate;
    std::function<QCoro::Task<>(bool shuffle)> shuffle;
    std::function<QCoro::Task<>(double volume)> volume;
    // The window: method Raise, method Quit, property Set of Fullscreen.
    Action raise;
    Action quit;
    std::function<QCoro::Task<>(bool fullscreen)> fullscreen;
};
