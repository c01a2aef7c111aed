import QtQuick
import QtQuick.Templates as T
import Kavri

// A button of the compact menu and quick actions: icon, a space, the label.
T.Button {
    id: b
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: b.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: b; controlRadius: 12 }
    property string glyph: ""
    property int glyphSize: 20
    property int textSize: 15
    property int padV: 14
    property int padH: 16
    hoverEnabled: true
    implicitHeight: Math.max(44, row.implicitHeight + 2 * padV)
    implicitWidth: row.implicitWidth + 2 * padH
    background: Rectangle {
        radius: 12
        color: b.hovered ? Theme.bgSubtle : Theme.card
        border.width: 1
        border.color: Theme.border
    }
    contentItem: Item {
        Row {
            id: row
            x: b.padH - b.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PlainText { text: b.glyph; font.pixelSize: b.glyphSize; color: Theme.text; anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                text: b.text
                font.family: Theme.fontFamily
                font.pixelSize: b.textSize
                color: Theme.text
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
