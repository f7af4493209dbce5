#pragma once

#include <QDateTime>
#include <QString>

namespace DateTimeExtensions {

// "dd-MM-yyyy": day and month with two digits, the year in plain decimal
// (5 March 2024 gives "05-03-2024"). Empty for an invalid time.
QString label(const QDateTime &time);

} // namespace DateTimeExtensions
