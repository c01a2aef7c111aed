import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// `s-card`: avatar, details and balance side by side. Pressing it opens the editor.
ShadowBox {
    id: card
    required property var studentId
    required property string name
    required property bool nameless
    required property string avatar
    required property var tags
    required property string lessons
    required property string note
    required property string balance
    required property string balanceState
    property string balanceUnit: ""
    signal opened(var id)

    // Read as one item: name, tags, lessons, note and balance; opened from the keyboard too.
    readonly property bool readsAsOne: true
    Accessible.role: Accessible.ListItem
    Accessible.name: Speech.on ? ScreenReader.joined([name, Array.from(tags).join(", "), lessons, note,
                                                      "баланс " + balance + " " + balanceUnit]) : ""
    Accessible.onPressAction: card.opened(card.studentId)
    activeFocusOnTab: true
    Keys.onReturnPressed: card.opened(card.studentId)
    Keys.onEnterPressed: card.opened(card.studentId)
    Keys.onSpacePressed: card.opened(card.studentId)
    FocusRing { controlRadius: Theme.cardRadius; visible: card.activeFocus }

    readonly property int inlineFont: Theme.compactLayout ? Theme.fontPage : Theme.students.metaFont
    property real lift: hover.hovered ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Theme.cardHoverDuration; easing.type: Easing.OutCubic } }
    transform: Translate { y: -card.lift }

    implicitHeight: Math.max(Theme.avatarSize, info.implicitHeight, bal.implicitHeight) + 2 * Theme.cardPad
    fill: Theme.card
    radius: Theme.cardRadius
    shadowY: hover.hovered ? 4 : 2
    shadowBlur: hover.hovered ? 14 : 8
    shadowColor: hover.hovered ? Theme.cardShadowHover : Theme.cardShadow

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: card.opened(card.studentId) }

    RowLayout {
        x: Theme.cardPad
        y: Theme.cardPad
        width: card.width - 2 * Theme.cardPad
        height: card.height - 2 * Theme.cardPad
        spacing: 14

        // `s-avatar`
        GradientBox {
            Layout.preferredWidth: Theme.avatarSize
            Layout.preferredHeight: Theme.avatarSize
            Layout.minimumWidth: Theme.avatarSize
            Layout.alignment: Qt.AlignVCenter
            radius: Theme.avatarSize / 2
            from: Theme.brandGradFrom
            to: Theme.brandGradTo
            PlainText {
                anchors.centerIn: parent
                text: card.avatar
                font.family: Theme.fontFamily
                font.pixelSize: Theme.avatarFont
                font.weight: Font.Bold
                color: Theme.white
            }
        }

        // `s-info`
        ColumnLayout {
            id: info
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 0
            Name {
                objectName: "cardName"
                Layout.fillWidth: true
                text: card.name
                font.italic: card.nameless
            }
            Flow {
                Layout.fillWidth: true
                visible: card.tags.length > 0
                spacing: 4
                topPadding: 4
                bottomPadding: 4
                Repeater {
                    model: card.tags
                    StudentMiniTag { required property string modelData; text: modelData }
                }
            }
            Flow {
                Layout.fillWidth: true
                visible: card.lessons !== "" || card.note !== ""
                spacing: 10
                topPadding: 4
                PlainText {
                    visible: card.lessons !== ""
                    text: card.lessons
                    font.family: Theme.fontFamily
                    font.pixelSize: card.inlineFont
                    color: Theme.mutedGrey
                }
                PlainText {
                    id: noteText
                    visible: card.note !== ""
                    // One line when it fits, wrapped to the card's width when not.
                    width: Math.min(Math.ceil(noteWidth.advanceWidth) + 1, parent.width)
                    TextMetrics { id: noteWidth; font: noteText.font; text: card.note }
                    text: card.note
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: card.inlineFont
                    font.italic: true
                    color: Theme.mutedGrey
                }
            }
        }

        // `s-balance`
        Column {
            id: bal
            Layout.alignment: Qt.AlignVCenter
            PlainText {
                objectName: "balanceValue"
                anchors.right: parent.right
                text: card.balance
                font.family: Theme.fontFamily
                font.pixelSize: Theme.students.balanceFont
                font.weight: Font.Bold
                color: card.balanceState === "debt" ? Theme.students.debt
                     : card.balanceState === "low" ? Theme.students.low : Theme.text
            }
            PlainText {
                anchors.right: parent.right
                text: card.balanceUnit
                font.family: Theme.fontFamily
                font.pixelSize: Theme.students.balanceLabelFont
                color: Theme.mutedGrey
            }
        }
    }
}
