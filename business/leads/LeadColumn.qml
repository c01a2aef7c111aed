import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// `kanban-col`: the head with the stage and its count, and the stage's cards, or "пусто".
Surface {
    id: column
    property string title: ""
    property int count: 0
    property var cards: null
    property string emptyText: ""
    property real maxBodyHeight: 600
    // Scrolled out of sight sideways, a column makes only its first card (its height is
    // measured from it), and the rest once it comes into sight.
    property bool inSight: true
    // The height the head and the cards ask for.
    readonly property real naturalHeight: head.height + (count === 0 ? emptyText.implicitHeight : body.height)
                                          + 2 * Theme.leadsBoard.bodyPad
    signal opened(var id)

    // A stage with its count, "Новый: 3"; its cards inside.
    Accessible.role: Accessible.Grouping
    Accessible.name: Speech.say(title) + ": " + count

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

    // `kanban-body`: the cards, made only while in view. A column grows with its cards up
    // to `maxBodyHeight`, then scrolls by itself, so a funnel of thousands of leads opens
    // as fast as a short one.
    PlainText {
        id: emptyText
        objectName: "empty"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: column.count === 0
        x: Theme.leadsBoard.bodyPad
        y: head.height + Theme.leadsBoard.bodyPad
        width: parent.width - 2 * Theme.leadsBoard.bodyPad
        topPadding: 24
        bottomPadding: 24
        horizontalAlignment: Text.AlignHCenter
        text: column.emptyText
        color: Theme.textMuted
        font.pixelSize: Theme.leadsBoard.subFont
        font.italic: true
    }
    ListView {
        id: body
        objectName: "cards"
        visible: column.count > 0
        x: Theme.leadsBoard.bodyPad
        y: head.height + Theme.leadsBoard.bodyPad
        width: parent.width - 2 * Theme.leadsBoard.bodyPad
        height: visible ? Math.min(Math.ceil(contentHeight), column.maxBodyHeight) : 0
        spacing: Theme.leadsBoard.cardSpacing
        model: column.cards
        interactive: contentHeight > height
        clip: interactive
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        // Six columns are made at once: no cards are made ahead of the scrolling.
        cacheBuffer: 0
        displayMarginEnd: column.inSight ? 0 : -Math.max(0, height - 1)
        C.ScrollBar.vertical: ScrollBar { visible: body.interactive }
        delegate: LeadCard {
            width: body.width
            onOpened: (id) => column.opened(id)
        }
    }
}
