/*
 * Sends both forms of a caught failure, an exception reference or an exception_ptr, to
 * platform::printError under this library's logging category.
 */
#include "medialibrary/src/utils/log.h"

#include "platform/async.h"

namespace medialibrary {

Q_LOGGING_CATEGORY(lcMediaLibrary, "sonarell.medialibrary")

void logError(const QString &context, const std::exception &error)
{
    platform::printError(lcMediaLibrary(), context, error);
}

void logError(const QString &context, std::exception_ptr error)
{
    platform::printError(lcMediaLibrary(), context, error);
}

} // namespace medialibrary
