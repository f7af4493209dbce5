#include "tags/pooled_tag_reader.h"

#include "platform/async.h"

#include <stdexcept>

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
    m_state = std::make_shared<State>(size);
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

QCoro::Task<Tags> PooledTagReader::acquire(std::shared_ptr<State> state, Request request)
{
    auto permit = co_await state->permits.acquire();

    // The permit guarantees a free slot.
    const auto slot = state->busy.indexOf(false);
    Q_ASSERT(slot >= 0);
    state->busy[slot] = true;
    if (++state->useCounts[slot] == kMaxUseCount) {
        state->useCounts[slot] = 0;
        platform::runDetached(disposeReplaced(std::move(state->readers[std::size_t(slot)])),
                              QStringLiteral("PooledTagReader: dispose of a replaced reader"));
        state->readers[std::size_t(slot)] = std::make_shared<TagReader>();
    }
    auto reader = state->readers[std::size_t(slot)];

    // Whatever the outcome: first the slot, then (with the permit) the next
    // waiting request.
    struct SlotRelease {
        State *state;
        qsizetype slot;
        ~SlotRelease() { state->busy[slot] = false; }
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
    state->permits.close();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tags
