import QtQuick
import QtQuick.Templates as T
import Kavri

// `s-mini-tag`: a student's tag on a card; with `removable` it carries a "✕" button
// (in the editor's tag row).
Rectangle {
    id: tag
    property string text: ""
    property bool removable: false
    signal removeClicked()

    // In the editor a tag is read with its "✕": "Убрать тег «VIP»". On a card the card reads it.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !removable

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 4
    radius: 8
    color: Theme.students.miniTagFill

    Row {
        id: row
        x: 8
        y: 2
        spacing: 4
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: tag.text + (tag.removable ? " " : "")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.students.miniTagFont
            color: Theme.students.miniTagText
        }
        T.Button {
            id: remove
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            FocusRing { control: remove; controlRadius: Theme.radiusSm }
            objectName: "removeTag"
            Accessible.onPressAction: remove.clicked()
            visible: tag.removable
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            Accessible.name: "Убрать тег «" + tag.text + "»"
            padding: 0
            font.family: Theme.fontFamily
            font.pixelSize: Theme.compactLayout ? Theme.fontControl : Theme.fontSmall
            implicitWidth: implicitContentWidth
            implicitHeight: Math.max(Theme.controlMinHeight, implicitContentHeight)
            contentItem: PlainText {
                text: remove.text
                font: remove.font
                color: Theme.students.miniTagText
                verticalAlignment: Text.AlignVCenter
            }
            background: null
            onClicked: tag.removeClicked()
        }
    }
}
