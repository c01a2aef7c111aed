import QtQuick
import Kavri
import Kavri.Core

// The content area: the current page, which scrolls itself (a PageFrame), with the
// quick-start panel handed to it to show above its head.
Item {
    id: area
    required property var shell
    property bool showQuickStart: true

    Component {
        id: quickStartComponent
        Column {
            QuickStart {
                id: quickStart
                width: parent.width
                shell: area.shell
                visible: area.showQuickStart && area.shell.onboardShown
            }
            Item { width: 1; height: 24; visible: quickStart.visible }
        }
    }

    Loader {
        id: page
        objectName: "pageLoader"
        anchors.fill: parent
        source: App.root.pageUrl
        onLoaded: if ("lead" in item) item.lead = quickStartComponent
    }
}
