/*
 * Gathers wheel deltas in m_pending, which stays within -119..119 between calls, and signals only
 * real changes.
 */
#include "app/utils/widgets/wheel_steps.h"

int WheelSteps::add(int angleDelta)
{
    if (angleDelta == 0)
        return 0;
    const int before = m_pending;
    if ((m_pending > 0 && angleDelta < 0) || (m_pending < 0 && angleDelta > 0))
        m_pending = 0;
    // Widened: a burst of huge deltas must not overflow.
    const long long sum = static_cast<long long>(m_pending) + angleDelta;
    // Truncates towards zero, so the rest keeps its sign: -100 and -50 give -1 and leave -30.
    const long long steps = sum / unit;
    m_pending = int(sum - steps * unit);
    if (m_pending != before)
        emit pendingChanged();
    return int(steps);
}

void WheelSteps::reset()
{
    if (m_pending == 0)
        return;
    m_pending = 0;
    emit pendingChanged();
}
