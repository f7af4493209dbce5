/*
 * Holds one process-wide factory, empty until the setter installs one; the create function calls
 * it with the given configuration and throws std::logic_error while it is empty, so installation
 * must come before the first creation.
 */
#include "tags/tag_reader.h"

#include <stdexcept>

namespace tags {

namespace {

PlatformTagReaderFactory &fallbackFactory()
{
    static PlatformTagReaderFactory factory;
    return factory;
}

} // namespace

void setFallbackPlatformTagReaderFactory(PlatformTagReaderFactory factory)
{
    fallbackFactory() = std::move(factory);
}

std::shared_ptr<PlatformTagReader> createFallbackPlatformTagReader(const TagReaderConfiguration &configuration)
{
    if (!fallbackFactory())
        throw std::logic_error("[TagReader] no platform tag reader is registered in platformTagReaderFactory "
                               "and no fallback reader is installed");
    return fallbackFactory()(configuration);
}

} // namespace tags
