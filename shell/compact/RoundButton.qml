import QtQuick
import QtQuick.Templates as T
import Kavri

// The header's round buttons: 42 across on the page background.
T.Button {
    id: b
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: b.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: b; controlRadius: 21 }
    implicitWidth: 42
    implicitHeight: 42
    background: Rectangle {
        radius: 21
        color: Theme.compactBg
        border.width: 1
        border.color: Theme.border
    }
    contentItem: PlainText {
        text: b.text
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
