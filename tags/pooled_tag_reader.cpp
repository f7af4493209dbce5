/*
 * Spreads tag requests over a fixed set of reader slots and makes the rest wait in line. Both
 * parse() overloads end in acquire(), which claims a place on a slot or waits for one, runs the
 * request there and gives the place back through release(). Requests share the State with its
 * counts and queue, so they can finish after the pool is gone. No lock guards those counts, so
 * calls must not come from several threads at once.
 */
#include "tags/pooled_tag_reader.h"

#include "platform/async.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tags {
namespace {

// Takes the pointer by value so that the coroutine frame keeps the reader alive until its disposal
// ends.
QCoro::Task<> disposeReplaced(std::shared_ptr<TagReader> reader)
{
    co_await reader->dispose();
}

} // namespace

PooledTagReader::PooledTagReader(int size)
{
    if (size < 1)
        throw std::invalid_argument("[PooledTagReader] size must be at least 1");
    m_state = std::make_shared<State>();
    for (int i = 0; i < size; ++i) {
        auto lease = std::make_shared<State::Lease>();
        lease->reader = std::make_shared<TagReader>();
        m_state->depth.append(std::max(1, lease->reader->platformReader().pipelineDepth()));
        m_state->readers.push_back(std::move(lease));
        m_state->inFlight.append(0);
        m_state->useCounts.append(0);
    }
}

// A destructor cannot await, so the disposal runs detached. It concerns leases that acquire()
// retired; dispose() handles the readers still in their slots.
PooledTagReader::State::Lease::~Lease()
{
    if (retired && reader)
        platform::runDetached(disposeReplaced(std::move(reader)),
                              QStringLiteral("PooledTagReader: dispose of a replaced reader"));
}

QList<bool> PooledTagReader::busy() const
{
    QList<bool> busy;
    for (int count : m_state->inFlight)
        busy.append(count > 0);
    return busy;
}

qsizetype PooledTagReader::State::freeSlot() const
{
    // With depth {1, 3} and inFlight {1, 2} no slot is idle but slot 1 has room, so the result is
    // 1; with inFlight {1, 3} it is -1.
    const qsizetype idle = inFlight.indexOf(0);
    if (idle >= 0)
        return idle;
    for (qsizetype i = 0; i < inFlight.size(); ++i) {
        if (inFlight[i] < depth[i])
            return i;
    }
    return -1;
}

QCoro::Task<Tags> PooledTagReader::parse(QString uri, std::optional<QString> coverFile)
{
    return parse(std::move(uri), std::move(coverFile), kParseTimeout);
}

QCoro::Task<Tags> PooledTagReader::parse(QString uri, std::optional<QString> coverFile,
                                         std::chrono::milliseconds timeout)
{
    // The closure moves into the frame of acquire(), so uri and coverFile outlast the wait for a
    // slot.
    return acquire(m_state, [uri = std::move(uri), coverFile = std::move(coverFile), timeout](TagReader &reader) {
        return reader.parse(uri, coverFile, timeout);
    });
}

void PooledTagReader::State::release(qsizetype slot)
{
    // If a request waits, the count is raised again before the wake-up, so freeSlot() cannot give
    // the same place away in between.
    --inFlight[slot];
    if (waiting.empty())
        return;
    // Handed straight to the first waiting request, already counted.
    ++inFlight[slot];
    waiting.wakeOne(slot);
}

void PooledTagReader::State::close()
{
    closed = true;
    waiting.wakeAll();
}

QCoro::Task<Tags> PooledTagReader::acquire(std::shared_ptr<State> state, Request request)
{
    if (state->closed)
        throw platform::SemaphoreClosedError();
    // First come, first served: an idle slot is only taken when nobody waits.
    qsizetype slot = state->waiting.empty() ? state->freeSlot() : -1;
    if (slot < 0) {
        auto waiter = state->waiting.wait(); // lives in this frame while it waits
        const std::optional<qsizetype> handed = co_await waiter;
        if (!handed)
            throw platform::SemaphoreClosedError(); // woken by close(), not by a slot
        // release() handed a place on this slot over, already counted.
        slot = *handed;
    } else {
        ++state->inFlight[slot];
    }

    if (++state->useCounts[slot] == kMaxUseCount) {
        state->useCounts[slot] = 0;
        // Disposed once the requests still running on it end.
        state->readers[std::size_t(slot)]->retired = true;
        auto replacement = std::make_shared<State::Lease>();
        replacement->reader = std::make_shared<TagReader>();
        state->depth[slot] = std::max(1, replacement->reader->platformReader().pipelineDepth());
        state->readers[std::size_t(slot)] = std::move(replacement);
    }
    // Fetched after the replacement, so the request that reaches the limit already runs on the new
    // reader. This copy keeps the reader alive if a later request replaces it.
    auto lease = state->readers[std::size_t(slot)];

    // Whatever the outcome, the slot is freed (or handed to the next
    // waiting request) when the request ends.
    struct SlotRelease {
        State *state;
        qsizetype slot;
        ~SlotRelease() { state->release(slot); }
    } release{state.get(), slot};

    co_return co_await request(*lease->reader);
}

QCoro::Task<> PooledTagReader::dispose()
{
    auto state = m_state;
    std::vector<QCoro::Task<>> disposals;
    for (const auto &lease : state->readers)
        disposals.push_back(lease->reader->dispose());
    // The first failure is kept until close() has run, so that a failed disposal neither skips the
    // others nor leaves requests waiting.
    std::exception_ptr failure;
    for (auto &disposal : disposals) {
        try {
            co_await disposal;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    state->close();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tags
