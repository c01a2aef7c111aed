import QtQuick
import Kavri

// A text link: accent colour, not underlined, the hover colour under the pointer.
PlainText {
    id: link
    signal clicked()
    // A link a keyboard reaches too: Tab, then Enter or Space.
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.clicked()
    activeFocusOnTab: true
    readonly property bool visualFocus: activeFocus
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()
    Keys.onSpacePressed: link.clicked()
    FocusRing { controlRadius: 4 }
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
