import QtQuick
import Kavri

// A text link: accent colour, not underlined, the hover colour under the pointer.
PlainText {
    id: link
    signal clicked()
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontPage
    color: area.containsMouse ? Theme.accentHover : Theme.accent
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
