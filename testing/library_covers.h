#pragma once

// Covers as the program finds them, for the tests and benchmarks that show
// library items: looked up in the application's library, the library's
// default picture where an item has none, never a picture beside the track
// (the fallback setting off). Include only where the application's libraries
// are linked.

#include "app/core/media_library/application_media_library.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QString>

namespace testsupport {

// The resolver's environment for those covers; callers may add to it (an
// artist's picture) before putting it in force.
inline CoverResolver::Environment libraryCovers()
{
    CoverResolver::Environment environment;
    environment.library = &ApplicationMediaLibrary::instance();
    environment.defaultCoverFile = []() -> QCoro::Task<QString> {
        co_return co_await ApplicationMediaLibrary::instance().getDefaultCoverFile();
    };
    environment.coverFallback = [] { return false; };
    return environment;
}

// Puts those covers in force in the process-wide resolver and, given an
// engine, gives it the "cover" image provider unless it has one.
inline void useLibraryCovers(QQmlEngine *engine = nullptr)
{
    CoverResolver::instance().setEnvironment(libraryCovers());
    if (engine && !engine->imageProvider(CoverResolver::providerName))
        engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
}

} // namespace testsupport
