import QtQuick
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// `nav-btn`: icon and label side by side; `on` for the current page.
T.Button {
    id: b
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: b.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: b; controlRadius: Theme.radiusSm }
    property string glyph: ""
    property bool on: false
    // Named by its page; the current page says so.
    Accessible.name: Speech.say(text)
    Accessible.description: on ? "текущая страница" : ""
    hoverEnabled: true
    implicitHeight: 20 + Math.max(iconText.implicitHeight, labelText.implicitHeight)
    implicitWidth: 200
    T.ToolTip.visible: hovered
    T.ToolTip.text: text
    background: Rectangle {
        radius: Theme.radiusSm
        color: b.on ? Theme.accent : b.hovered ? Theme.bgSubtle : "transparent"
    }
    contentItem: Row {
        leftPadding: 12
        spacing: 10
        PlainText {
            id: iconText
            anchors.verticalCenter: parent.verticalCenter
            text: b.glyph
            font.pixelSize: 18
            color: b.on ? Theme.white : Theme.text   // monochrome symbols follow the text
        }
        PlainText {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            width: b.width - 12 - iconText.width - 10 - 12
            text: b.text
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: b.on ? Font.Medium : Font.Normal
            color: b.on ? Theme.white : Theme.text
        }
    }
}
