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

    // Two places for pages. The page going is hidden at once but let go of only once the
    // page coming has been drawn: tearing a busy page down (a board of cards, a long list)
    // would otherwise hold the new one back by as long again.
    property Loader current: first
    property Loader going: null
    // A frame has taken the scene since the switch: the next one swapped shows the new page
    // (a frame swapped just after the switch may still be one of the old).
    property bool synced: false
    function open(url)
    {
        const was = current
        current = current === first ? second : first
        current.source = url
        synced = false
        if (was.source.toString() !== "")
            going = was
    }
    Component.onCompleted: open(App.root.pageUrl)
    Connections {
        target: App.root
        function onPageUrlChanged() { area.open(App.root.pageUrl) }
    }
    Connections {
        target: area.Window.window
        enabled: area.going !== null
        function onBeforeSynchronizing() { area.synced = true }
        function onFrameSwapped()
        {
            if (!area.synced)
                return
            if (area.going !== null && area.going !== area.current)
                area.going.source = ""
            area.going = null
        }
    }

    component PagePlace: Loader {
        readonly property bool shown: area.current === this
        objectName: shown ? "pageLoader" : "pageLoaderGoing"
        anchors.fill: parent
        visible: shown
        onLoaded: if ("lead" in item) item.lead = quickStartComponent
    }
    PagePlace { id: first }
    PagePlace { id: second }
}
