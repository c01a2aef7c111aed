import QtQuick
import Kavri

// A whole-number field with arrows (and the Up/Down keys) that ask for a step; what a
// step makes of the value is the model's affair.
Field {
    id: field
    signal step(int direction)

    implicitWidth: 72
    rightPadding: arrows.width + 8
    horizontalAlignment: TextInput.AlignRight
    inputMethodHints: Qt.ImhDigitsOnly
    validator: RegularExpressionValidator { regularExpression: /\d{0,3}/ }
    Keys.onUpPressed: field.step(1)
    Keys.onDownPressed: field.step(-1)

    Column {
        id: arrows
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: [1, -1]
            PlainText {
                id: arrow
                required property int modelData
                objectName: field.objectName + (modelData > 0 ? "Up" : "Down")
                text: modelData > 0 ? "▴" : "▾"
                font.pixelSize: Theme.fontSmall
                color: arrowHover.hovered ? Theme.text : Theme.textSub
                leftPadding: 4
                rightPadding: 4
                HoverHandler { id: arrowHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: field.step(arrow.modelData) }
            }
        }
    }
}
