/*
 * Sets up libmpv handles and carries their events to the event loop one at a time. create() enters
 * the handle in one of two tables, according to delivery(), and dispose() takes it out again. On
 * the callback way, wakeup posts onNotice, which starts drain; on the worker way, EventWorker
 * posts handOver and blocks until that acknowledges the event. The tables are plain hashes without
 * a lock, so create, dispose and the notices belong on the event loop's thread.
 */
#include "player/native/initializer.h"

#include "player/errors.h"
#include "player/event_loop.h"
#include "player/native/execmem_restriction.h"
#include "platform/async.h"

#include <QHash>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <clocale>

namespace player {

namespace {

// The way forced by setDelivery; while empty, isExecmemRestricted decides.
std::optional<Initializer::Delivery> chosenDelivery;

// How long a stopped worker may take to end before it is killed.
constexpr std::chrono::milliseconds workerStopTime{2000};

// --- callback way -------------------------------------------------------

struct CallbackEntry
{
    std::shared_ptr<const MpvApi> api;
    Initializer::EventCallback callback;
    // True while a drain runs. A second drain would fetch the next event while a suspended
    // callback still reads the previous one.
    bool draining = false;
    bool again = false;
};

QHash<mpv_handle *, std::shared_ptr<CallbackEntry>> &callbackEntries()
{
    static QHash<mpv_handle *, std::shared_ptr<CallbackEntry>> entries;
    return entries;
}

QCoro::Task<> drain(mpv_handle *handle, std::shared_ptr<CallbackEntry> entry)
{
    entry->draining = true;
    do {
        // Cleared before the queue is read: a notice that arrives while a callback is suspended
        // sets it again, and the loop makes another pass instead of leaving events in the queue.
        entry->again = false;
        // Checked before each fetch, because dispose may have removed the entry while a callback
        // was suspended. Comparing the entry itself also stops this drain when a new handle has
        // been registered at the same address.
        while (callbackEntries().value(handle) == entry) {
            mpv_event *event = entry->api->wait_event(handle, 0);
            if (!event || event->event_id == MPV_EVENT_NONE)
                break;
            try {
                co_await entry->callback(event);
            } catch (...) {
                // A callback that throws costs only its own event; the loop goes on with the next
                // one.
                platform::printError(QStringLiteral("libmpv event"), std::current_exception());
            }
        }
    } while (entry->again && callbackEntries().value(handle) == entry);
    entry->draining = false;
}

void onNotice(mpv_handle *handle)
{
    const auto entry = callbackEntries().value(handle);
    if (!entry)
        return; // disposed
    if (entry->draining) {
        entry->again = true; // the running drain makes one more pass
        return;
    }
    platform::runDetached(drain(handle, entry), QStringLiteral("libmpv event delivery"));
}

// Called by libmpv on any of its threads: only posts to the event loop.
void wakeup(void *context)
{
    auto *handle = static_cast<mpv_handle *>(context);
    postToEventLoop([handle] { onNotice(handle); });
}

// --- worker way ---------------------------------------------------------

struct WorkerShared
{
    std::shared_ptr<const MpvApi> api;
    mpv_handle *handle = nullptr;
    Initializer::EventCallback callback;
    std::atomic<bool> stop{false};
    // Released once for each handed-over event and once by dispose. The worker acquires it before
    // fetching again, which keeps the event's memory valid while the callback uses it.
    QSemaphore acknowledged;
};

QCoro::Task<> handOver(std::shared_ptr<WorkerShared> shared, mpv_event *event)
{
    // An event posted before dispose but reached after it skips the callback. The release below
    // happens in either case, and after an exception too, so the worker is not left blocked.
    if (!shared->stop) {
        try {
            co_await shared->callback(event);
        } catch (...) {
            platform::printError(QStringLiteral("libmpv event"), std::current_exception());
        }
    }
    shared->acknowledged.release();
}

class EventWorker : public QThread
{
public:
    explicit EventWorker(std::shared_ptr<WorkerShared> shared) : m_shared(std::move(shared))
    {
        setObjectName(QStringLiteral("libmpv events"));
    }

protected:
    void run() override
    {
        WorkerShared &s = *m_shared;
        while (!s.stop) {
            // Waits without a time limit. The stop flag is read again right after, since the
            // return may come from the wake-up sent by dispose.
            mpv_event *event = s.api->wait_event(s.handle, -1);
            if (s.stop)
                break;
            if (!event || event->event_id == MPV_EVENT_NONE)
                continue;
            // The lambda shares ownership of the state and does not refer to the thread object, so
            // it may still run after the worker has ended.
            postToEventLoop([shared = m_shared, event] {
                platform::runDetached(handOver(shared, event), QStringLiteral("libmpv event delivery"));
            });
            s.acknowledged.acquire();
        }
    }

private:
    std::shared_ptr<WorkerShared> m_shared;
};

struct WorkerEntry
{
    std::shared_ptr<WorkerShared> shared;
    std::unique_ptr<EventWorker> thread;
    // Should the process end before a stopped worker was reaped.
    ~WorkerEntry()
    {
        if (thread && thread->isRunning() && !thread->wait(QDeadlineTimer(2000))) {
            thread->terminate();
            // Termination does not take effect at once, and a QThread object must not be destroyed
            // while its thread runs.
            thread->wait();
        }
    }
};

QHash<mpv_handle *, std::shared_ptr<WorkerEntry>> &workerEntries()
{
    static QHash<mpv_handle *, std::shared_ptr<WorkerEntry>> entries;
    return entries;
}

} // namespace

Initializer::Delivery Initializer::delivery()
{
    if (chosenDelivery)
        return *chosenDelivery;
    return isExecmemRestricted() ? Delivery::worker : Delivery::callback;
}

void Initializer::setDelivery(std::optional<Delivery> delivery)
{
    chosenDelivery = delivery;
}

mpv_handle *Initializer::create(std::shared_ptr<const MpvApi> api, EventCallback callback, const Options &options)
{
    // libmpv refuses to create a handle under any other numeric locale. The
    // Qt application object sets the locale from the environment, so this
    // must happen after it exists, right before creation.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = api->create();
    if (!handle)
        throw LibraryError(QStringLiteral("libmpv could not create a player instance (mpv_create failed)"));
    // Options go in between creation and initialisation, because libmpv reads some of them only
    // while it starts up. The first one refused ends the whole creation.
    for (const auto &[name, value] : options) {
        const int status = api->set_option_string(handle, name.toUtf8().constData(), value.toUtf8().constData());
        if (status < 0) {
            api->terminate_destroy(handle);
            throw LibraryError(QStringLiteral("libmpv refused the option %1=%2: %3").arg(name, value, api->errorText(status)));
        }
    }
    const int status = api->initialize(handle);
    if (status < 0) {
        api->terminate_destroy(handle);
        throw LibraryError(QStringLiteral("libmpv could not be initialised: %1").arg(api->errorText(status)));
    }

    if (delivery() == Delivery::callback) {
        auto entry = std::make_shared<CallbackEntry>();
        entry->api = api;
        entry->callback = std::move(callback);
        callbackEntries().insert(handle, entry);
        api->set_wakeup_callback(handle, &wakeup, handle);
        // Events queued before the callback was installed.
        postToEventLoop([handle] { onNotice(handle); });
    } else {
        auto entry = std::make_shared<WorkerEntry>();
        entry->shared = std::make_shared<WorkerShared>();
        entry->shared->api = api;
        entry->shared->handle = handle;
        entry->shared->callback = std::move(callback);
        entry->thread = std::make_unique<EventWorker>(entry->shared);
        workerEntries().insert(handle, entry);
        // Started last, because run() reads the shared state from its own thread straight away.
        entry->thread->start();
    }
    return handle;
}

void Initializer::dispose(mpv_handle *handle)
{
    // Both tables are tried instead of asking delivery(), whose answer may have changed since the
    // handle was created. Taking the entry out also ends a suspended drain at its next check.
    if (const auto entry = callbackEntries().take(handle)) {
        // Ends further wake-ups; notices already posted find no entry in onNotice and do nothing.
        entry->api->set_wakeup_callback(handle, nullptr, nullptr);
        return;
    }
    if (const auto entry = workerEntries().take(handle)) {
        // Set before the two calls that unblock the worker, which checks the flag after either
        // wait. The other way round, it could wake, see no stop and block again.
        entry->shared->stop = true;
        entry->shared->api->wakeup(handle);    // leaves a blocking mpv_wait_event
        entry->shared->acknowledged.release(); // leaves a wait for an acknowledgement
        // The event loop does not wait for the worker: it normally ends at
        // once; one that has not ended two seconds later is killed.
        auto reap = [entry] {
            if (!entry->thread->isFinished()) {
                qWarning("libmpv event worker did not stop within %d ms; killing it", int(workerStopTime.count()));
                entry->thread->terminate();
            }
            entry->thread->wait();
        };
        // The timer's copy of reap keeps the entry, and with it the QThread and shared state,
        // alive until it fires. Without an application object no timer can run, so the wait
        // happens here, for at most two seconds before the kill.
        if (QCoreApplication::instance()) {
            QTimer::singleShot(workerStopTime, QCoreApplication::instance(), reap);
        } else {
            entry->thread->wait(QDeadlineTimer(workerStopTime));
            reap();
        }
    }
}

bool Initializer::isDelivering(mpv_handle *handle)
{
    return callbackEntries().contains(handle) || workerEntries().contains(handle);
}

} // namespace player
