#pragma once

#include <QString>

#include <chrono>

namespace DurationExtensions {

// The clock label of a duration: "mm:ss" below an hour, "hh:mm:ss" below a
// day, "ddd:hh:mm:ss" from a day on; the part below a second is dropped. A
// negative duration reads as 0 ("00:00").
QString label(std::chrono::microseconds duration);

// The duration in whole milliseconds, limited to 2,000 to 30,000 ms (the
// crossfade range).
std::chrono::milliseconds clamp(std::chrono::microseconds duration);

} // namespace DurationExtensions
