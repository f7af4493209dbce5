#pragma once

#include <QJsonObject>
#include <QString>

#include <chrono>

// The three animation lengths every view reads from the theme. A zero length
// means no animation.
struct AnimationDuration
{
    std::chrono::microseconds fast{std::chrono::milliseconds(150)};
    std::chrono::microseconds medium{std::chrono::milliseconds(300)};
    std::chrono::microseconds slow{std::chrono::milliseconds(450)};

    // {"fast", "medium", "slow"} as whole milliseconds (truncated).
    QJsonObject toJson() const;
    // Reads "fast", "medium" and "slow", each a JSON integer of milliseconds;
    // other keys are ignored. Throws std::invalid_argument when one is missing,
    // not an integer, or out of range.
    static AnimationDuration fromJson(const QJsonObject &json);

    // Interpolates each length: round(this * (1 - t)) + round(other * t) in µs.
    AnimationDuration lerp(const AnimationDuration &other, double t) const;

    // "AnimationDuration(fast: 0:00:00.150000, medium: ..., slow: ...)".
    QString toString() const;

    bool operator==(const AnimationDuration &) const = default;
};

size_t qHash(const AnimationDuration &duration, size_t seed = 0) noexcept;
