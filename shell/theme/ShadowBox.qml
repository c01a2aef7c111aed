import QtQuick
import Qt5Compat.GraphicalEffects
import Kavri

// A rounded box with a soft shadow of a given offset, blur and colour, for cards and
// search boxes whose shadows are not the theme's three. The glow is drawn by a shader,
// without a texture per box, so a long list stays cheap.
Item {
    id: box
    property color fill: Theme.card
    property real radius: Theme.cardRadius
    property real shadowY: 2
    property real shadowBlur: 8
    property color shadowColor: Theme.cardShadow
    default property alias content: inner.data

    RectangularGlow {
        x: 0
        y: box.shadowY
        width: box.width
        height: box.height
        glowRadius: Math.max(1, box.shadowBlur / 2)
        spread: 0
        cornerRadius: Math.min(box.radius + glowRadius, Math.min(width, height) / 2 + glowRadius)
        color: box.shadowColor
    }
    Rectangle {
        anchors.fill: parent
        radius: box.radius
        color: box.fill
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
