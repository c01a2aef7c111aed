import QtQuick
import Kavri

// The keyboard focus ring: an accent outline 3 px around a control, shown while the
// control has the focus from the keyboard (Tab, a shortcut), not after a click.
Rectangle {
    property Item control: parent
    property real controlRadius: Theme.radiusSm

    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: control !== null && control.visualFocus === true
    z: 10
}
