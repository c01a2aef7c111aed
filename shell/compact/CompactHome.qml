import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// The compact home: greeting, four tiles, the balance card and quick actions.
Item {
    id: home
    property var shell
    readonly property var counters: shell ? shell.home : ({})
    // Only what the menu offers this role: a teacher's home has no leads and no finance.
    function offers(page) { return home.shell ? home.shell.homePages.indexOf(page) >= 0 : false }
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: home.width - 32
        spacing: 14

        Column {
            Layout.fillWidth: true
            PlainText {
                text: "Привет! 👋"
                Accessible.role: Accessible.Heading
                Accessible.name: "Привет!"
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.bold: true
                color: Theme.text
            }
            PlainText {
                objectName: "greetingCount"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "у вас " + (home.counters.today || 0) + " уроков сегодня"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                opacity: 0.7
                color: Theme.text
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: [
                    { color: "#667eea", icon: "👥", value: home.counters.students || 0, label: "ученики", page: "students" },
                    { color: "#ec4899", icon: "📅", value: home.counters.today || 0, label: "сегодня", page: "schedule" },
                    { color: "#06b6d4", icon: "🚀", value: home.counters.moves || 0, label: "переносы", page: "schedule" },
                    { color: "#f59e0b", icon: "🎯", value: home.counters.leads || 0, label: "лиды", page: "leads" }
                ]
                T.Button {
                    id: tile
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    FocusRing { control: tile; controlRadius: 16 }
                    required property var modelData
                    objectName: "tile-" + modelData.label
                    visible: home.offers(modelData.page)
                    Accessible.onPressAction: tile.clicked()
                    Accessible.name: modelData.label + ": " + modelData.value
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: Math.max(110, tileColumn.implicitHeight + 32)
                    background: GradientBox {
                        radius: 16
                        from: tile.modelData.color
                        to: Qt.rgba(Qt.color(tile.modelData.color).r, Qt.color(tile.modelData.color).g,
                                    Qt.color(tile.modelData.color).b, 0.6)
                    }
                    contentItem: Item {
                        Column {
                            id: tileColumn
                            x: 16
                            y: 16
                            width: tile.width - 32
                            height: tile.height - 32
                            PlainText { text: tile.modelData.icon; font.pixelSize: 26 }
                            Item { width: 1; height: Math.max(0, tileColumn.height - 26 * 1.4 - valueText.height - labelText.height) }
                            PlainText {
                                id: valueText
                                text: tile.modelData.value
                                font.family: Theme.fontFamily
                                font.pixelSize: 28
                                font.weight: Font.ExtraBold
                                color: Theme.white
                            }
                            PlainText {
                                id: labelText
                                text: tile.modelData.label
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                opacity: 0.95
                                color: Theme.white
                            }
                        }
                    }
                    onClicked: App.root.goToPage(modelData.page)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: balanceColumn.implicitHeight + 36
            Accessible.role: Accessible.Grouping
            Accessible.name: "Общий баланс учеников: " + (home.counters.balance || "0")
            GradientBox {
                anchors.fill: parent
                radius: 16
                from: Theme.brandGradFrom
                to: Theme.brandGradTo
            }
            Column {
                id: balanceColumn
                x: 18
                y: 18
                width: parent.width - 36
                PlainText {
                    text: "общий баланс учеников"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    opacity: 0.9
                    color: Theme.white
                }
                PlainText {
                    objectName: "totalBalance"
                    topPadding: 6
                    bottomPadding: 12
                    text: home.counters.balance || "0"
                    font.family: Theme.fontFamily
                    font.pixelSize: 34
                    font.weight: Font.ExtraBold
                    color: Theme.white
                }
                T.Button {
                    id: financeButton
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    FocusRing { control: financeButton; controlRadius: 10 }
                    objectName: "financeButton"
                    visible: home.offers("finance")
                    Accessible.onPressAction: financeButton.clicked()
                    // Named like the page it opens; the page table's label only coincides.
                    Accessible.name: "Финансы"
                    topPadding: 10
                    bottomPadding: 10
                    leftPadding: 16
                    rightPadding: 16
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    background: Rectangle { radius: 10; color: Qt.rgba(1, 1, 1, 0.25) }
                    contentItem: PlainText {
                        text: "финансы →"
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.bold: true
                        color: Theme.white
                    }
                    onClicked: App.root.goToPage("finance")
                }
            }
        }

        PlainText {
            text: "Быстрые действия"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.bold: true
            color: Theme.text
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10
            Repeater {
                // The quick actions' own words; where one reads like a page's label or a
                // mail's field ("Журнал", "Урок") that is a coincidence, not a shared text.
                model: [
                    { icon: "➕", label: "Ученик", page: "students" },
                    { icon: "📅", label: "Урок", page: "schedule" },
                    { icon: "📓", label: "Журнал", page: "journal" },
                    { icon: "💰", label: "Финансы", page: "finance" }
                ]
                MenuButton {
                    required property var modelData
                    objectName: "action-" + modelData.page
                    visible: home.offers(modelData.page)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    glyph: modelData.icon
                    text: modelData.label
                    glyphSize: 18
                    textSize: 14
                    padV: 12
                    padH: 14
                    onClicked: App.root.goToPage(modelData.page)
                }
            }
        }
    }
}
