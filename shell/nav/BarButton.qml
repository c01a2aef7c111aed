import QtQuick
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// A button of the top/bottom bar and of the compact tabs: icon above a one-line label.
T.Button {
    id: b
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: b.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: b; controlRadius: 10 }
    property string glyph: ""
    property bool on: false
    // Named by its page; the current page says so.
    Accessible.name: Speech.say(text)
    Accessible.description: on ? "текущая страница" : ""
    property int glyphSize: 18
    hoverEnabled: true
    implicitHeight: 52
    T.ToolTip.visible: hovered && text !== ""
    T.ToolTip.text: text
    T.ToolTip.delay: 600
    background: Rectangle {
        radius: 10
        color: b.on ? Theme.navOnFill : b.hovered ? Theme.bgSubtle : "transparent"
    }
    contentItem: Item {
        Column {
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: b.glyph
                font.pixelSize: b.glyphSize
                color: b.on ? Theme.brand : Theme.text
            }
            PlainText {
                width: parent.width
                visible: b.text !== ""
                horizontalAlignment: Text.AlignHCenter
                text: b.text
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 10
                color: b.on ? Theme.brand : Theme.text
            }
        }
    }
}
