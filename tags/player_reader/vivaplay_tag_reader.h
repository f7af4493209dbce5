#pragma once

#include "tags/platform_tag_reader.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace player {
class NativePlayer;
class Player;
} // namespace player

namespace tags {

// A file the hidden player could not load, or an address it may not load;
// what() is the player's error text or the reason of the refusal.
class FormatError : public std::runtime_error
{
public:
    explicit FormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Reads tags with nothing but the player engine: a hidden, silent native
// player loads the file, the tags come from its "metadata" property and the
// cover from a screenshot of its video frame, which shows the embedded
// picture.
//
// The hidden player loads local files and, of the network addresses, only
// those whose scheme is in networkSchemes (none by default). It runs no
// scripts, no external downloader, and follows no references inside a file
// (playlists, ordered chapters), so reading a file never reaches anything
// but that file.
//
// Set-up, requests and disposal run one at a time under the reader's own
// lock; the player holds one file at a time and none between requests.
// libmpv must have been found (player::Vivaplay::ensureInitialized) before
// a reader is made.
class VivaplayTagReader : public PlatformTagReader
{
public:
    explicit VivaplayTagReader(TagReaderConfiguration configuration, QStringList networkSchemes = {});
    ~VivaplayTagReader() override;

    // Fails with FormatError when the player reports an error while loading
    // or the address is refused, with platform::TimeoutError when no tags
    // arrive within the time-out (no cover is written then), and as the
    // native player does after dispose().
    QCoro::Task<TagMap> metadata(QString uri, std::optional<QString> coverFile,
                                 std::chrono::milliseconds timeout) override;
    Tags serialize(const QString &uri, const TagMap &map) const override;
    // Disposes the hidden player, after the requests queued before it.
    QCoro::Task<> dispose() override;

    // The network schemes the hidden player may load (lower case).
    const QStringList &networkSchemes() const;
    // The hidden player.
    player::Player &player() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

// Installs VivaplayTagReader as the reader a TagReader makes when no
// platform reader factory is registered; the readers it makes load local
// files and the network schemes given here.
void installVivaplayTagReaderFallback(QStringList networkSchemes = {});

} // namespace tags
