#include "tags/tag_reader.h"

#include <stdexcept>

namespace tags {

// The player-based reader is not part of this library yet: until it is, a
// TagReader needs a registered factory.
std::shared_ptr<PlatformTagReader> createFallbackPlatformTagReader(const TagReaderConfiguration &)
{
    throw std::logic_error("[TagReader] no platform tag reader is registered in platformTagReaderFactory");
}

} // namespace tags
