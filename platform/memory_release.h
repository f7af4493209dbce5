#pragma once

#include <QThreadPool>

#include <chrono>
#include <cstddef>
#include <utility>

namespace platform {

// Sets up the allocator for the program, before any thread starts:
// - two malloc arenas for the process instead of one per thread (up to
//   eight per processor); the threads (database, tag-helper connections,
//   rendering, workers) allocate little at a time, and each arena they would
//   have kept holds freed memory of its own;
// - blocks of `largeBlock` bytes or more always taken from the system on
//   their own and given back whole when freed. By default the allocator
//   raises that bound to the size of every large block freed (up to 32 MiB):
//   after a stored queue's text of some megabytes was read and freed, the
//   lists made next went inside the arenas, and the holes they left there
//   when freed stayed resident under the small blocks placed around them
//   (some 10 MiB more, in some starts and not in others).
void tuneAllocator();
inline constexpr std::size_t largeBlock = 4 * 1024 * 1024;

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
