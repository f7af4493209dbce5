#pragma once

#include "tags/tag_reader.h"

#include "platform/async_semaphore.h"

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
// waits (first come, first served) for a permit, then takes the first idle
// reader in index order. No reader serves two requests at once.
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

    // Disposes every reader at once and waits for all of them; then no
    // further request is admitted (they fail with SemaphoreClosedError).
    QCoro::Task<> dispose();

    TagReader &reader(int index) const { return *m_state->readers.at(std::size_t(index)); }
    // Whether each slot serves a request right now.
    QList<bool> busy() const { return m_state->busy; }
    // Acquisitions of each slot since its reader was built.
    QList<std::uint64_t> useCounts() const { return m_state->useCounts; }

private:
    // Shared with the running requests, so that they may outlive the pool.
    struct State {
        explicit State(int size) : permits(size) {}
        TagReaderConfiguration configuration = tagReaderConfiguration();
        platform::AsyncSemaphore permits;
        std::vector<std::shared_ptr<TagReader>> readers;
        QList<bool> busy;
        QList<std::uint64_t> useCounts;
    };
    using Request = std::function<QCoro::Task<Tags>(TagReader &)>;

    static QCoro::Task<Tags> acquire(std::shared_ptr<State> state, Request request);

    std::shared_ptr<State> m_state;
};

} // namespace tags
