import QtQuick
import Kavri

// A table cell's lines, right and bottom, 1 pixel, so that neighbours share one line;
// where the cell meets the grid's outer line it draws none.
Item {
    property bool lineRight: true
    property bool lineBottom: true
    anchors.fill: parent
    Rectangle {
        visible: parent.lineRight
        x: parent.width - 1
        width: 1
        height: parent.height
        color: Theme.border
    }
    Rectangle {
        visible: parent.lineBottom
        y: parent.height - 1
        width: parent.width
        height: 1
        color: Theme.border
    }
}
