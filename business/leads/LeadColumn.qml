import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// `kanban-col`: the head with the stage and its count, and the stage's cards, or "пусто".
Surface {
    id: column
    property string title: ""
    property int count: 0
    property var cards: null
    // The height the head and the cards ask for.
    readonly property real naturalHeight: head.height + body.implicitHeight + 2 * Theme.leadsBoard.bodyPad
    signal opened(var id)

    width: Theme.leadsBoard.columnWidth
    fill: Theme.bgSubtle
    radius: Theme.radius

    // `kanban-head`: rounded at the top only.
    Item {
        id: head
        width: parent.width
        height: headLine.implicitHeight + 2 * Theme.leadsBoard.headPadV
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + Theme.radius
            radius: Theme.radius
            color: Theme.bgElevated
            border.width: 1
            border.color: Theme.border
        }
        RowLayout {
            id: headLine
            x: Theme.leadsBoard.headPadH
            y: Theme.leadsBoard.headPadV
            width: parent.width - 2 * Theme.leadsBoard.headPadH
            PlainText {
                Layout.fillWidth: true
                text: column.title
                font.pixelSize: Theme.leadsBoard.headFont
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            // `kanban-cnt`
            GradientBox {
                objectName: "count"
                readonly property string text: countText.text
                implicitWidth: Math.max(Theme.leadsBoard.countMinWidth, countText.implicitWidth + 16)
                implicitHeight: countText.implicitHeight + 4
                radius: 10
                PlainText {
                    id: countText
                    anchors.centerIn: parent
                    text: String(column.count)
                    color: Theme.white
                    font.pixelSize: Theme.leadsBoard.countFont
                    font.bold: true
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }

    // `kanban-body`
    Column {
        id: body
        x: Theme.leadsBoard.bodyPad
        y: head.height + Theme.leadsBoard.bodyPad
        width: parent.width - 2 * Theme.leadsBoard.bodyPad
        spacing: Theme.leadsBoard.cardSpacing
        // `k-empty`
        PlainText {
            objectName: "empty"
            visible: column.count === 0
            width: parent.width
            topPadding: 24
            bottomPadding: 24
            horizontalAlignment: Text.AlignHCenter
            text: "пусто"
            color: Theme.textMuted
            font.pixelSize: Theme.leadsBoard.subFont
            font.italic: true
        }
        Repeater {
            model: column.cards
            LeadCard {
                width: body.width
                onOpened: (id) => column.opened(id)
            }
        }
    }
}
