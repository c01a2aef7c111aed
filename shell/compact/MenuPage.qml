import QtQuick
import Kavri
import Kavri.Core

// The compact menu page: the pages without a tab, owner-only rows left out for a teacher.
Item {
    id: menu
    property var shell
    implicitHeight: column.implicitHeight + 32
    Column {
        id: column
        x: 16
        y: 16
        width: menu.width - 32
        spacing: 8
        PlainText {
            // The menu's heading; the page table's "Меню" tab only coincides.
            text: "Меню"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.bold: true
            color: Theme.text
            bottomPadding: 4
        }
        Repeater {
            model: menu.shell ? menu.shell.menuItems : []
            MenuButton {
                required property var modelData
                objectName: "menu-" + modelData.page
                width: column.width
                glyph: modelData.icon
                text: modelData.label
                onClicked: App.root.goToPage(modelData.page)
            }
        }
    }
}
