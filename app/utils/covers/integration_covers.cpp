/*
 * Registers the default look-up that turns a track address into a local file URL by awaiting the
 * resolver's resolveUriFile().
 */
#include "app/utils/covers/integration_covers.h"

#include "app/core/media_player/mpris_metadata_mappers.h"
#include "app/utils/covers/cover_resolver.h"

#include <QPointer>
#include <QUrl>

void installIntegrationCovers(CoverResolver &covers)
{
    QPointer<CoverResolver> resolver(&covers);
    PlayableMappers::setDefaultCoverResolver([resolver](QString uri) -> QCoro::Task<std::optional<QUrl>> {
        if (!resolver)
            co_return std::nullopt;
        // The captured pointer is read before the co_await only: it lives in the lambda object,
        // not in the coroutine frame.
        QCoro::Task<std::optional<QString>> resolving = resolver->resolveUriFile(std::move(uri));
        const std::optional<QString> file = co_await std::move(resolving);
        if (!file)
            co_return std::nullopt;
        co_return QUrl::fromLocalFile(*file);
    });
}
