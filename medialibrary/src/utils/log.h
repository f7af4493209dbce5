#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace medialibrary {

Q_DECLARE_LOGGING_CATEGORY(lcMediaLibrary)

// Prints a swallowed failure, prefixed by where it happened.
void logError(const QString &context, const std::exception &error);
void logError(const QString &context, std::exception_ptr error);

} // namespace medialibrary
