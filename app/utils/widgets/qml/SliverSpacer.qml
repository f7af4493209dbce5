import QtQuick
import Sonarell.Layouts
import Sonarell.Utils

// The blank space at the end of a long page: 32 px on the desktop, 16 on
// mobile. A layout without its own value is reported and gets the desktop one.
Item {
    readonly property bool sliver: true

    implicitHeight: Rendering.isDesktop ? 32 : Rendering.isMobile ? 16 : unbuilt()

    function unbuilt() {
        Layouts.reportUnbuiltVariant("SliverSpacer", Layouts.theme.layoutVariant)
        return 32
    }
}
