import QtQuick
import QtQuick.Templates as T
import Kavri

// Scroll bars: 10 wide, the track in the page background, the thumb in the border colour.
T.ScrollBar {
    id: bar
    implicitWidth: 10
    implicitHeight: 10
    minimumSize: 0.05
    visible: size < 1
    contentItem: Rectangle {
        radius: 5
        color: Theme.border
    }
    background: Rectangle {
        color: Theme.bg
    }
}
