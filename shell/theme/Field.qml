import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import Kavri

// Text, number, date and password fields. In a dialog (`inModal`) single-line fields are
// transparent with radius 10.
T.TextField {
    id: field

    property bool inModal: false
    // What the field holds, as a person names it ("Сумма"); without it the placeholder
    // names the field. With both, the placeholder is the hint.
    property string label: ""
    // Set once the field is complete: it writes its own name and hint then (a password
    // field none).
    property bool made: false
    Component.onCompleted: made = true
    Accessible.name: !made ? "" : label !== "" ? label : placeholderText
    // Qt 6.4 reads a password field's name as empty whatever it is given: there the
    // description says what the field is.
    readonly property bool secret: echoMode === TextInput.Password || echoMode === TextInput.PasswordEchoOnEdit
    Accessible.description: !made ? "" : secret ? (label !== "" ? label : placeholderText) : label !== "" ? placeholderText : ""

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontField
    color: Theme.text
    placeholderTextColor: Theme.textMuted
    selectionColor: Theme.accent
    selectedTextColor: Theme.white
    verticalAlignment: TextInput.AlignVCenter
    topPadding: 10
    bottomPadding: 10
    leftPadding: Theme.compactLayout ? 12 : 14
    rightPadding: leftPadding
    implicitWidth: Math.max(200, placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.controlMinHeight, contentHeight + topPadding + bottomPadding)

    // A placeholder cut short shows itself whole as a tooltip.
    HoverHandler { id: hover; enabled: placeholder.visible && placeholder.truncated }
    C.ToolTip.visible: hover.hovered && placeholder.visible && placeholder.truncated
    C.ToolTip.text: placeholderText
    C.ToolTip.delay: 500

    PlainText {
        id: placeholder
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height
        verticalAlignment: Text.AlignVCenter
        text: field.placeholderText
        font: field.font
        color: field.placeholderTextColor
        elide: Text.ElideRight
        visible: field.length === 0 && field.preeditText.length === 0
    }

    background: Item {
        // The focus ring: 3 pixels around the field.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: (field.inModal ? 10 : Theme.radiusSm) + 3
            color: Theme.focusRing
            visible: field.activeFocus
        }
        Rectangle {
            anchors.fill: parent
            radius: field.inModal ? 10 : Theme.radiusSm
            color: field.inModal ? "transparent" : Theme.bgElevated
            border.width: 1
            border.color: field.activeFocus ? Theme.accent : Theme.border
        }
    }
}
