import QtQuick
import Kavri
import Kavri.Core

// `kanban-card`: the lead's name, phone, source and date, and its note; a click opens the
// lead card dialog.
Surface {
    id: card
    required property var leadId
    required property string name
    required property string phone
    required property string origin
    required property string note
    signal opened(var id)

    objectName: "leadCard_" + leadId
    // Read as one: name, phone, source and date, note; opened from the keyboard too.
    readonly property bool readsAsOne: true
    Accessible.role: Accessible.ListItem
    Accessible.name: Speech.on ? ScreenReader.joined([name, phone, origin, note]) : ""
    Accessible.onPressAction: card.opened(card.leadId)
    activeFocusOnTab: true
    Keys.onReturnPressed: card.opened(card.leadId)
    Keys.onEnterPressed: card.opened(card.leadId)
    Keys.onSpacePressed: card.opened(card.leadId)
    FocusRing { controlRadius: Theme.leadsBoard.cardRadius; visible: card.activeFocus }
    height: lines.implicitHeight + 2 * Theme.leadsBoard.cardPad
    radius: Theme.leadsBoard.cardRadius
    line: hover.hovered ? Theme.accent : Theme.border
    shadow: hover.hovered ? "md" : "sm"
    lift: hover.hovered ? 2 : 0

    // Slides in: fades in from 6 below, one animation for both (a board makes dozens at once).
    property real entered: 0
    NumberAnimation on entered { from: 0; to: 1; duration: Theme.slideDuration; easing.type: Easing.OutCubic }
    opacity: entered
    transform: Translate { y: 6 * (1 - card.entered) - card.lift }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: card.opened(card.leadId) }

    Column {
        id: lines
        x: Theme.leadsBoard.cardPad
        y: Theme.leadsBoard.cardPad
        width: parent.width - 2 * Theme.leadsBoard.cardPad
        // `k-name`
        PlainText {
            width: parent.width
            bottomPadding: 4
            text: card.name
            font.pixelSize: Theme.leadsBoard.nameFont
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        // `k-sub`
        EmojiLine {
            visible: card.phone !== ""
            width: parent.width
            topPadding: 2
            text: card.phone
            font.pixelSize: Theme.leadsBoard.subFont
            color: Theme.textSub
            wrapMode: Text.Wrap
        }
        EmojiLine {
            width: parent.width
            topPadding: 2
            text: card.origin
            font.pixelSize: Theme.leadsBoard.subFont
            color: Theme.textSub
            wrapMode: Text.Wrap
        }
        // `k-note`: 8 above, a 2-pixel accent bar at the left.
        Item {
            visible: card.note !== ""
            width: parent.width
            height: visible ? noteBox.height + 8 : 0
            Rectangle {
                id: noteBox
                y: 8
                width: parent.width
                height: noteText.implicitHeight
                radius: Theme.leadsBoard.noteRadius
                color: Theme.bgSubtle
                Rectangle {
                    width: 2
                    height: parent.height
                    color: Theme.accent
                }
                PlainText {
                    id: noteText
                    width: parent.width
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 6
                    bottomPadding: 6
                    text: card.note
                    font.pixelSize: Theme.leadsBoard.subFont
                    font.italic: true
                    color: Theme.textSub
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
