#pragma once

#include <QHash>
#include <QString>

namespace player {

// An audio output device; equal by name only.
struct AudioDevice
{
    QString name;
    QString description;

    static AudioDevice defaultDevice() { return AudioDevice{QStringLiteral("auto"), QString()}; }
    friend bool operator==(const AudioDevice &a, const AudioDevice &b) { return a.name == b.name; }
    QString toString() const { return QStringLiteral("AudioDevice(%1, %2)").arg(name, description); }
};

// Hashes the name alone to agree with operator==: devices named "auto" with different descriptions
// are equal, so they must hash alike to be one key in a QHash.
inline size_t qHash(const AudioDevice &device, size_t seed = 0)
{
    return ::qHash(device.name, seed);
}

} // namespace player
