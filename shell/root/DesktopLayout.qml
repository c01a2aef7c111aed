import QtQuick
import Kavri
import Kavri.Core

// `layout`: the navigation at its position and the content area.
Item {
    id: layout
    required property var shell
    property bool overlayOpen: false
    readonly property string pos: App.root.navPos
    readonly property bool bar: shell.navIsBar

    Sidebar {
        id: sidebar
        visible: !layout.bar
        shell: layout.shell
        atRight: layout.pos === "right"
        height: parent.height
        x: atRight ? parent.width - width : 0
    }

    PageContent {
        shell: layout.shell
        x: layout.bar ? 0 : (sidebar.atRight ? 0 : sidebar.width)
        y: layout.bar && layout.pos === "top" ? Theme.navbarTopHeight : 0
        width: layout.bar ? parent.width : parent.width - sidebar.width
        height: parent.height - (layout.bar ? (layout.pos === "top" ? Theme.navbarTopHeight : Theme.navbarBottomHeight) : 0)
    }

    NavBar {
        visible: layout.bar
        shell: layout.shell
        atTop: layout.pos === "top"
        width: parent.width
        y: atTop ? 0 : parent.height - height
        overlayOpen: layout.overlayOpen
        onToggleOverlay: layout.overlayOpen = !layout.overlayOpen
    }

    MoreOverlay {
        visible: layout.bar && layout.overlayOpen
        shell: layout.shell
        barAtTop: layout.pos === "top"
        onClose: layout.overlayOpen = false
    }

    onBarChanged: if (!bar) overlayOpen = false
}
