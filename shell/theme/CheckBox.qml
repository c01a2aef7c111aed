import QtQuick
import QtQuick.Templates as T
import Kavri

// A checkbox in the theme; its label is whatever `contentItem` the screen gives.
T.CheckBox {
    id: box
    // The words of the label the screen gives, as its name.
    Accessible.name: text
    // A press toggles it as a click does (Qt's own would set the state unannounced).
    Accessible.onPressAction: {
        box.toggle()
        box.toggled()
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: box; controlRadius: 4 }
    spacing: 8
    padding: 0
    implicitWidth: implicitIndicatorWidth + spacing + implicitContentWidth
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)
    indicator: Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        y: (box.height - height) / 2
        radius: 4
        color: box.checked ? Theme.accent : Theme.bgElevated
        border.width: 1
        border.color: box.checked ? Theme.accent : Theme.border
        PlainText {
            anchors.centerIn: parent
            text: "✓"
            visible: box.checked
            color: Theme.white
            font.pixelSize: 13
            font.bold: true
        }
    }
}
