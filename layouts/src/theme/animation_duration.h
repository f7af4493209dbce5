#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>

// The three animation lengths every view reads from the theme. A zero length
// means no animation: the view shows its end state at once.
struct AnimationDuration
{
    Q_GADGET
    QML_VALUE_TYPE(animationDuration)
    // Whole milliseconds, as QML animations take them.
    Q_PROPERTY(int fast READ fastMilliseconds FINAL)
    Q_PROPERTY(int medium READ mediumMilliseconds FINAL)
    Q_PROPERTY(int slow READ slowMilliseconds FINAL)

public:
    // The longest length a stored record may hold.
    static constexpr std::chrono::milliseconds maximum{10'000};

    std::chrono::microseconds fast{std::chrono::milliseconds(150)};
    std::chrono::microseconds medium{std::chrono::milliseconds(300)};
    std::chrono::microseconds slow{std::chrono::milliseconds(450)};

    // {"fast", "medium", "slow"} as whole milliseconds (truncated).
    QJsonObject toJson() const;
    // Reads "fast", "medium" and "slow", each a JSON integer of milliseconds
    // from 0 to 10,000; other keys are ignored. Throws std::invalid_argument
    // when one is missing, not an integer, or out of that range.
    static AnimationDuration fromJson(const QJsonObject &json);
    // Reads the JSON text of the record as fromJson() does, and also refuses
    // a length written as a real ("150.0", "3e2"), which a parsed QJsonValue
    // holds as the integer it equals. Throws std::invalid_argument.
    static AnimationDuration fromJsonText(QByteArrayView text);

    // Interpolates each length: round(this * (1 - t)) + round(other * t) in µs.
    AnimationDuration lerp(const AnimationDuration &other, double t) const;
    // Without another record: this record unchanged.
    AnimationDuration lerp(const AnimationDuration *other, double t) const { return other ? lerp(*other, t) : *this; }

    // "AnimationDuration(fast: 0:00:00.150000, medium: ..., slow: ...)".
    QString toString() const;

    int fastMilliseconds() const { return int(fast.count() / 1000); }
    int mediumMilliseconds() const { return int(medium.count() / 1000); }
    int slowMilliseconds() const { return int(slow.count() / 1000); }

    bool operator==(const AnimationDuration &) const = default;
};

size_t qHash(const AnimationDuration &duration, size_t seed = 0) noexcept;
