import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Kavri
import Kavri.Core

// `m-layout`: header with bell, profile and search; the content; four tabs at the bottom.
Rectangle {
    id: layout
    required property var shell
    // "", "notifications" or "profile"; survives page changes while the layout stays.
    property string panel: ""
    property string searchText: ""
    readonly property string page: App.root.page
    readonly property bool ownPage: page === "dash" || page === "more"

    color: Theme.compactBg

    // Header, first in the tree so that it is read and reached first (its z puts it over
    // the content).
    RectangularGlow {
        anchors.fill: header
        z: 89
        anchors.topMargin: 2
        glowRadius: 5
        cornerRadius: 5
        color: "#40000000"
    }
    Rectangle {
        id: header
        width: parent.width
        height: headerColumn.implicitHeight
        color: Theme.card
        z: 90
        Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: Theme.border }

        Column {
            id: headerColumn
            width: parent.width
            RowLayout {
                width: parent.width
                height: 42 + 24
                PlainText {
                    Layout.leftMargin: 16
                    Layout.fillWidth: true
                    text: "🎓 Kavri"
                    font.family: Theme.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: Theme.brand
                }
                RoundButton {
                    id: bell
                    objectName: "bell"
                    text: "🔔"
                    Accessible.name: layout.shell.badge !== "" ? "Уведомления: " + layout.shell.badge : "Уведомления"
                    onClicked: layout.panel = layout.panel === "notifications" ? "" : "notifications"
                    Rectangle {
                        objectName: "badge"
                        visible: layout.shell.badge !== ""
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.rightMargin: -4
                        anchors.topMargin: -4
                        width: Math.max(height, badgeText.implicitWidth + 12)
                        height: badgeText.implicitHeight + 4
                        radius: 10
                        color: Theme.badgeRed
                        PlainText {
                            id: badgeText
                            anchors.centerIn: parent
                            text: layout.shell.badge
                            color: Theme.white
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
                RoundButton {
                    objectName: "profile"
                    Layout.leftMargin: 10
                    Layout.rightMargin: 16
                    text: "👤"
                    Accessible.name: "Профиль"
                    onClicked: layout.panel = layout.panel === "profile" ? "" : "profile"
                }
            }
            Item {
                visible: !layout.ownPage
                width: parent.width
                height: visible ? searchBox.height + 12 : 0
                Rectangle {
                    id: searchBox
                    x: 16
                    width: parent.width - 32
                    height: searchField.implicitHeight + 20
                    radius: 12
                    color: Theme.compactBg
                    border.width: 1
                    border.color: Theme.border
                    Row {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        PlainText { text: "🔍"; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
                        TextInput {
                            id: searchField
                            objectName: "compactSearch"
                            width: searchBox.width - 24 - 30
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            color: Theme.text
                            clip: true
                            text: layout.searchText
                            onTextEdited: layout.searchText = text
                            Accessible.name: "Поиск"
                            Accessible.description: layout.shell.searchPlaceholder(layout.page)
                            Accessible.searchEdit: true
                            PlainText {
                                visible: searchField.text === ""
                                text: layout.shell.searchPlaceholder(layout.page)
                                font: searchField.font
                                color: Theme.textMuted
                            }
                        }
                    }
                }
            }
        }
    }

    // Content.
    Loader {
        id: content
        anchors.fill: parent
        anchors.topMargin: header.height
        anchors.bottomMargin: 90
        sourceComponent: layout.ownPage ? ownPageComponent : pageComponent
    }
    Component {
        id: ownPageComponent
        Flickable {
            contentWidth: width
            contentHeight: own.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Loader {
                id: own
                width: parent.width
                source: App.root.pageUrl
                onLoaded: if ("shell" in item) item.shell = layout.shell
            }
        }
    }
    Component {
        id: pageComponent
        PageContent { shell: layout.shell }
    }

    // The open panel, just below the header.
    RectangularGlow {
        visible: layout.panel !== ""
        anchors.fill: panelBox
        anchors.topMargin: 10
        glowRadius: 15
        cornerRadius: 12
        color: "#59000000"
        z: 98
    }
    Rectangle {
        id: panelBox
        objectName: "compactPanel"
        visible: layout.panel !== ""
        Accessible.role: Accessible.Grouping
        Accessible.name: layout.panel === "notifications" ? "Уведомления" : "Профиль"
        z: 99
        x: 8
        y: header.height
        width: parent.width - 16
        height: Math.min(320, panelColumn.implicitHeight)
        radius: 12
        color: Theme.card
        border.width: 1
        border.color: Theme.border
        clip: true
        Flickable {
            anchors.fill: parent
            contentHeight: panelColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: panelColumn
                width: parent.width
                PlainText {
                    visible: layout.panel === "notifications" && layout.shell.notifications.length === 0
                    width: parent.width
                    padding: 20
                    horizontalAlignment: Text.AlignHCenter
                    text: "Нет новых уведомлений ✨"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Нет новых уведомлений"
                    opacity: 0.7
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.text
                }
                Repeater {
                    // The profile panel's entry; the page table's "Настройки" only coincides.
                    model: layout.panel === "notifications" ? layout.shell.notifications
                         : layout.panel === "profile" ? [{ icon: "⚙️", text: "Настройки", page: "settings" }] : []
                    PanelEntry {
                        required property var modelData
                        width: panelColumn.width
                        glyph: modelData.icon
                        text: modelData.text
                        onClicked: {
                            layout.panel = ""
                            App.root.goToPage(modelData.page)
                        }
                    }
                }
            }
        }
    }

    // Bottom tabs.
    Rectangle {
        z: 95
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52 + 12
        color: Theme.card
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        Row {
            x: 6
            y: 6
            spacing: 2
            Repeater {
                model: layout.shell.tabs
                BarButton {
                    required property var modelData
                    objectName: "tab-" + modelData.page
                    width: (layout.width - 12 - 6) / 4
                    height: 52
                    glyph: modelData.icon
                    text: modelData.label
                    on: App.root.page === modelData.page
                    onClicked: App.root.goToPage(modelData.page)
                }
            }
        }
    }
}
