import QtQuick
import Kavri

// A table cell's lines: right and bottom, 1 pixel, so that neighbours share one line.
Item {
    anchors.fill: parent
    Rectangle {
        x: parent.width - 1
        width: 1
        height: parent.height
        color: Theme.border
    }
    Rectangle {
        y: parent.height - 1
        width: parent.width
        height: 1
        color: Theme.border
    }
}
