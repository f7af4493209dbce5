#pragma once

#include "player/event_loop.h"
#include "player/models/audio_params.h"
#include "player/models/media.h"
#include "player/models/playlist_mode.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace player {

// The handle of one listener; cancel() stops its deliveries.
class Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<bool> active) : m_active(std::move(active)) {}
    void cancel()
    {
        if (m_active)
            *m_active = false;
    }
    bool isActive() const { return m_active && *m_active; }

private:
    std::shared_ptr<bool> m_active;
};

template<typename T>
class Stream;

// A multi-listener channel of values, used on the main event loop. Values
// reach the listeners later, from the event loop, in the order in which they
// were added; a value goes to the listeners present when it was added. close()
// ends every listener (after the values added before it) and the channel
// rejects values from then on.
template<typename T>
class Channel
{
public:
    struct Listener
    {
        std::function<void(const T &)> onValue;
        std::function<void()> onDone;
        QPointer<QObject> context;
        bool hasContext = false;
        std::shared_ptr<bool> active;
        bool distinct = false;
        std::optional<T> last;
        bool done = false;

        bool alive() const { return *active && !done && (!hasContext || context); }
    };
    struct Shared
    {
        std::vector<std::shared_ptr<Listener>> listeners;
        bool closed = false;
    };

    Channel() = default;
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    bool isClosed() const { return m_shared->closed; }

    // Adds a value unless the channel is closed.
    void add(T value)
    {
        auto &listeners = m_shared->listeners;
        std::erase_if(listeners, [](const auto &l) { return !l->alive(); });
        if (m_shared->closed || listeners.empty())
            return;
        postToEventLoop([targets = listeners, value = std::move(value)] {
            for (const auto &listener : targets)
                deliver(*listener, value);
        });
    }

    // Closes the channel: every listener gets its end after the pending values.
    void close()
    {
        if (m_shared->closed)
            return;
        m_shared->closed = true;
        postToEventLoop([shared = m_shared] {
            auto listeners = std::move(shared->listeners);
            shared->listeners.clear();
            for (const auto &listener : listeners)
                finish(*listener);
        });
    }

    Stream<T> stream(bool distinct) const { return Stream<T>(m_shared, distinct); }

    static Subscription listen(const std::shared_ptr<Shared> &shared, bool distinct, QObject *context,
                               std::function<void(const T &)> onValue, std::function<void()> onDone)
    {
        auto listener = std::make_shared<Listener>();
        listener->onValue = std::move(onValue);
        listener->onDone = std::move(onDone);
        listener->context = context;
        listener->hasContext = context != nullptr;
        listener->active = std::make_shared<bool>(true);
        listener->distinct = distinct;
        Subscription subscription(listener->active);
        if (shared->closed)
            postToEventLoop([listener] { finish(*listener); });
        else
            shared->listeners.push_back(listener);
        return subscription;
    }

private:
    static void deliver(Listener &listener, const T &value)
    {
        if (!listener.alive())
            return;
        if constexpr (std::equality_comparable<T>) {
            if (listener.distinct) {
                if (listener.last && *listener.last == value)
                    return;
                listener.last = value;
            }
        }
        if (listener.onValue)
            listener.onValue(value);
    }
    static void finish(Listener &listener)
    {
        if (!listener.alive())
            return;
        listener.done = true;
        if (listener.onDone)
            listener.onDone();
    }

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

// A view of a channel that any number of listeners can listen to. A distinct
// stream drops, per listener, a value equal to the last one that this same
// listener received; the first value a listener sees always reaches it.
template<typename T>
class Stream
{
public:
    Stream() = default;
    Stream(std::shared_ptr<typename Channel<T>::Shared> shared, bool distinct)
        : m_shared(std::move(shared)), m_distinct(distinct)
    {
    }

    // Listens until cancelled, until context is destroyed, or until the
    // channel closes (then onDone runs once).
    Subscription listen(QObject *context, std::function<void(const T &)> onValue,
                        std::function<void()> onDone = {}) const
    {
        return Channel<T>::listen(m_shared, m_distinct, context, std::move(onValue), std::move(onDone));
    }
    Subscription listen(std::function<void(const T &)> onValue, std::function<void()> onDone = {}) const
    {
        return listen(nullptr, std::move(onValue), std::move(onDone));
    }
    bool isDistinct() const { return m_distinct; }

private:
    std::shared_ptr<typename Channel<T>::Shared> m_shared;
    bool m_distinct = false;
};

// The fifteen streams of a player. audioParams and error pass every value;
// the others drop repeats per listener.
struct PlayerStream
{
    Stream<Playlist> playlist;
    Stream<bool> playing;
    Stream<bool> completed;
    Stream<Duration> position;
    Stream<Duration> duration;
    Stream<double> volume;
    Stream<double> rate;
    Stream<double> pitch;
    Stream<bool> buffering;
    Stream<Duration> buffer;
    Stream<double> bufferingPercentage;
    Stream<PlaylistMode> playlistMode;
    Stream<AudioParams> audioParams;
    Stream<std::optional<double>> audioBitrate;
    Stream<QString> error;
    // Pass every value.
    Stream<ItemFailure> itemFailed;
    // An item of the queue held now was loaded.
    Stream<ItemLoaded> itemLoaded;
    // An error of an item of the queue held now (the error stream has
    // every error, whoever it belongs to).
    Stream<ItemFailure> itemError;
};

} // namespace player
