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

    // A bar along the top is read and reached before the page, one along the bottom after
    // it: the same bar, made where its place in the order is.
    Loader {
        active: layout.bar && layout.pos === "top"
        width: parent.width
        sourceComponent: navBar
    }

    PageContent {
        shell: layout.shell
        x: layout.bar ? 0 : (sidebar.atRight ? 0 : sidebar.width)
        y: layout.bar && layout.pos === "top" ? Theme.navbarTopHeight : 0
        width: layout.bar ? parent.width : parent.width - sidebar.width
        height: parent.height - (layout.bar ? (layout.pos === "top" ? Theme.navbarTopHeight : Theme.navbarBottomHeight) : 0)
    }

    // The bar and its overlay exist only while the navigation is a bar: with the sidebar
    // they would be built at start-up and never shown.
    Loader {
        active: layout.bar && layout.pos !== "top"
        width: parent.width
        y: parent.height - height
        sourceComponent: navBar
    }
    Component {
        id: navBar
        NavBar {
            shell: layout.shell
            atTop: layout.pos === "top"
            overlayOpen: layout.overlayOpen
            onToggleOverlay: layout.overlayOpen = !layout.overlayOpen
        }
    }

    Loader {
        active: layout.bar
        anchors.fill: parent
        sourceComponent: MoreOverlay {
            visible: layout.overlayOpen
            shell: layout.shell
            barAtTop: layout.pos === "top"
            onClose: layout.overlayOpen = false
        }
    }

    onBarChanged: if (!bar) overlayOpen = false
}
