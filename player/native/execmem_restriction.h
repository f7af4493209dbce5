#pragma once

namespace player {

// Whether this process may not map a page of executable memory (computed on
// first use, then kept). Where it may not, libmpv's events are delivered by a
// waiting worker thread instead of the wake-up callback.
bool isExecmemRestricted();

} // namespace player
