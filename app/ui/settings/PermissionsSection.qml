import QtQuick
import Sonarell.Utils

// The platform permissions. The desktop build asks for none and shows
// nothing; the mobile rows (audio files, notifications) belong to the mobile
// builds.
Item {
    objectName: "permissionsSection"
    width: parent ? parent.width : 0
    implicitHeight: 0
    visible: false
}
