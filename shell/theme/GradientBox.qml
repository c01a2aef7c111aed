import QtQuick
import QtQuick.Shapes

// A rounded rectangle filled with a 135° gradient (top left to bottom right). Drawn with
// Shapes, which every renderer supports.
Shape {
    id: g
    property real radius: 0
    property color from: Theme.accentGradFrom
    property color to: Theme.accentGradTo
    readonly property real r: Math.min(radius, width / 2, height / 2)

    // Multisampling smooths the rounded corners.
    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeWidth: 0
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: g.width; y2: g.height
            GradientStop { position: 0; color: g.from }
            GradientStop { position: 1; color: g.to }
        }
        startX: g.r; startY: 0
        PathLine { x: g.width - g.r; y: 0 }
        PathArc { x: g.width; y: g.r; radiusX: g.r; radiusY: g.r }
        PathLine { x: g.width; y: g.height - g.r }
        PathArc { x: g.width - g.r; y: g.height; radiusX: g.r; radiusY: g.r }
        PathLine { x: g.r; y: g.height }
        PathArc { x: 0; y: g.height - g.r; radiusX: g.r; radiusY: g.r }
        PathLine { x: 0; y: g.r }
        PathArc { x: g.r; y: 0; radiusX: g.r; radiusY: g.r }
    }
}
