import QtQuick
import QtQuick.Templates as T
import Kavri

// An entry of the header's panels: full width, left-aligned, a line below.
T.Button {
    id: e
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: e; controlRadius: 0 }
    property string glyph: ""
    hoverEnabled: true
    implicitHeight: label.implicitHeight + 26
    background: Rectangle {
        color: e.hovered ? Theme.bgSubtle : "transparent"
        Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: Theme.border }
    }
    contentItem: PlainText {
        id: label
        leftPadding: 16
        rightPadding: 16
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.StyledText
        text: "<span style=\"font-size:18px\">" + e.glyph + "</span> " + e.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.text
        elide: Text.ElideRight
    }
}
