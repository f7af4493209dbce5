#pragma once

#include <QThreadPool>

#include <chrono>
#include <utility>

namespace platform {

// Destroys `value` on a worker thread. For a large container (a queue of
// 100,000 items) whose last references may go with it: freeing it item by
// item, and the allocator's merging of the freed chunks that follows, would
// hold the calling thread for tens of milliseconds.
template<typename T>
void releaseOnWorker(T value)
{
    QThreadPool::globalInstance()->start([held = std::move(value)]() mutable {
        [[maybe_unused]] const T released = std::move(held);
    });
}

// Gives the memory that the allocator keeps free back to the system, on a
// worker thread, once a burst of work has been quiet for `quiet`: each call
// of releaseAfterQuiet (from any thread) starts the wait again, so a burst of
// requests ends in one release, not one per request. The release goes
// through the allocator's arenas one at a time (each is locked only while it
// is trimmed), so the threads that allocate meanwhile wait at most for one.
class FreedMemoryRelease
{
public:
    static constexpr std::chrono::milliseconds defaultQuiet{3000};

    static void releaseAfterQuiet(std::chrono::milliseconds quiet = defaultQuiet);

    // How many releases have run so far (for tests and benchmarks).
    static int releases();
    // Whether a release is waiting for its quiet time or running.
    static bool pending();
};

} // namespace platform
