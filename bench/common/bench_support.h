#pragma once

// Small helpers shared by the benchmark programs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>

namespace benchsupport {

// Writes a silent 16-bit stereo 44.1 kHz WAV file of the given length.
inline bool writeSilentWav(const QString &path, double seconds)
{
    const quint32 rate = 44100, channels = 2;
    const quint32 bytes = quint32(rate * seconds) * channels * 2;
    QByteArray data;
    auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char *>(&v), 2); };
    data += "RIFF";
    u32(36 + bytes);
    data += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    data += "data";
    u32(bytes);
    data.append(QByteArray(bytes, '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// This process's resident memory in KiB, or -1.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The longest gap between the ticks of a 1 ms timer while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace benchsupport
