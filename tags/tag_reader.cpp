#include "tags/tag_reader.h"

#include <stdexcept>

namespace tags {

TagReader::TagReader()
    : m_reader(platformTagReaderFactory ? (*platformTagReaderFactory)(tagReaderConfiguration())
                                        : createFallbackPlatformTagReader(tagReaderConfiguration()))
{
    if (!m_reader)
        throw std::logic_error("[TagReader] the tag reader factory returned no reader");
}

// Each call holds the platform reader, so it outlives the call even when
// this facade does not.
QCoro::Task<Tags> TagReader::parse(QString uri, std::optional<QString> coverFile, std::chrono::milliseconds timeout)
{
    auto reader = m_reader;
    co_return co_await reader->parse(std::move(uri), std::move(coverFile), timeout);
}

QCoro::Task<TagMap> TagReader::metadata(QString uri, std::optional<QString> coverFile)
{
    auto reader = m_reader;
    co_return co_await reader->metadata(std::move(uri), std::move(coverFile), kMetadataTimeout);
}

QCoro::Task<> TagReader::dispose()
{
    auto reader = m_reader;
    co_await reader->dispose();
}

} // namespace tags
