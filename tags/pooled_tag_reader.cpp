#include "tags/pooled_tag_reader.h"

#include "platform/async.h"

#include <stdexcept>
#include <utility>

namespace tags {
namespace {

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
        m_state->readers.push_back(std::make_shared<TagReader>());
        m_state->busy.append(false);
        m_state->useCounts.append(0);
    }
}

QCoro::Task<Tags> PooledTagReader::parse(QString uri, std::optional<QString> coverFile)
{
    return acquire(m_state, [uri = std::move(uri), coverFile = std::move(coverFile)](TagReader &reader) {
        return reader.parse(uri, coverFile, kParseTimeout);
    });
}

void PooledTagReader::State::release(qsizetype slot)
{
    busy[slot] = false;
    if (waiting.empty())
        return;
    Waiter *next = waiting.front();
    waiting.pop_front();
    next->slot = slot;
    busy[slot] = true;
    wake(next);
}

void PooledTagReader::State::close()
{
    closed = true;
    for (Waiter *waiter : std::exchange(waiting, {})) {
        waiter->closed = true;
        wake(waiter);
    }
}

void PooledTagReader::State::wake(Waiter *waiter)
{
    m_ready.push_back(waiter);
    if (m_resuming)
        return;
    m_resuming = true;
    while (!m_ready.empty()) {
        Waiter *ready = m_ready.front();
        m_ready.pop_front();
        ready->handle.resume();
    }
    m_resuming = false;
}

QCoro::Task<Tags> PooledTagReader::acquire(std::shared_ptr<State> state, Request request)
{
    if (state->closed)
        throw platform::SemaphoreClosedError();
    // First come, first served: an idle slot is only taken when nobody waits.
    qsizetype slot = state->waiting.empty() ? state->busy.indexOf(false) : -1;
    if (slot < 0) {
        struct Suspend {
            State *state;
            State::Waiter *waiter;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                waiter->handle = handle;
                state->waiting.push_back(waiter);
            }
            void await_resume() const noexcept {}
        };
        State::Waiter waiter;
        co_await Suspend{state.get(), &waiter};
        if (waiter.closed)
            throw platform::SemaphoreClosedError();
        // release() handed this slot over, already marked busy.
        slot = waiter.slot;
    }

    state->busy[slot] = true;
    if (++state->useCounts[slot] == kMaxUseCount) {
        state->useCounts[slot] = 0;
        platform::runDetached(disposeReplaced(std::move(state->readers[std::size_t(slot)])),
                              QStringLiteral("PooledTagReader: dispose of a replaced reader"));
        state->readers[std::size_t(slot)] = std::make_shared<TagReader>();
    }
    auto reader = state->readers[std::size_t(slot)];

    // Whatever the outcome, the slot is freed (or handed to the next
    // waiting request) when the request ends.
    struct SlotRelease {
        State *state;
        qsizetype slot;
        ~SlotRelease() { state->release(slot); }
    } release{state.get(), slot};

    co_return co_await request(*reader);
}

QCoro::Task<> PooledTagReader::dispose()
{
    auto state = m_state;
    std::vector<QCoro::Task<>> disposals;
    for (const auto &reader : state->readers)
        disposals.push_back(reader->dispose());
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
