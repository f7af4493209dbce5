#include "medialibrary/src/utils/log.h"

namespace medialibrary {

Q_LOGGING_CATEGORY(lcMediaLibrary, "sonarell.medialibrary")

void logError(const QString &context, const std::exception &error)
{
    qCWarning(lcMediaLibrary).noquote() << context + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

void logError(const QString &context, std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        logError(context, e);
    } catch (...) {
        qCWarning(lcMediaLibrary).noquote() << context + QStringLiteral(": unknown error");
    }
}

} // namespace medialibrary
