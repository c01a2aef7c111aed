import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The sidebar: logo, every visible page, and the footer with sign-out and position.
Item {
    id: side
    required property var shell
    property bool atRight: false
    implicitWidth: Theme.sidebarWidth
    width: Theme.sidebarWidth

    // The line on the side facing the content.
    Rectangle {
        width: 1
        height: parent.height
        x: side.atRight ? 0 : parent.width - 1
        color: Theme.border
    }

    // Logo and pages scroll when the window is short; the footer stays whole below them.
    Flickable {
        id: flick
        anchors.top: parent.top
        anchors.bottom: footerBlock.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 16
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        C.ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: 0

            Item {
                id: logo
                width: parent.width
                height: 8 + logoRow.height + 16 + 1 + 12
                Row {
                    id: logoRow
                    x: 12
                    y: 8
                    spacing: 8
                    LogoBadge { anchors.verticalCenter: parent.verticalCenter }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "🎓 Kavri"
                        font.family: Theme.fontFamily
                        font.pixelSize: 20
                        font.bold: true
                        font.letterSpacing: -0.4
                        color: Theme.text
                    }
                }
                Rectangle {
                    y: logoRow.y + logoRow.height + 16
                    width: parent.width
                    height: 1
                    color: Theme.border
                }
            }

            Column {
                id: navList
                width: parent.width
                spacing: 2
                Repeater {
                    model: side.shell.navItems
                    NavButton {
                        required property var modelData
                        objectName: "nav-" + modelData.page
                        width: parent.width
                        glyph: modelData.icon
                        text: modelData.label
                        on: App.root.page === modelData.page
                        onClicked: App.root.goToPage(modelData.page)
                    }
                }
            }
        }
    }

    Column {
        id: footerBlock
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: 8
        width: parent.width - 16
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        Column {
            id: footer
            width: parent.width
            topPadding: 12
            bottomPadding: 12
            leftPadding: 8
            rightPadding: 8
            spacing: 8
            Btn {
                objectName: "signOut"
                width: parent.width - 16
                variant: "ghost"
                text: "🚪 Выйти"
                onClicked: App.root.signOut()
            }
            C.Button {
                id: posBtn
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                FocusRing { control: posBtn; controlRadius: Theme.radiusSm }
                objectName: "navPosButton"
                Accessible.onPressAction: posBtn.clicked()
                width: parent.width - 16
                text: "Позиция: " + side.shell.navArrow
                Accessible.name: "Позиция меню: " + ({ left: "слева", right: "справа", top: "сверху", bottom: "снизу" }[App.root.navPos] || "")
                hoverEnabled: true
                C.ToolTip.visible: hovered
                C.ToolTip.text: "Сменить позицию"
                padding: 6
                leftPadding: 10
                rightPadding: 10
                font.pixelSize: 12
                font.family: Theme.fontFamily
                contentItem: PlainText {
                    text: posBtn.text
                    font: posBtn.font
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: posBtn.hovered ? Theme.bgSubtle : "transparent"
                    border.width: 1
                    border.color: Theme.border
                }
                onClicked: App.root.nextNavPos()
            }
        }
    }
}
