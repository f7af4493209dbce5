#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Turns wheel deltas into whole steps: the vertical angle deltas of one
// direction add up, and every 120 units (one notch of a mouse wheel) make one
// step. A touchpad's many small deltas thus step as often as the same travel
// of a wheel; a turn the other way drops what the old direction had gathered.
class WheelSteps : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged FINAL)

public:
    static constexpr int unit = 120;

    using QObject::QObject;

    // Adds a delta and answers the steps it completes: positive away from
    // the user (up), negative towards the user (down), 0 for none.
    Q_INVOKABLE int add(int angleDelta);
    Q_INVOKABLE void reset();
    int pending() const { return m_pending; }

signals:
    void pendingChanged();

private:
    int m_pending = 0;
};
