#pragma once

#include "tags/platform_tag_reader.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tags {

using PlatformTagReaderFactory =
    std::function<std::shared_ptr<PlatformTagReader>(const TagReaderConfiguration &)>;

// The process-wide slot for the program's platform reader. Empty at start;
// start-up fills it once, before any TagReader is made.
inline std::optional<PlatformTagReaderFactory> platformTagReaderFactory;

// The reader used when the slot is empty: the player-based one. Defined in
// fallback_tag_reader.cpp.
std::shared_ptr<PlatformTagReader> createFallbackPlatformTagReader(const TagReaderConfiguration &configuration);

// Installs the maker of that fallback reader. The player-based reader lives
// in its own library (sonarell_tags_player, tags/player_reader/) so that
// this library does not depend on the player engine; that library installs
// itself with installVivaplayTagReaderFallback(). Until something is
// installed, a TagReader made with an empty slot fails.
void setFallbackPlatformTagReaderFactory(PlatformTagReaderFactory factory);

// The tag reader that the rest of the program holds. Its platform reader is
// chosen at construction from platformTagReaderFactory and kept for life.
class TagReader
{
public:
    TagReader();

    TagReader(const TagReader &) = delete;
    TagReader &operator=(const TagReader &) = delete;

    static constexpr std::chrono::seconds kMetadataTimeout{60};

    QCoro::Task<Tags> parse(QString uri, std::optional<QString> coverFile, std::chrono::milliseconds timeout);
    // The raw tag map, read with a time-out of 60 seconds.
    QCoro::Task<TagMap> metadata(QString uri, std::optional<QString> coverFile);
    QCoro::Task<> dispose();

    PlatformTagReader &platformReader() const { return *m_reader; }

private:
    std::shared_ptr<PlatformTagReader> m_reader;
};

} // namespace tags
