#pragma once

#include "tags/tag_reader.h"

#include "platform/async_semaphore.h"
#include "platform/wait_queue.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tags {

// A fixed number of TagReaders that read several files at once: a request
// takes the first idle reader in index order, else the first one with room
// for another request (a reader whose platform reader queues requests
// serves up to its pipelineDepth() at once, others one), or waits (first
// come, first served) and is handed the next room that frees up.
class PooledTagReader
{
public:
    static constexpr std::chrono::seconds kParseTimeout{2};
    // A reader is replaced after this many uses.
    static constexpr std::uint64_t kMaxUseCount = std::uint64_t(1) << 32;

    // size must be at least 1 (std::invalid_argument otherwise).
    explicit PooledTagReader(int size);

    PooledTagReader(const PooledTagReader &) = delete;
    PooledTagReader &operator=(const PooledTagReader &) = delete;

    int size() const { return int(m_state->readers.size()); }

    // Reads uri through an idle reader, with a time-out of 2 seconds.
    QCoro::Task<Tags> parse(QString uri, std::optional<QString> coverFile);
    // The same with the given time-out (a second, longer try of a file whose
    // first read ran out of time).
    QCoro::Task<Tags> parse(QString uri, std::optional<QString> coverFile, std::chrono::milliseconds timeout);

    // Disposes every reader at once and waits for all of them; then no
    // further request is admitted (they fail with SemaphoreClosedError).
    QCoro::Task<> dispose();

    TagReader &reader(int index) const { return *m_state->readers.at(std::size_t(index))->reader; }
    // Whether each slot serves a request right now.
    QList<bool> busy() const;
    // Acquisitions of each slot since its reader was built.
    QList<std::uint64_t> useCounts() const { return m_state->useCounts; }

private:
    // Shared with the running requests, so that they may outlive the pool.
    struct State {
        // A reader and the requests on it; a reader replaced while requests
        // run on it is disposed when the last of them ends.
        struct Lease {
            std::shared_ptr<TagReader> reader;
            bool retired = false;
            ~Lease();
        };

        TagReaderConfiguration configuration = tagReaderConfiguration();
        std::vector<std::shared_ptr<Lease>> readers;
        QList<int> inFlight;
        QList<int> depth;
        QList<std::uint64_t> useCounts;
        // Requests waiting for a slot, first come, first served; each is
        // handed the slot it gets.
        platform::WaitQueue waiting;
        bool closed = false;

        // The slot a new request takes now: the first idle one, else the
        // first with room; -1 when all are full.
        qsizetype freeSlot() const;
        // Frees a place on slot, handing it straight to the first waiting
        // request.
        void release(qsizetype slot);
        // Fails every waiting and every later request.
        void close();
    };
    using Request = std::function<QCoro::Task<Tags>(TagReader &)>;

    static QCoro::Task<Tags> acquire(std::shared_ptr<State> state, Request request);

    std::shared_ptr<State> m_state;
};

} // namespace tags
