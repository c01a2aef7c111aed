import QtQuick
import Qt5Compat.GraphicalEffects
import Kavri

// A raised box: fill (plain or a 135° gradient), 1-pixel line, rounded corners and one of
// the theme's shadows. Roles such as `row`, `card` and `btn` are built on it.
Item {
    id: surface

    property color fill: Theme.bgElevated
    property color line: Theme.border
    property int lineWidth: 1
    property real radius: Theme.radius
    // "", "sm", "md" or "lg".
    property string shadow: "sm"
    // A diagonal gradient instead of the plain fill.
    property bool gradient: false
    property color gradientFrom: Theme.accentGradFrom
    property color gradientTo: Theme.accentGradTo
    // Moves up by this many pixels (hover lift), drawn without a layout change.
    property real lift: 0

    default property alias content: inner.data

    transform: Translate { y: -surface.lift }
    Behavior on lift { NumberAnimation { duration: Theme.hoverDuration; easing.type: Easing.OutCubic } }

    readonly property real _alpha: shadow === "lg" ? Theme.shadowLgAlpha
                                 : shadow === "md" ? Theme.shadowMdAlpha
                                 : shadow === "sm" ? Theme.shadowSmAlpha : 0
    readonly property real _offset: shadow === "lg" ? 12 : shadow === "md" ? 4 : 1
    readonly property real _blur: shadow === "lg" ? 32 : shadow === "md" ? 12 : 2

    // The small shadow, a soft pixel under the box, is two rounded rectangles; the glow
    // (a shader and three items of its own) is made once a box first takes a larger one,
    // so a page of cards, rows and buttons pays for plain rectangles only.
    readonly property bool _large: shadow === "md" || shadow === "lg"
    property bool _glowMade: false
    on_LargeChanged: if (_large) _glowMade = true
    Component.onCompleted: if (_large) _glowMade = true

    Rectangle {
        visible: surface.shadow === "sm" && !glow.active
        x: -1
        y: surface._offset - 1
        width: box.width + 2
        height: box.height + 2
        radius: surface.radius + 1
        color: Qt.rgba(0, 0, 0, surface._alpha / 2)
        Rectangle {
            x: 1
            y: 1
            width: box.width
            height: box.height
            radius: surface.radius
            color: Qt.rgba(0, 0, 0, surface._alpha)
        }
    }

    // The box is always a rounded rectangle, so its larger shadow is a glow of that shape
    // drawn by one fixed shader: no layer textures per box and no shader built at run time.
    Loader {
        id: glow
        active: surface._glowMade
        width: box.width
        height: box.height
        sourceComponent: RectangularGlow {
            visible: surface.shadow !== ""
            x: 0
            y: surface._offset
            width: box.width
            height: box.height
            glowRadius: Math.max(1, surface._blur / 2)
            spread: 0
            cornerRadius: Math.min(surface.radius + glowRadius, Math.min(width, height) / 2 + glowRadius)
            color: Qt.rgba(0, 0, 0, surface._alpha)
            Behavior on y { NumberAnimation { duration: Theme.hoverDuration } }
        }
    }

    Item {
        id: box
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            radius: surface.radius
            color: surface.gradient ? "transparent" : surface.fill
            border.width: surface.lineWidth
            border.color: surface.line
            visible: !surface.gradient
        }
        // Made only for a gradient box: a gradient shape is a dozen objects and a layer,
        // which every plain card, row and button would pay for.
        Loader {
            anchors.fill: parent
            active: surface.gradient
            sourceComponent: GradientBox {
                radius: surface.radius
                from: surface.gradientFrom
                to: surface.gradientTo
            }
        }
    }

    Item {
        id: inner
        anchors.fill: parent
    }
}
