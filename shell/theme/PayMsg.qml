import QtQuick
import Kavri

// `pay-msg`: an inline banner with a 3-pixel accent bar on its left edge. Screens may
// recolour it (the sign-in screen's error and success lines do).
Rectangle {
    id: msg
    property alias text: label.text
    property color textColor: Theme.accent
    property color barColor: Theme.accent
    property bool bar: true
    // A message the screen reader announces as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Accessible.ignored: text === ""
    color: Theme.payMsgFill
    radius: Theme.radiusSm
    implicitHeight: label.implicitHeight + 24
    implicitWidth: label.implicitWidth + 32
    clip: true
    Rectangle {
        visible: msg.bar
        width: 3
        height: parent.height
        color: msg.barColor
    }
    PlainText {
        id: label
        x: 16
        y: 12
        width: msg.width - 32
        font.family: Theme.fontFamily
        font.pixelSize: Theme.compactLayout ? Theme.fontPage : 14
        color: msg.textColor
        wrapMode: Text.Wrap
    }
}
