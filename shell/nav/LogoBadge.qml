import QtQuick
import Qt5Compat.GraphicalEffects
import Kavri

// The logo badge: 30 × 30, radius 9, a soft indigo shadow, the app picture inside.
Item {
    implicitWidth: 30
    implicitHeight: 30
    // The picture is a rounded square (radius 9): its shadow is a glow of that shape,
    // drawn by a fixed shader rather than one built at start-up.
    RectangularGlow {
        x: 0
        y: 2
        width: parent.width
        height: parent.height
        glowRadius: 2
        spread: 0
        cornerRadius: 9 + glowRadius
        color: "#596366f1"
    }
    Image {
        anchors.fill: parent
        source: "qrc:/Kavri/host/assets/kavri.png"
        sourceSize: Qt.size(60, 60)
        smooth: true
    }
}
