import QtQuick
import Qt5Compat.GraphicalEffects
import Kavri

// The logo badge: 30 × 30, radius 9, a soft indigo shadow, the app picture inside.
Item {
    implicitWidth: 30
    implicitHeight: 30
    Image {
        id: picture
        anchors.fill: parent
        source: "qrc:/Kavri/host/assets/kavri.png"
        sourceSize: Qt.size(60, 60)
        smooth: true
        visible: false
    }
    DropShadow {
        anchors.fill: picture
        source: picture
        verticalOffset: 2
        radius: 4
        samples: 9
        color: "#596366f1"
        transparentBorder: true
    }
}
