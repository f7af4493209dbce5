/*
 * Converts a saved window state to JSON and back, and to text and a hash. Reading is strict: each
 * of the five members must be present with the right type, or std::invalid_argument is thrown and
 * no state is returned. Values are not checked for sense, so a negative width passes.
 */
#include "window/saved_window_state.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

int integerMember(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    // A missing or non-number member becomes NaN here and fails the checks below; 12.0 passes,
    // 12.5 throws.
    const double number = value.toDouble(std::nan(""));
    // JSON has one number type: an integer is a number without a fraction that
    // fits an int.
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw std::invalid_argument(std::string("SavedWindowState: \"") + key + "\" must be an integer");
    // Only after the range check: converting a double outside int's range is undefined behaviour.
    return int(number);
}

} // namespace

QJsonObject SavedWindowState::toJson() const
{
    return QJsonObject{
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
        {QStringLiteral("maximized"), maximized},
    };
}

SavedWindowState SavedWindowState::fromJson(const QJsonObject &json)
{
    const QJsonValue maximized = json.value(QLatin1String("maximized"));
    if (!maximized.isBool())
        throw std::invalid_argument("SavedWindowState: \"maximized\" must be a boolean");
    return SavedWindowState{
        .x = integerMember(json, "x"),
        .y = integerMember(json, "y"),
        .width = integerMember(json, "width"),
        .height = integerMember(json, "height"),
        .maximized = maximized.toBool(),
    };
}

QString SavedWindowState::toString() const
{
    // Each arg() replaces the lowest-numbered marker left, so the calls must follow the order of
    // the markers.
    return QStringLiteral("SavedWindowState(x: %1, y: %2, width: %3, height: %4, maximized: %5)")
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height)
        .arg(maximized ? QStringLiteral("true") : QStringLiteral("false"));
}

size_t qHash(const SavedWindowState &state, size_t seed) noexcept
{
    return qHashMulti(seed, state.x, state.y, state.width, state.height, state.maximized);
}
