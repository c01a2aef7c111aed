import QtQuick
import QtQuick.Templates as T
import Kavri

// An entry of the header's panels: full width, left-aligned, a line below.
T.Button {
    id: e
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: e.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: e; controlRadius: 0 }
    property string glyph: ""
    hoverEnabled: true
    implicitHeight: label.implicitHeight + 26
    background: Rectangle {
        color: e.hovered ? Theme.bgSubtle : "transparent"
        Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: Theme.border }
    }
    // Two plain texts: a notification holds students' names, which must not be read as
    // markup (a styled text would render "<b>" and fetch an "<img src>").
    contentItem: Row {
        leftPadding: 16
        rightPadding: 16
        spacing: 4
        PlainText {
            id: glyphText
            anchors.verticalCenter: parent.verticalCenter
            text: e.glyph
            font.pixelSize: 18
        }
        PlainText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: e.availableWidth - 32 - 4 - glyphText.implicitWidth
            text: e.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.text
            elide: Text.ElideRight
        }
    }
}
