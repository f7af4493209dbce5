pragma Singleton
import QtQuick

// The clock of the slow motions that step instead of animating every frame
// (the seek wave's travel, the now-playing background's drift). It ticks at
// the instants where the clock's time is a whole number of steps, and only
// while something holds it: every motion that moves with it moves in the
// same frame, and nothing ticks where nothing moves.
QtObject {
    id: clock

    // A pixel of the seek wave's travel (a wavelength of 28 px in 2.6 s).
    readonly property real stepMs: 2600 / 28
    // Whole steps since the epoch, at the latest tick.
    property double step: current()
    // How many motions hold the clock.
    property int holders: 0

    function current() {
        return Math.floor(Date.now() / stepMs)
    }
    // The time until the next step, and a millisecond past it.
    function untilNext() {
        return Math.ceil(stepMs - Date.now() % stepMs) + 1
    }
    function hold() {
        ++holders
        if (holders === 1) {
            step = current()
            ticker.interval = untilNext()
        }
    }
    function release() {
        holders = Math.max(0, holders - 1)
    }

    property Timer ticker: Timer {
        repeat: true
        running: clock.holders > 0
        onTriggered: {
            clock.step = clock.current()
            interval = clock.untilNext()
        }
    }
}
