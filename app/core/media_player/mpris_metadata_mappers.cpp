/*
 * Turns a playable and the player state into the metadata published on the bus. The text fields
 * are filled in synchronously; the art follows from an awaited resolver. The default resolver
 * reads a process-wide slot at each call, so installing another one also affects resolvers already
 * handed out.
 */
#include "app/core/media_player/mpris_metadata_mappers.h"

#include "app/core/media_library/application_media_library.h"

namespace PlayableMappers {

namespace {

CoverResolver &installedCoverResolver()
{
    // Built on the first call, so it can be used whatever the order of static initialisation;
    // empty until a resolver is installed.
    static CoverResolver resolve;
    return resolve;
}

} // namespace

void setDefaultCoverResolver(CoverResolver resolve)
{
    installedCoverResolver() = std::move(resolve);
}

CoverResolver defaultCoverResolver()
{
    return [](QString uri) -> QCoro::Task<std::optional<QUrl>> {
        // A copy: the installed function may be replaced while this waits.
        const CoverResolver installed = installedCoverResolver();
        if (installed) {
            QCoro::Task<std::optional<QUrl>> resolving = installed(std::move(uri));
            std::optional<QUrl> cover = co_await std::move(resolving);
            co_return cover;
        }
        if (!ApplicationMediaLibrary::isInitialized())
            co_return std::nullopt;
        QCoro::Task<std::optional<QUrl>> finding = ApplicationMediaLibrary::instance().coverForUri(std::move(uri), false);
        std::optional<QUrl> cover = co_await std::move(finding);
        co_return cover;
    };
}

QUrl toUrl(const QString &uri)
{
    const QUrl url(uri);
    // A scheme of one letter is a drive, not a scheme.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    if (uri.isEmpty())
        return {};
    return QUrl::fromLocalFile(uri);
}

MPRISMetadata toMPRISMetadataWithoutArt(const Playable &playable, const MediaPlayerState &state)
{
    MPRISMetadata metadata;
    metadata.uri = toUrl(playable.uri);
    if (state.duration > std::chrono::microseconds(0))
        metadata.length = state.duration;
    // first() must not be called on an empty list.
    if (!playable.description.isEmpty())
        metadata.album = playable.description.first();
    metadata.artists = playable.subtitle;
    metadata.title = playable.title;
    return metadata;
}

// Takes its arguments by value: the coroutine keeps its own copies while it is suspended in the
// cover look-up.
QCoro::Task<MPRISMetadata> toMPRISMetadata(Playable playable, MediaPlayerState state, CoverResolver resolve)
{
    MPRISMetadata metadata = toMPRISMetadataWithoutArt(playable, state);
    if (resolve) {
        QCoro::Task<std::optional<QUrl>> finding = resolve(playable.uri);
        std::optional<QUrl> cover = co_await std::move(finding);
        // A remote or empty cover URL is dropped, and the metadata goes out without art.
        if (cover && cover->isLocalFile() && !cover->toLocalFile().isEmpty())
            metadata.artUrl = *cover;
    }
    co_return metadata;
}

} // namespace PlayableMappers
