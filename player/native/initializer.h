#pragma once

#include "player/native/mpv_api.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace player {

// Creates libmpv handles and brings their events to the main event loop, one
// event at a time per handle: the next event is fetched only after the
// callback for the previous one has completed (libmpv keeps an event's memory
// valid only until the next mpv_wait_event on its handle).
//
// Two ways of delivery exist:
// - callback: libmpv's wake-up callback posts a notice to the event loop,
//   which drains the handle's queued events without waiting;
// - worker: a thread per handle blocks in mpv_wait_event and hands each event
//   to the event loop, waiting for it to be handled. It is stopped with
//   mpv_wakeup; the event loop never waits for it, and a worker that has not
//   ended two seconds after its stop is killed.
// The callback way is the default; the worker way is used where the process
// may not map executable memory, or when chosen with setDelivery.
class Initializer
{
public:
    enum class Delivery { callback, worker };
    using EventCallback = std::function<QCoro::Task<>(mpv_event *)>;
    using Options = QList<std::pair<QString, QString>>;

    static Delivery delivery();
    // Chooses the way for handles created from now on; nullopt restores the
    // automatic choice.
    static void setDelivery(std::optional<Delivery> delivery);

    // Creates a handle, applies the options, initialises it and starts
    // delivering its events to callback. Sets LC_NUMERIC to "C" first, as
    // libmpv requires. Throws LibraryError when libmpv refuses; nothing is
    // left behind then.
    static mpv_handle *create(std::shared_ptr<const MpvApi> api, EventCallback callback, const Options &options);

    // Stops delivering the handle's events; no callback runs for it after
    // this returns (an event already being handled finishes). Returns at
    // once. The caller destroys the handle, not sooner than five seconds
    // later (a worker may take up to two seconds to end).
    static void dispose(mpv_handle *handle);

    // Whether events of the handle are being delivered.
    static bool isDelivering(mpv_handle *handle);
};

} // namespace player
